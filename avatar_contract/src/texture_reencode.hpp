#pragma once
// Shrinks embedded images larger than 2048 pixels on a side and re-encodes them as PNG.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

// The new PNG data of each re-encoded image, by buffer-view index.
using ReencodedImages = std::map<std::uint64_t, std::vector<std::uint8_t>>;

Result<ReencodedImages> reencode_large_images(const Json& document,
                                              std::span<const std::uint8_t> bin);

}  // namespace kovali::avatar_contract::detail
