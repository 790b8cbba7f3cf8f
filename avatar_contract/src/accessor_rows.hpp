#pragma once
// Reading single rows (elements) of accessors, as upload preparation copies vertex data.

#include <cstdint>
#include <optional>
#include <span>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

// Component count times component size of a vertex-data accessor ("SCALAR" .. "VEC4").
Result<std::uint64_t> accessor_element_size(const Json& accessor);

// The bytes of one row, or nothing when the accessor has no buffer view.
Result<std::optional<std::span<const std::uint8_t>>> accessor_row(
    const Json& accessor, std::uint64_t row, const Json& views, std::span<const std::uint8_t> bin);

}  // namespace kovali::avatar_contract::detail
