#pragma once
// Reads the JSON chunk strictly: exactly one value with surrounding whitespace, no key twice in
// one object, nesting capped.

#include <cstdint>
#include <optional>
#include <span>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

// Deepest nesting of arrays and objects the reader accepts.
inline constexpr std::size_t max_json_depth = 128;

std::optional<Json> parse_json(std::span<const std::uint8_t> text);

}  // namespace kovali::avatar_contract::detail
