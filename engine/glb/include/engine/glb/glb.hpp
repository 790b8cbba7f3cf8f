#pragma once
// The binary glTF (GLB) container.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace engine::glb {

// Whether the bytes start with the GLB magic "glTF".
[[nodiscard]] bool is_glb(std::span<const std::uint8_t> bytes);

// The text of the JSON chunk, which must come first and be non-empty. The declared length must
// lie inside the bytes, the chunk inside the declared length, and whatever follows it must be
// one whole BIN chunk inside that length. The error says what does not fit.
[[nodiscard]] std::expected<std::string_view, std::string> json_chunk(
    std::span<const std::uint8_t> bytes);

}  // namespace engine::glb
