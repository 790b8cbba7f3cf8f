#pragma once
// Reads the JSON chunk with the project's strict reader (exactly one value with surrounding
// whitespace, nesting capped) into the tree the rules walk, refusing any key given twice in one
// object.

#include <cstdint>
#include <optional>
#include <span>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

std::optional<Json> parse_json(std::span<const std::uint8_t> text);

}  // namespace kovali::avatar_contract::detail
