/*
 * Cuts one buffer view out of the BIN data without copying, so the result lives only as long as
 * that data.
 */
#include "view_data.hpp"

namespace kovali::avatar_contract::detail {

Result<std::span<const std::uint8_t>> view_data(const Json& view,
                                                std::span<const std::uint8_t> bin) {
    const std::uint64_t offset = offset_value(view);
    const auto length = number(at(view, "byteLength"));
    if (!length)
        return std::unexpected(length.error());
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes and offset 90,
    // length 10 fits and 11 does not.
    if (offset > bin.size() || *length > bin.size() - offset) {
        return fail("Buffer view is out of bounds");
    }
    return bin.subspan(offset, *length);
}

}  // namespace kovali::avatar_contract::detail
