/*
 * Computes the pixels of the four detail maps from `height`, tileable noise and per-panel hash
 * values. `height` is noise minus a seam term; `groove` turns its negative part into a 0 to 1
 * depth that darkens the tone and roughens the finish, while `panel_normal` takes slopes from it
 * directly. Nothing is kept between calls, so each map depends on `n` alone.
 */
#include "kovali/city/detail_maps.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kovali/city/noise.hpp"

namespace kovali::surface_detail {

namespace {

constexpr float kGamma = 0.45454544f;  // 1 / 2.2

// A correctly rounded power, so every byte is the same whatever the platform's powf does.
float power(float a, float b) {
    return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}

// Truncates instead of rounding, so 0.5 becomes 127. The negated test also sends NaN to 0, which a
// plain cast could not handle.
std::uint8_t to_byte(float x) {
    const float scaled = x * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(scaled, 255.0f));
}

float frac(float x) {
    return x - std::trunc(x);
}

// Falls from 1 on the seam line to 0 at a distance of 0.004; at 0.001 it is 0.75 squared, 0.5625.
float seam(float d) {
    const float s = 1.0f - std::min(d / 0.004f, 1.0f);
    return s * s;
}

float groove(float u, float v) {
    return std::clamp(-height(u, v), 0.0f, 1.0f);
}

using Rgb = std::array<std::uint8_t, 3>;

// Fills n x n pixels in row order, with the pixel-centre coordinates the maps share.
template <class Pixel>
std::vector<std::uint8_t> fill(std::size_t n, Pixel pixel) {
    std::vector<std::uint8_t> out;
    out.reserve(n * n * 4);
    const auto size = static_cast<float>(n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            const float u = (static_cast<float>(c) + 0.5f) / size;
            const float v = (static_cast<float>(r) + 0.5f) / size;
            const Rgb rgb = pixel(u, v);
            out.insert(out.end(), rgb.begin(), rgb.end());
            out.push_back(255);
        }
    }
    return out;
}

}  // namespace

float height(float u, float v) {
    // Distance to the nearest seam in texture units: u seams lie at multiples of 0.5, v seams at
    // multiples of 0.25. For u = 0.3, frac(1.1) is 0.1, which is 0.4 from the middle, and half of
    // that is the distance 0.2.
    const float du = std::fabs(frac(2.0f * u + 0.5f) - 0.5f) * 0.5f;
    const float dv = std::fabs(frac(4.0f * v + 0.5f) - 0.5f) * 0.25f;
    // The larger term, not the sum, so crossing seams go no deeper than one.
    const float s = std::max(seam(du), seam(dv));
    return 0.05f * tile_noise(u, 24.0f * v, 96, 7) +
           0.03f * tile_noise(3.0f * u, 3.0f * v, 64, 11) - s;
}

std::vector<std::uint8_t> panel_tone(std::size_t n) {
    return fill(n, [](float u, float v) {
        // 2u and 4v truncate to the panel's column and row, so a whole panel shares one brightness
        // between 0.9 and 1; the noise then shifts it by up to 0.025.
        const float tone = (0.1f * lattice_value(to_u32(2.0f * u), to_u32(4.0f * v), 3) + 0.9f) +
                           (tile_noise(u, v, 8, 5) - 0.5f) * 0.05f;
        const float l = std::clamp((1.0f - 0.55f * groove(u, v)) * tone, 0.0f, 1.0f);
        const std::uint8_t g = to_byte(power(l, kGamma));
        return Rgb{g, g, g};
    });
}

std::vector<std::uint8_t> panel_finish(std::size_t n) {
    return fill(n, [](float u, float v) {
        // Scaling v by 16 packs the noise tighter down the map than across it, which draws it out
        // into streaks along u, with roughness from 0.72 to 1.
        const float streak = 0.28f * tile_noise(u, 16.0f * v, 64, 13) + 0.72f;
        const float g = groove(u, v);
        // A NaN groove keeps the streak term.
        const float rough = std::clamp(g > streak ? g : streak, 0.0f, 1.0f);
        return Rgb{255, to_byte(rough), 255};
    });
}

std::vector<std::uint8_t> panel_normal(std::size_t n) {
    std::vector<std::uint8_t> out;
    out.reserve(n * n * 4);
    const float d = 1.0f / static_cast<float>(n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            const float u = (static_cast<float>(c) + 0.5f) * d;
            const float v = (static_cast<float>(r) + 0.5f) * d;
            // Slopes come from the neighbours one pixel away on either side. Right of a seam, at
            // column 0 of 512, the heights differ by about 0.5, so dx is about -1.6, m about 1.89
            // and the red byte 19: the normal leans left, towards the seam. For dy the row above
            // comes first, so green grows upwards.
            const float dx = (height(u + d, v) - height(u - d, v)) * -3.2f;
            const float dy = (height(u, v - d) - height(u, v + d)) * -3.2f;
            const float m = std::sqrt(dy * dy + dx * dx + 1.0f);
            out.push_back(to_byte(dx / m * 0.5f + 0.5f));
            out.push_back(to_byte(dy / m * 0.5f + 0.5f));
            out.push_back(to_byte(1.0f / m * 0.5f + 0.5f));
            out.push_back(255);
        }
    }
    return out;
}

std::vector<std::uint8_t> glass_tone(std::size_t n) {
    return fill(n, [](float u, float v) {
        const float band = frac(80.0f * v);
        // There are 80 bands to a tile, each lit over its first 0.55 where the patch noise is
        // high. Before gamma, unlit glass lies between 0.78 / 1.6 = 0.49 and 0.63, lit glass
        // between 0.8 and 0.94.
        const float lit = band < 0.55f && tile_noise(u, v, 4, 17) > 0.55f ? 0.5f : 0.0f;
        const float y = power(
            std::min(std::max(0.22f * tile_noise(u, v, 6, 19) + 0.78f + lit, 0.0f), 1.6f) / 1.6f,
            kGamma);
        // At most 0.06 either way: red rises as blue falls, and green stays put.
        const float t = (tile_noise(u, v, 4, 23) - 0.5f) * 0.12f;
        return Rgb{to_byte(std::min((t + 1.0f) * y, 1.0f)), to_byte(y),
                   to_byte(std::min((1.0f - t) * y, 1.0f))};
    });
}

}  // namespace kovali::surface_detail
