#pragma once
// The bytes of one buffer view inside the BIN data.

#include <cstdint>
#include <span>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

// From the view's offset value, "byteLength" bytes (an index, else "Invalid VRM index"); a view
// that does not lie inside the data gives "Buffer view is out of bounds".
Result<std::span<const std::uint8_t>> view_data(const Json& view,
                                                std::span<const std::uint8_t> bin);

}  // namespace kovali::avatar_contract::detail
