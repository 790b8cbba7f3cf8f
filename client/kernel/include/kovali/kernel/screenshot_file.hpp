#pragma once
// Writes a captured frame to a file: 8-bit RGB (alpha dropped) as PNG, or as JPEG at quality
// 75, as the path's extension names (".png", ".jpg", ".jpeg", any case).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace kovali::smoke {

inline constexpr int jpeg_quality = 75;

// rgba: width x height pixels, top row first, four bytes each.
std::expected<void, std::string> save_screenshot(const std::filesystem::path& path,
                                                 std::uint32_t width, std::uint32_t height,
                                                 std::span<const std::uint8_t> rgba);

}  // namespace kovali::smoke
