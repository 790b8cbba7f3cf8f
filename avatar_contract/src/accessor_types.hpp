#pragma once
// glTF accessor component types and accessor types with their sizes.

#include <cstdint>
#include <optional>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

inline constexpr std::uint64_t component_float = 5126;

// Bytes of a "componentType" (5120, 5121, 5122, 5123, 5125, 5126); nothing for any other value.
std::optional<std::uint64_t> component_size(const Json& component_type);
// Components of a "type": "SCALAR" .. "VEC4", and "MAT2" .. "MAT4" when matrices are allowed.
std::optional<std::uint64_t> component_count(const Json& type, bool allow_matrices);

}  // namespace kovali::avatar_contract::detail
