/*
 * Turns a row number of a glTF accessor into the bytes that row occupies in the binary chunk. The
 * row size comes from the component tables and the position from the accessor and its buffer view.
 * The result is a span into bin, so nothing is copied and bin must outlive it. Bounds are checked
 * for the requested row alone, and calls share no state.
 */
#include "accessor_rows.hpp"

#include "accessor_types.hpp"

namespace kovali::avatar_contract::detail {

Result<std::uint64_t> accessor_element_size(const Json& accessor) {
    const auto size = component_size(at(accessor, "componentType"));
    if (!size)
        return fail("Invalid accessor component type");
    const auto components = component_count(at(accessor, "type"), false);
    if (!components)
        return fail("Invalid vertex accessor type");
    return *size * *components;
}

Result<std::optional<std::span<const std::uint8_t>>> accessor_row(
    const Json& accessor, std::uint64_t row, const Json& views, std::span<const std::uint8_t> bin) {
    const auto count = number(at(accessor, "count"));
    if (!count)
        return std::unexpected(count.error());
    if (row >= *count)
        return fail("Triangle index out of bounds");
    const auto element_size = accessor_element_size(accessor);
    if (!element_size)
        return std::unexpected(element_size.error());
    // Count and element type are checked before this, so an accessor without a view still fails on
    // a bad row. Callers treat the empty result as a row of zeros.
    if (!present(accessor, "bufferView"))
        return std::nullopt;
    const auto view_index = number(at(accessor, "bufferView"));
    if (!view_index)
        return std::unexpected(view_index.error());
    if (*view_index >= views.size())
        return fail("Invalid mesh buffer view");
    const Json& view = views[*view_index];

    const Json& stride_value = at(view, "byteStride");
    // Without a usable byteStride the rows are tightly packed, one element size apart.
    const std::uint64_t stride =
        is_index(stride_value) ? stride_value.get<std::uint64_t>() : *element_size;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (__builtin_mul_overflow(row, stride, &start) ||
        __builtin_add_overflow(start, offset_value(accessor), &start)) {
        return fail("Accessor length overflow");
    }
    // Positions are still relative to the view here. Row 2 with stride 16, accessor offset 4 and
    // element size 12 covers 36 to 48, so a byteLength of 48 is enough: the last row needs no
    // padding after it.
    const Json& length = at(view, "byteLength");
    const std::uint64_t view_length = is_index(length) ? length.get<std::uint64_t>() : 0;
    if (__builtin_add_overflow(start, *element_size, &end) || end > view_length) {
        return fail("Accessor extends beyond its buffer view");
    }
    const std::uint64_t view_offset = offset_value(view);
    if (__builtin_add_overflow(start, view_offset, &start) ||
        __builtin_add_overflow(end, view_offset, &end)) {
        return fail("Accessor length overflow");
    }
    if (end > bin.size())
        return fail("Buffer view is out of bounds");
    return bin.subspan(start, end - start);
}

}  // namespace kovali::avatar_contract::detail
