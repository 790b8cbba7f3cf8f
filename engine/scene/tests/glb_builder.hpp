/*
 * Gathers binary data and JSON entries side by side: the adding methods return the index that
 * later entries refer to, so data goes in before whatever points to it. The buffers entry is
 * written only on output, from the bytes gathered so far, so a test can edit the public json and
 * write the document again.
 */
#pragma once
// Builds small glTF documents for the tests: a JSON tree plus one binary buffer, written as GLB
// (or as JSON with the buffer as a separate file).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class GlbBuilder {
  public:
    GlbBuilder() { json["asset"] = {{"version", "2.0"}}; }

    // Appends raw bytes as a buffer view; returns its index.
    int view(const void* data, std::size_t size) {
        // Views start on multiples of 4: after 72 bytes of floats and 6 of 16-bit indices, the
        // next view starts at 80, not 78.
        while (bin.size() % 4 != 0) {
            bin.push_back(0);
        }
        std::size_t offset = bin.size();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
        json["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        return static_cast<int>(json["bufferViews"].size()) - 1;
    }
    // count is in elements, not in values of T: twelve bytes read as VEC4 make a count of 3.
    template <class T>
    int accessor(const std::vector<T>& values, const char* type, int component_type,
                 std::size_t count) {
        int v = view(values.data(), values.size() * sizeof(T));
        json["accessors"].push_back({{"bufferView", v},
                                     {"componentType", component_type},
                                     {"count", count},
                                     {"type", type}});
        return static_cast<int>(json["accessors"].size()) - 1;
    }
    int floats(const std::vector<float>& values, const char* type, std::size_t per) {
        // per is the number of floats in one element, so nine floats at 3 per VEC3 give a count of
        // 3.
        return accessor(values, type, 5126, values.size() / per);
    }
    int add(const char* list, nlohmann::json item) {
        // Pushing to a missing key creates the array, so the first item gets index 0.
        json[list].push_back(std::move(item));
        return static_cast<int>(json[list].size()) - 1;
    }

    std::vector<std::uint8_t> glb() {
        if (!bin.empty()) {
            json["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
        }
        std::string text = json.dump();
        // JSON is padded with spaces, which a parser skips; the binary chunk below is padded with
        // zeros.
        while (text.size() % 4 != 0) {
            text += ' ';
        }
        std::vector<std::uint8_t> body = bin;
        while (body.size() % 4 != 0) {
            body.push_back(0);
        }
        std::vector<std::uint8_t> out;
        // Writes the lowest byte first, whatever the byte order of the machine.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        };
        out.insert(out.end(), {'g', 'l', 'T', 'F'});
        u32(2);
        std::size_t bin_chunk = body.empty() ? 0 : 8 + body.size();
        // The total includes all headers: 40 bytes of text and 12 of data give 12 + 8 + 40 + 8 +
        // 12 = 80.
        u32(static_cast<std::uint32_t>(12 + 8 + text.size() + bin_chunk));
        u32(static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), text.begin(), text.end());
        if (!body.empty()) {
            u32(static_cast<std::uint32_t>(body.size()));
            out.insert(out.end(), {'B', 'I', 'N', 0});
            out.insert(out.end(), body.begin(), body.end());
        }
        return out;
    }
    // The document as JSON whose buffer is the file `uri`; the buffer's bytes are `bin`.
    std::string gltf(const std::string& uri) {
        json["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}, {"uri", uri}}});
        return json.dump();
    }

    nlohmann::json json;
    std::vector<std::uint8_t> bin;
};
