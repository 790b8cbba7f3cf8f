/*
 * Turns a glTF accessor, which is an index into nested tables of an untrusted document, into a
 * flat vector of numbers. Both readers first call layout, which checks the indices, element type
 * and byte range and gives back a start pointer, count and stride, or an error text naming the
 * accessor. They then walk the elements by stride and convert each component, without further
 * range checks of their own. The pointer refers to the model's own buffer, so the model must stay
 * alive and unchanged during a read.
 */
#include "gltf_access.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace engine::scene::detail {
namespace {

// A checked view of an accessor's bytes. A null start means there are no bytes to read, and the
// readers then return their zero-filled result.
struct Layout {
    const std::uint8_t* start = nullptr;
    std::size_t count = 0;
    // Bytes from the start of one element to the start of the next, which exceeds the element's
    // size when attributes are interleaved.
    std::size_t stride = 0;
    int components = 0;
    int component_type = 0;
    bool normalized = false;
};

// Each index is checked before it is used to reach the next table: accessor, then buffer view,
// then buffer. A components value of 0 skips the comparison with the element type.
std::expected<Layout, std::string> layout(const tinygltf::Model& model, int index, int components) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
        return std::unexpected(fmt::format("accessor {} does not exist", index));
    }
    const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
    // A sparse accessor stores replacement values elsewhere, and reading only its base data would
    // give wrong numbers without notice.
    if (accessor.sparse.isSparse) {
        return std::unexpected(fmt::format("accessor {} is sparse, which is not supported", index));
    }
    Layout out;
    out.components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    out.component_type = accessor.componentType;
    out.normalized = accessor.normalized;
    out.count = accessor.count;
    int size =
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType));
    // tinygltf returns a negative number for types it does not know. This must be refused before
    // the values are cast to an unsigned size below.
    if (out.components <= 0 || size <= 0) {
        return std::unexpected(fmt::format("accessor {} has an unknown element type", index));
    }
    if (components != 0 && out.components != components) {
        return std::unexpected(fmt::format("accessor {} has {} components, {} expected", index,
                                           out.components, components));
    }
    // glTF defines an accessor without a buffer view as all zeros, so this is a valid result with
    // start left null, not an error.
    if (accessor.bufferView < 0) {
        return out;
    }
    if (static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
        return std::unexpected(fmt::format("accessor {} names a missing buffer view", index));
    }
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        return std::unexpected(
            fmt::format("buffer view of accessor {} names a missing buffer", index));
    }
    const std::vector<unsigned char>& data =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    std::size_t element = static_cast<std::size_t>(size) * static_cast<std::size_t>(out.components);
    // A byteStride of 0 means tightly packed: a VEC3 of floats then advances 3 * 4 = 12 bytes.
    out.stride = view.byteStride != 0 ? view.byteStride : element;
    // The offset is compared first so that the subtraction after it cannot wrap. Requiring stride
    // >= element also keeps the divisor below from being zero.
    bool fits = view.byteOffset <= data.size() &&
                view.byteLength <= data.size() - view.byteOffset && out.stride >= element;
    // The last element needs only its own size, not a full stride. With a view of 48 bytes, offset
    // 12, element 12 and stride 24, (48 - 12 - 12) / 24 = 1, so count may be 2, and the second
    // element ends exactly at byte 48. Dividing avoids a product that a huge count could overflow,
    // and an empty accessor skips the test because count - 1 would wrap.
    if (fits && out.count > 0) {
        std::size_t room = view.byteLength;
        fits = accessor.byteOffset <= room && element <= room - accessor.byteOffset &&
               (out.count - 1) <= (room - accessor.byteOffset - element) / out.stride;
    }
    if (!fits) {
        return std::unexpected(fmt::format("accessor {} reaches past its buffer", index));
    }
    out.start = data.data() + view.byteOffset + accessor.byteOffset;
    return out;
}

// Copies the bytes because an element may lie at an address not aligned for T. The caller
// guarantees that sizeof(T) bytes are there.
template <class T>
T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Converts one component to float. Integers that are not normalised keep their numeric value, so a
// byte of 255 gives 255.0, or 1.0 when normalised.
float component(const Layout& l, const std::uint8_t* at) {
    switch (l.component_type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return load<float>(at);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
            float v = load<std::uint8_t>(at);
            return l.normalized ? v / 255.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            float v = load<std::int8_t>(at);
            // The signed range has one more negative value than positive ones: -128 / 127 is about
            // -1.008, so it is clamped to -1. The same holds for -32768 below.
            return l.normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            float v = load<std::uint16_t>(at);
            return l.normalized ? v / 65535.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            float v = load<std::int16_t>(at);
            return l.normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            // A float holds integers exactly only up to 2^24, so larger values are rounded;
            // read_uints keeps them exact.
            return static_cast<float>(load<std::uint32_t>(at));
        case TINYGLTF_COMPONENT_TYPE_INT:
            return static_cast<float>(load<std::int32_t>(at));
        default:
            return 0.0f;
    }
}

}  // namespace

std::expected<Floats, std::string> read_floats(const tinygltf::Model& model, int accessor,
                                               int components) {
    auto l = layout(model, accessor, components);
    if (!l) {
        return std::unexpected(l.error());
    }
    Floats out;
    out.components = l->components;
    out.count = l->count;
    // The zeros are already the answer for an accessor without a buffer view.
    out.values.assign(l->count * static_cast<std::size_t>(l->components), 0.0f);
    if (l->start == nullptr) {
        return out;
    }
    int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(l->component_type));
    for (std::size_t i = 0; i < l->count; ++i) {
        for (int c = 0; c < l->components; ++c) {
            // The output is packed even when the source is interleaved. For a VEC3 of floats with
            // stride 24, element 2, component 1 is read from byte 2 * 24 + 4 = 52 and stored at
            // index 2 * 3 + 1 = 7.
            out.values[i * static_cast<std::size_t>(l->components) + static_cast<std::size_t>(c)] =
                component(*l, l->start + i * l->stride + static_cast<std::size_t>(c * size));
        }
    }
    return out;
}

std::expected<std::vector<std::uint32_t>, std::string> read_uints(const tinygltf::Model& model,
                                                                  int accessor, int components) {
    auto l = layout(model, accessor, components);
    if (!l) {
        return std::unexpected(l.error());
    }
    int type = l->component_type;
    // Signed and float components are refused, since a negative or fractional value cannot serve
    // as an index.
    if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        return std::unexpected(
            fmt::format("accessor {} does not hold unsigned integers", accessor));
    }
    std::vector<std::uint32_t> out(l->count * static_cast<std::size_t>(l->components), 0);
    if (l->start == nullptr) {
        return out;
    }
    int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(type));
    for (std::size_t i = 0; i < l->count; ++i) {
        for (int c = 0; c < l->components; ++c) {
            const std::uint8_t* at = l->start + i * l->stride + static_cast<std::size_t>(c * size);
            // Narrower types are widened without change of value, and the normalised flag is
            // ignored here.
            std::uint32_t v = type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ? load<std::uint8_t>(at)
                              : type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                  ? load<std::uint16_t>(at)
                                  : load<std::uint32_t>(at);
            out[i * static_cast<std::size_t>(l->components) + static_cast<std::size_t>(c)] = v;
        }
    }
    return out;
}

}  // namespace engine::scene::detail
