#pragma once
// Embedded textures: PNG and JPEG only, recognised by their leading bytes before any decoder
// sees them; header sizes read without decoding; complete, strict decoding.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovali::avatar_contract::detail {

enum class ImageFormat { png, jpeg };

struct ImageHeader {
    ImageFormat format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    std::vector<std::uint8_t> pixels;
};

// Images wider or taller than this are never decoded.
inline constexpr std::uint32_t max_image_side = 4096;

std::optional<ImageFormat> recognise_image(std::span<const std::uint8_t> data);
// The size from the PNG IHDR chunk or the JPEG frame header.
std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> data);
// The whole image, or nothing when any part of it is damaged or it is larger than
// max_image_side.
std::optional<DecodedImage> decode_image(std::span<const std::uint8_t> data);

}  // namespace kovali::avatar_contract::detail
