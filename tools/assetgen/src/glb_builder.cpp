/*
 * Collects binary data and a glTF JSON document side by side and joins them into one GLB file. The
 * add functions append bytes to bin and matching entries to document, and return the new index for
 * callers to refer to. glb() works on copies, so the builder is unchanged by it and can be
 * extended and written again.
 */
#include "kovali/assetgen/glb_builder.hpp"

#include <algorithm>
#include <cstring>

namespace kovali::assetgen {

namespace {

// Lowest byte first, as GLB requires: 0x46546C67 comes out as 67 6C 54 46, the letters glTF.
void put_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::size_t components(std::string_view type) {
    if (type == "VEC2")
        return 2;
    if (type == "VEC3")
        return 3;
    if (type == "VEC4")
        return 4;
    if (type == "MAT4")
        return 16;
    return 1;
}

}  // namespace

GlbBuilder::GlbBuilder() {
    document["asset"] = {{"version", "2.0"}, {"generator", "kovali assetgen"}};
}

std::size_t GlbBuilder::add_view(std::span<const std::uint8_t> data) {
    // Padding goes in before the offset is taken, so each view starts on a multiple of 4: after a
    // 6-byte view the next begins at 8, while the first's byteLength stays 6.
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    Json& views = document["bufferViews"];
    views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", data.size()}});
    bin.insert(bin.end(), data.begin(), data.end());
    return views.size() - 1;
}

std::size_t GlbBuilder::add_floats(std::span<const float> values, std::string_view type,
                                   bool bounds) {
    // values must hold whole elements, since the count is a plain division and the bounds loop
    // steps by width.
    const std::size_t width = components(type);
    const std::size_t view = add_view(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
    Json accessor = {{"bufferView", view},
                     {"componentType", 5126},
                     {"count", values.size() / width},
                     {"type", type}};
    if (bounds && !values.empty()) {
        Json lo = Json::array();
        Json hi = Json::array();
        for (std::size_t c = 0; c < width; ++c) {
            float a = values[c];
            float b = values[c];
            for (std::size_t i = c; i < values.size(); i += width) {
                a = std::min(a, values[i]);
                b = std::max(b, values[i]);
            }
            lo.push_back(a);
            hi.push_back(b);
        }
        accessor["min"] = lo;
        accessor["max"] = hi;
    }
    Json& accessors = document["accessors"];
    accessors.push_back(std::move(accessor));
    return accessors.size() - 1;
}

std::size_t GlbBuilder::add_u16(std::span<const std::uint16_t> values, std::string_view type) {
    const std::size_t view = add_view(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()));
    Json& accessors = document["accessors"];
    accessors.push_back({{"bufferView", view},
                         {"componentType", 5123},
                         {"count", values.size() / components(type)},
                         {"type", type}});
    return accessors.size() - 1;
}

Bytes GlbBuilder::glb() const {
    Json doc = document;
    Bytes data = bin;
    while (data.size() % 4 != 0)
        data.push_back(0);
    // Without binary data both this entry and the BIN chunk are left out.
    if (!data.empty())
        doc["buffers"] = Json::array({{{"byteLength", data.size()}}});
    std::string json = doc.dump();
    // Spaces are harmless after JSON, whereas the binary chunk is padded with zeros.
    while (json.size() % 4 != 0)
        json.push_back(' ');
    Bytes out;
    // The sizes include padding: 101 characters of JSON pad to 104 and 50 bytes of data to 52,
    // giving 12 + 8 + 104 + 8 + 52 = 184.
    const std::size_t total = 12 + 8 + json.size() + (data.empty() ? 0 : 8 + data.size());
    out.reserve(total);
    put_u32(out, 0x46546C67);  // "glTF"
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(total));
    put_u32(out, static_cast<std::uint32_t>(json.size()));
    put_u32(out, 0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    if (!data.empty()) {
        put_u32(out, static_cast<std::uint32_t>(data.size()));
        put_u32(out, 0x004E4942);  // "BIN\0"
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

}  // namespace kovali::assetgen
