#pragma once
// Gives every indexed primitive that uses only part of its vertex arrays compact arrays of its
// own, appended as new accessors and buffer views; existing entries keep their indices.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

// The data of each appended buffer view, by view index.
using AppendedData = std::map<std::uint64_t, std::vector<std::uint8_t>>;

// Edits the document's primitives, accessors and buffer views in place.
Result<AppendedData> compact_geometry(Json& document, std::span<const std::uint8_t> bin);

}  // namespace kovali::avatar_contract::detail
