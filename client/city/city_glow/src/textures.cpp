/*
 * Builds two square RGBA8 textures of n by n pixels, row by row, four bytes per pixel. Each
 * function computes a pixel from its coordinates and n alone and keeps no state, so equal sizes
 * give equal bytes. The paving mixes a slab shade, a finer per-pixel grain and darker joints, with
 * hashes standing in for random numbers. The shimmer keeps its colour white and puts the whole
 * pattern into alpha. A size of 0 skips both loops and returns an empty vector.
 */
#include "kovali/city/textures.hpp"

#include <algorithm>
#include <cmath>

#include "kovali/city/hash.hpp"

namespace kovali::city_glow {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Clamps to 0..1 and rounds to the nearest byte, so 0.5 becomes 127.5 and then 128.
std::uint8_t channel(float v) {
    const float scaled = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

}  // namespace

std::vector<std::uint8_t> paving_rgba(std::size_t n) {
    std::vector<std::uint8_t> out;
    out.reserve(n * n * 4);
    // Slab edge in pixels: 512 gives 32, so 16 slabs a side. The lower bound of 1 keeps the
    // divisions and remainders below from dividing by zero when n is under 16.
    const std::size_t d = std::max<std::size_t>(n / 16, 1);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            const std::size_t sx = x / d;
            const std::size_t sy = y / d;
            const bool joint = x % d == 0 || y % d == 0;
            const bool band = sx % 4 == 0 || sy % 4 == 0;
            // Depends on the slab only, so a whole slab shares one shade. The "slab" and "grain"
            // tags keep the two hash inputs apart.
            const std::uint32_t s = lowbias32(Fnv1a{}
                                                  .byte(static_cast<std::uint8_t>(sx % 16))
                                                  .byte(static_cast<std::uint8_t>(sy % 16))
                                                  .separator()
                                                  .text("slab")
                                                  .separator()
                                                  .value());
            const std::uint32_t g = lowbias32(Fnv1a{}
                                                  .u32(static_cast<std::uint32_t>(x))
                                                  .separator()
                                                  .u32(static_cast<std::uint32_t>(y))
                                                  .separator()
                                                  .text("grain")
                                                  .separator()
                                                  .value());
            // Slab noise adds up to 0.03 either way and grain 0.015, so a stays within about 0.595
            // to 0.72 before the joint factor.
            float a = (band ? 0.675f : 0.64f) +
                      (static_cast<float>(s % 1000) / 1000.0f - 0.5f) * 0.06f +
                      (static_cast<float>(g % 1000) / 1000.0f - 0.5f) * 0.03f;
            if (joint) {
                a *= 0.88f;
            }
            const float r = band ? a : 0.96f * a;
            const float b = band ? 0.96f * a : a;
            out.push_back(channel(r));
            out.push_back(channel(0.99f * a));
            out.push_back(channel(b));
            out.push_back(255);
        }
    }
    return out;
}

std::vector<std::uint8_t> water_shimmer_rgba(std::size_t n) {
    std::vector<std::uint8_t> out;
    out.reserve(n * n * 4);
    const auto size = static_cast<float>(n);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / size;
            const float v = static_cast<float>(y) / size;
            // Every frequency in u and v is a whole number, so the waves meet at opposite edges
            // and the texture tiles without a seam.
            const float a = std::sin(kTwoPi * (3.0f * u + 0.35f * std::sin(2.0f * kTwoPi * v)));
            const float b = std::sin(kTwoPi * (0.3f * std::sin(3.0f * kTwoPi * u) + 2.0f * v));
            const float c = std::sin(kTwoPi * (5.0f * u - 3.0f * v + 0.25f * std::sin(kTwoPi * v)));
            const float m = std::clamp(1.0f - std::fabs(a - c), 0.0f, 1.0f);
            const float l = std::clamp(1.0f - std::fabs(0.35f * c + a * b), 0.0f, 1.0f);
            const float m2 = m * m;
            // m and l peak at 1, where the sum is 0.25 + 0.6 + 0.05 = 0.9; with both at 0 the 0.05
            // left gives 12.75, stored as 13.
            const float alpha = std::min(0.25f * m2 * m2 * m + 0.6f * l * l * l + 0.05f, 0.9f);
            out.push_back(255);
            out.push_back(255);
            out.push_back(255);
            out.push_back(
                static_cast<std::uint8_t>(std::clamp(std::round(255.0f * alpha), 0.0f, 255.0f)));
        }
    }
    return out;
}

}  // namespace kovali::city_glow
