#pragma once
// The JSON chunk of a GLB container.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace engine::vrm::detail {

// The text of the first chunk, which must be the JSON chunk; the header's lengths must lie
// inside the bytes.
std::expected<std::string_view, std::string> glb_json_chunk(std::span<const std::uint8_t> bytes);

}  // namespace engine::vrm::detail
