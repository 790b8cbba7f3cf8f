#pragma once
// Text nodes: a Text component of spans on a node. Each span has its own font, size and colour;
// the block has one alignment, line height rule and wrapping rule. The layout measures the
// text as the node's content and writes the placed glyphs into TextLayoutInfo.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <engine/ui/color.hpp>
#include <engine/ui/font.hpp>

namespace engine::ui {

enum class Justify : unsigned char { left, center, right };
enum class LineBreak : unsigned char { word_boundary, any_character, no_wrap };

// Line height as a multiple of the font size, or in logical pixels.
struct LineHeight {
    enum class Kind : unsigned char { relative, px };
    Kind kind = Kind::relative;
    float value = 1.2f;
    static constexpr LineHeight relative_to_font(float factor) { return {Kind::relative, factor}; }
    static constexpr LineHeight Px(float px) { return {Kind::px, px}; }
    friend bool operator==(const LineHeight&, const LineHeight&) = default;
};

struct TextFont {
    std::optional<FontId> font;  // none: the default font
    float size = 20.0f;          // logical pixels
    LineHeight line_height;

    static TextFont sized(float size) { return TextFont{std::nullopt, size, {}}; }
    static TextFont face(FontId font, float size) { return TextFont{font, size, {}}; }
    friend bool operator==(const TextFont&, const TextFont&) = default;
};

struct TextSpan {
    std::string text;  // UTF-8; invalid sequences show as U+FFFD
    TextFont font;
    Color color = white;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct Text {
    std::vector<TextSpan> spans;
    Justify justify = Justify::left;
    LineBreak line_break = LineBreak::word_boundary;

    static Text of(std::string text, TextFont font = {}, Color color = white) {
        return Text{{TextSpan{std::move(text), font, color}}};
    }
    friend bool operator==(const Text&, const Text&) = default;
};

// A copy of a text node's glyphs drawn under them, moved by `offset` (logical pixels, y down).
struct TextShadow {
    glm::vec2 offset{2.0f, 2.0f};
    Color color = Color::srgb(0.0f, 0.0f, 0.0f, 0.75f);
};

// One glyph ready to draw: its quad relative to the node's content box (physical pixels) and
// its place in the glyph atlas (pixel rectangle x, y, w, h).
struct PositionedGlyph {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};
    glm::vec4 atlas_rect{0.0f};
    Color color;
};

// Written by the layout.
struct TextLayoutInfo {
    glm::vec2 size{0.0f};
    float baseline = 0.0f;  // of the first line, from the top of the text
    std::vector<PositionedGlyph> glyphs;
};

}  // namespace engine::ui
