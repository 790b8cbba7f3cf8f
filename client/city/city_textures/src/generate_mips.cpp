/*
 * Builds a mip chain by box filtering on the CPU, appending each level to the pixel vector that
 * holds the base image. The sizes are checked and the whole chain's memory is reserved before any
 * pixel or field changes, which is what leaves a refused image intact. Each level is then computed
 * from the one just before it, through byte-to-float tables made once per image. Level count and
 * sampler are set last, once the pixels are complete.
 */
#include "kovali/city/generate_mips.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace kovali::city_textures {

namespace {

// Byte to value: colour channels through the sRGB curve (in sRGB mode), alpha always linear.
struct Decode {
    std::array<float, 256> colour{};
    std::array<float, 256> alpha{};
};

// A table replaces a power function per texel read, since a channel has just 256 possible values.
Decode decode_tables(bool srgb) {
    Decode d;
    for (std::size_t i = 0; i < 256; ++i) {
        const float c = static_cast<float>(i) / 255.0f;
        d.alpha[i] = c;
        // The sRGB curve is a straight line near black and a power above it: byte 10 (0.0392)
        // takes the line, byte 11 (0.0431) the power. Without sRGB the value passes through.
        d.colour[i] = !srgb || c <= 0.04045f ? (srgb ? c / 12.92f : c)
                                             : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return d;
}

// The inverse of the tables. A linear 0.5 becomes about 0.735 in sRGB mode and is stored as 188;
// in linear mode 127.5 rounds away from zero to 128.
std::uint8_t encode(float v, bool srgb) {
    if (srgb) {
        v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    }
    return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}

// Even sides: every footprint is a 2 x 2 box of weight 1, summed in the same order as the
// general case below, so the bytes are the same, only sooner.
void halve(std::vector<std::uint8_t>& rgba, std::size_t from, std::uint32_t sw, std::uint32_t dw,
           std::uint32_t dh, bool srgb, const Decode& decode) {
    const std::size_t start = rgba.size();
    // Resize before taking the pointers below, because growing a vector can move its storage.
    rgba.resize(start + std::size_t{dw} * dh * 4);
    std::uint8_t* out = rgba.data() + start;
    const std::uint8_t* in = rgba.data() + from;
    const std::size_t row = std::size_t{sw} * 4;
    for (std::uint32_t y = 0; y < dh; ++y) {
        const std::uint8_t* top = in + std::size_t{2 * y} * row;
        for (std::uint32_t x = 0; x < dw; ++x, out += 4) {
            // A target texel covers two source texels of 4 bytes in each row, hence the step of 8:
            // x = 3 reads bytes 24 and 28 of both rows.
            const std::uint8_t* texels[4] = {top + std::size_t{x} * 8, top + std::size_t{x} * 8 + 4,
                                             top + row + std::size_t{x} * 8,
                                             top + row + std::size_t{x} * 8 + 4};
            for (std::size_t ch = 0; ch < 4; ++ch) {
                const auto& table = ch < 3 ? decode.colour : decode.alpha;
                float sum = 0.0f;
                for (const std::uint8_t* t : texels) {
                    sum += table[t[ch]];
                }
                out[ch] = encode(sum / 4.0f, srgb && ch < 3);
            }
        }
    }
}

// One level from the one before it (sw x sh at `from`), appended to the same vector, whose
// capacity already holds the whole chain.
void downsample(std::vector<std::uint8_t>& rgba, std::size_t from, std::uint32_t sw,
                std::uint32_t sh, bool srgb, const Decode& decode) {
    const std::uint32_t dw = std::max(1U, sw / 2);
    const std::uint32_t dh = std::max(1U, sh / 2);
    // A side of 1 stays 1 and so fails this test: 2 x 1 goes through the general case, 6 x 4
    // through the fast one.
    if (sw == 2 * dw && sh == 2 * dh) {
        halve(rgba, from, sw, dw, dh, srgb, decode);
        return;
    }
    // Source texels per target texel, at least 1 and fractional for odd sides: 7 rows to 3 gives
    // 7/3, about 2.33.
    const float sx = static_cast<float>(sw) / static_cast<float>(dw);
    const float sy = static_cast<float>(sh) / static_cast<float>(dh);
    for (std::uint32_t y = 0; y < dh; ++y) {
        const float y0 = static_cast<float>(y) * sy;
        const float y1 = static_cast<float>(y + 1) * sy;
        const auto row_begin = static_cast<std::uint32_t>(std::floor(y0));
        // The upper bound is capped because float rounding could push y1 just past the last row.
        const auto row_end = std::min(sh, static_cast<std::uint32_t>(std::ceil(y1)));
        for (std::uint32_t x = 0; x < dw; ++x) {
            const float x0 = static_cast<float>(x) * sx;
            const float x1 = static_cast<float>(x + 1) * sx;
            const auto column_begin = static_cast<std::uint32_t>(std::floor(x0));
            const auto column_end = std::min(sw, static_cast<std::uint32_t>(std::ceil(x1)));
            std::array<float, 4> sum{};
            float weights = 0.0f;
            for (std::uint32_t r = row_begin; r < row_end; ++r) {
                // The share of row r inside the footprint. For 7 rows to 3, y = 1 spans 2.33 to
                // 4.67, so rows 2, 3 and 4 weigh 0.67, 1 and 0.67.
                const float wy = std::max(0.0f, std::min(y1, static_cast<float>(r + 1)) -
                                                    std::max(y0, static_cast<float>(r)));
                for (std::uint32_t c = column_begin; c < column_end; ++c) {
                    const float wx = std::max(0.0f, std::min(x1, static_cast<float>(c + 1)) -
                                                        std::max(x0, static_cast<float>(c)));
                    const float w = wy * wx;
                    const std::size_t at = from + (std::size_t{r} * sw + c) * 4;
                    for (std::size_t ch = 0; ch < 3; ++ch) {
                        const std::uint8_t b = rgba[at + ch];
                        sum[ch] += w * decode.colour[b];
                    }
                    sum[3] += w * decode.alpha[rgba[at + 3]];
                    weights += w;
                }
            }
            for (std::size_t ch = 0; ch < 4; ++ch) {
                // Dividing by the summed weights keeps a flat colour flat, whatever the
                // footprint's size. Source bytes are read by index, not by pointer, while this
                // appends to the same vector.
                rgba.push_back(encode(sum[ch] / weights, srgb && ch < 3));
            }
        }
    }
}

}  // namespace

namespace {

// The number of levels and the bytes of the whole chain, or why there is none.
struct Chain {
    std::uint32_t levels = 1;
    std::uint64_t bytes = 0;
};

// Adds up the levels by halving both sides, rounding down but not below 1, until 1 x 1. For 6 x 3
// that is 72 + 12 + 4 = 88 bytes in 3 levels.
std::expected<Chain, std::string> size_chain(const engine::mesh::Image& image) {
    if (image.width == 0 || image.height == 0) {
        return std::unexpected(std::string("expected a nonempty single-layer 2D texture"));
    }
    const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
    // From 2^62 pixels on, the multiplication by 4 below would no longer fit in 64 bits.
    if (pixels >= (std::uint64_t{1} << 62)) {
        return std::unexpected(std::string("texture dimensions overflow"));
    }
    if (image.rgba.size() != pixels * 4) {
        return std::unexpected(
            std::string("base-level byte length does not match RGBA8 dimensions"));
    }
    Chain chain{1, pixels * 4};
    for (std::uint32_t w = image.width, h = image.height; w > 1 || h > 1;) {
        w = std::max(1U, w / 2);
        h = std::max(1U, h / 2);
        if (__builtin_add_overflow(chain.bytes, std::uint64_t{w} * h * 4, &chain.bytes)) {
            return std::unexpected(std::string("mip chain dimensions overflow"));
        }
        ++chain.levels;
    }
    return chain;
}

}  // namespace

// Shares its checks with generate_mips, so both give the same answer without write access being
// needed here.
std::optional<std::string> mip_refusal(const engine::mesh::Image& image) {
    if (auto chain = size_chain(image); !chain) {
        return chain.error();
    }
    return std::nullopt;
}

std::expected<bool, std::string> generate_mips(engine::mesh::Image& image) {
    if (image.mip_levels > 1) {
        return false;
    }
    const bool srgb = image.format == engine::mesh::PixelFormat::Rgba8Srgb;
    const auto chain = size_chain(image);
    if (!chain) {
        return std::unexpected(chain.error());
    }
    const std::uint64_t total = chain->bytes;
    const std::uint32_t levels = chain->levels;
    try {
        // Reserving the exact total up front means that no level has to reallocate, and that a
        // failed allocation is reported before anything is changed.
        image.rgba.reserve(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::string("unable to allocate mip chain"));
    } catch (const std::length_error&) {
        return std::unexpected(std::string("unable to allocate mip chain"));
    }
    const Decode decode = decode_tables(srgb);
    std::size_t from = 0;
    for (std::uint32_t level = 1; level < levels; ++level) {
        const auto source = engine::mesh::level_size(image.width, image.height, level - 1);
        // The vector's end before the call is where the new level begins, and that offset is the
        // source of the next round.
        const std::size_t level_start = image.rgba.size();
        downsample(image.rgba, from, source.width, source.height, srgb, decode);
        from = level_start;
    }
    image.mip_levels = levels;
    // Starting from the existing override keeps the fields not set below, such as the address
    // modes and LOD clamps.
    engine::mesh::SamplerOverride sampler = image.sampler.value_or(engine::mesh::SamplerOverride{});
    sampler.mag_filter = engine::mesh::Filter::Linear;
    sampler.min_filter = engine::mesh::Filter::Linear;
    sampler.mipmap_filter = engine::mesh::Filter::Linear;
    sampler.anisotropy_clamp = 8;
    image.sampler = sampler;
    return true;
}

}  // namespace kovali::city_textures
