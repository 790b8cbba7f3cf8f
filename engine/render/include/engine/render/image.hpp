#pragma once
// CPU-side images: 8-bit RGBA rows, top row first, with how a texture samples them.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::render {

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width * height * 4 bytes.
    std::vector<std::uint8_t> rgba;
};

enum class Filter : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { Repeat, MirroredRepeat, ClampToEdge };

struct ImageSampler {
    Filter mag_filter = Filter::Linear;
    Filter min_filter = Filter::Linear;
    Filter mipmap_filter = Filter::Linear;
    AddressMode address_u = AddressMode::Repeat;
    AddressMode address_v = AddressMode::Repeat;
    // Samples taken along a slanted view (1: none); capped by what the GPU offers.
    std::uint8_t anisotropy = 1;
    float lod_min_clamp = 0.0F;
    float lod_max_clamp = 1000.0F;
};

// A texture's data: level 0 first. With one level the GPU builds the rest of the chain itself;
// with more, every level must halve the one before (rounding down, at least 1).
struct ImageData {
    std::vector<Image> levels;
    bool srgb = true;
    ImageSampler sampler;
};

// Writes PNG for ".png" and JPEG at quality 75 for ".jpg"/".jpeg" (any letter case).
std::expected<void, std::string> save_image(const std::filesystem::path& path, const Image& image);

}  // namespace engine::render
