#pragma once
// Decoded images (8-bit RGBA rows, top row first, optionally with a CPU mip chain) and how a
// texture samples one.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::mesh {

enum class Filter : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { Repeat, MirroredRepeat, ClampToEdge };

// How the bytes encode colour: sRGB for colours, unsigned normalised for data (normals,
// roughness), four little-endian IEEE half floats per texel for linear light (HDR).
enum class PixelFormat : std::uint8_t { Rgba8Srgb, Rgba8Unorm, Rgba16Float };

// Bytes per texel of a format.
inline constexpr std::uint32_t bytes_per_texel(PixelFormat format) {
    return format == PixelFormat::Rgba16Float ? 8 : 4;
}

// The depth comparison of a shadow-map sampler.
enum class CompareFunction : std::uint8_t {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

// What a clamp-to-border address mode reads outside the image.
enum class BorderColor : std::uint8_t { TransparentBlack, OpaqueBlack, OpaqueWhite };

// What an image asks of its sampler over the one its texture reference names (set with a CPU
// mip chain, or by the code that made the image). Address modes left unset stay the
// reference's; w addresses the third coordinate of a volume or array image.
struct SamplerOverride {
    Filter mag_filter = Filter::Linear;
    Filter min_filter = Filter::Linear;
    Filter mipmap_filter = Filter::Linear;
    std::optional<AddressMode> address_u{};
    std::optional<AddressMode> address_v{};
    std::optional<AddressMode> address_w{};
    std::uint8_t anisotropy_clamp = 1;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::optional<CompareFunction> compare{};
    std::optional<BorderColor> border_color{};
    friend bool operator==(const SamplerOverride&, const SamplerOverride&) = default;
};

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Level 0 (width * height texels), then each further level of the chain, tightly packed.
    // A cube image holds, level by level, its six faces (+X, -X, +Y, -Y, +Z, -Z) in turn.
    std::vector<std::uint8_t> rgba;
    PixelFormat format = PixelFormat::Rgba8Srgb;
    // 1: level 0 alone, and the GPU builds the rest of the chain itself.
    std::uint32_t mip_levels = 1;
    std::optional<SamplerOverride> sampler{};
    // Six square layers viewed as a cube.
    bool cube = false;
};

// The size of one level of a chain: each side halves, rounding down, down to 1.
struct LevelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
LevelSize level_size(std::uint32_t width, std::uint32_t height, std::uint32_t level);

// PNG, JPEG, BMP, TGA and the other formats stb_image reads.
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes);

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
