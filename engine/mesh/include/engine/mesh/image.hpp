#pragma once
// Decoded images (8-bit RGBA rows, top row first) and how a texture samples one.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace engine::mesh {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width * height * 4 bytes.
    std::vector<std::uint8_t> rgba;
};

// PNG, JPEG, BMP, TGA and the other formats stb_image reads.
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes);

enum class Filter : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { Repeat, MirroredRepeat, ClampToEdge };

struct ImageSampler {
    Filter mag_filter = Filter::Linear;
    Filter min_filter = Filter::Linear;
    Filter mipmap_filter = Filter::Linear;
    bool mipmaps = true;
    AddressMode address_u = AddressMode::Repeat;
    AddressMode address_v = AddressMode::Repeat;
    friend bool operator==(const ImageSampler&, const ImageSampler&) = default;
};

}  // namespace engine::mesh
