// Stage 24: decodes every primitive's positions and indices and checks their values.
#include <cmath>

#include "little_endian.hpp"
#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Reads the vertex positions and triangle indices of each primitive out of the BIN data and
// refuses bad values. A reader is first built from an accessor and its buffer view and proves that
// the whole range fits, after which the loops read elements without further bounds tests.
// Positions are checked before indices, because the vertex count is the bound for the indices. The
// code converts accessor references directly and so depends on check_geometry_budgets having
// accepted the document before it runs.
constexpr float max_coordinate = 100;

// An accessor's elements as the glTF data layout defines them: at view offset + accessor
// offset + element * stride, the stride being the view's "byteStride" or the element size.
struct ElementReader {
    Bytes bin;
    std::uint64_t base = 0;
    std::uint64_t stride = 0;
    std::uint64_t count = 0;
    std::uint64_t element_size = 0;

    // Whether every element lies inside the BIN data.
    bool inside() const {
        // Returns early because count - 1 would wrap around for zero elements.
        if (count == 0)
            return true;
        // Works in 128 bits since the product of two 64-bit values may not fit in 64. The end is
        // that of the last element, with no padding after it: base 100, stride 16, count 10 and
        // size 12 give 16 * 9 + 100 + 12 = 256.
        unsigned __int128 end = static_cast<unsigned __int128>(stride) * (count - 1);
        end += static_cast<unsigned __int128>(base) + element_size;
        return end <= bin.size();
    }
    std::size_t offset(std::uint64_t element) const {
        // Once inside() has held, the result for an element below count lies within the BIN size,
        // so neither the sum nor the cast loses bits.
        return static_cast<std::size_t>(base + element * stride);
    }
};

// Nothing when the accessor has no buffer view; "Invalid geometry" when its data cannot be read.
Result<std::optional<ElementReader>> reader_for(const Upload& upload, const Json& accessor,
                                                std::uint64_t element_size) {
    if (!present(accessor, "bufferView"))
        return std::nullopt;
    const Json& views = at(upload.document, "bufferViews");
    const Json& view_index = at(accessor, "bufferView");
    const Json& count = at(accessor, "count");
    // The type test must precede the conversion, and the range test must precede the lookup in
    // views below.
    if (!is_index(view_index) || view_index.get<std::uint64_t>() >= views.size() ||
        !is_index(count)) {
        return fail("Invalid geometry");
    }
    const Json& view = views[view_index.get<std::uint64_t>()];
    const Json& stride = at(view, "byteStride");
    ElementReader reader{.bin = upload.bin,
                         .stride = is_index(stride) ? stride.get<std::uint64_t>() : element_size,
                         .count = count.get<std::uint64_t>(),
                         .element_size = element_size};
    // The order matters: the addition fills in base, which inside() then reads. A sum beyond 64
    // bits fails before base is used.
    if (__builtin_add_overflow(offset_value(view), offset_value(accessor), &reader.base) ||
        !reader.inside()) {
        return fail("Invalid geometry");
    }
    return reader;
}

std::uint32_t read_index(Bytes bin, std::size_t offset, std::uint64_t size) {
    switch (size) {
        case 1:
            return bin[offset];
        case 2:
            return read_u16le(bin, offset);
        default:
            return read_u32le(bin, offset);
    }
}

Status check_primitive(const Upload& upload, const Json& primitive) {
    const Json& accessors = at(upload.document, "accessors");
    // Looks up without checks, since Stage 21 has already required a valid reference to an
    // existing accessor.
    const Json& position_accessor =
        accessors[at(at(primitive, "attributes"), "POSITION").get<std::uint64_t>()];
    const auto positions = reader_for(upload, position_accessor, 12);
    if (!positions)
        return std::unexpected(positions.error());
    if (!*positions)
        return fail("Missing vertex positions");
    const ElementReader& vertices = **positions;
    for (std::uint64_t v = 0; v < vertices.count; ++v) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Three consecutive floats, at 0, 4 and 8 bytes from the start of the element, which
            // is why the reader was made for 12 bytes.
            const float value = read_f32le(upload.bin, vertices.offset(v) + 4 * axis);
            // The finite test is needed for NaN, which compares false with everything and would
            // pass the magnitude test. Exactly 100 and -100 are allowed.
            if (!std::isfinite(value) || std::fabs(value) > max_coordinate) {
                return fail("Invalid avatar geometry coordinates");
            }
        }
    }
    if (!present(primitive, "indices"))
        return {};
    const Json& index_accessor = accessors[at(primitive, "indices").get<std::uint64_t>()];
    // Stage 21 allowed only 5121, 5123 and 5125.
    const std::uint64_t component_type = at(index_accessor, "componentType").get<std::uint64_t>();
    const std::uint64_t size = component_type == 5121 ? 1 : component_type == 5123 ? 2 : 4;
    const auto indices = reader_for(upload, index_accessor, size);
    if (!indices)
        return std::unexpected(indices.error());
    if (!*indices)
        return {};
    for (std::uint64_t i = 0; i < (*indices)->count; ++i) {
        // Indices count from zero, so with 24 vertices 23 is the highest allowed and 24 fails.
        if (read_index(upload.bin, (*indices)->offset(i), size) >= vertices.count) {
            return fail("Triangle index out of bounds");
        }
    }
    return {};
}

}  // namespace

Status check_geometry_values(const Upload& upload) {
    // Stage 21 fails without at least one triangle, so there are meshes with primitives arrays to
    // walk here.
    for (const Json& mesh : at(upload.document, "meshes")) {
        for (const Json& primitive : at(mesh, "primitives")) {
            if (auto status = check_primitive(upload, primitive); !status)
                return status;
        }
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
