#pragma once
// The JSON chunk of a binary glTF (GLB) container, checked as far as the container goes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kovali::muse {

// Whether the bytes start with the GLB magic "glTF".
bool is_glb(std::span<const std::uint8_t> bytes);

// The JSON chunk's text; nothing when the header, the JSON chunk or the optional BIN chunk
// after it does not fit the container's declared length and the bytes at hand.
std::optional<std::string_view> glb_json(std::span<const std::uint8_t> bytes);

}  // namespace kovali::muse
