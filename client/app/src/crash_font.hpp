#pragma once

#include <array>
#include <cstdint>

namespace kovali::crash_window {

// One 8 x 8 glyph: 8 row bytes from the top; bit k is the pixel in column k from the left.
struct Glyph {
    char32_t code;
    std::array<std::uint8_t, 8> rows;
};

// U+0000..U+007F sorted by code point; control characters, space and DEL are blank.
extern const std::array<Glyph, 128> font;

}  // namespace kovali::crash_window
