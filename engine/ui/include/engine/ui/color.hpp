/*
 * Provides the UI's colour value with its factories and a few named constants, all usable at
 * compile time.
 */
#pragma once
// Colours of the UI: straight (not premultiplied) sRGB components in 0..1.

#include <cstdint>

namespace engine::ui {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // A default Color is fully transparent, while the factories below default to opaque.
    float a = 0.0f;

    static constexpr Color srgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
    static constexpr Color srgb_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   std::uint8_t a = 255) {
        // Maps 0 to 0 and 255 to exactly 1; 51 becomes 0.2.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color transparent{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color black{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace engine::ui
