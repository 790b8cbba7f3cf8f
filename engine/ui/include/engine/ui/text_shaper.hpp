#pragma once
// Shaping of a Text: UTF-8 decoding, per-span glyph lookup with kerning between neighbours of
// the same face and size, line breaking at a maximum width and alignment. Headless: glyph
// bitmaps go into a GlyphAtlas only when `atlas` is given.

#include <optional>

#include <engine/ui/font.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/text.hpp>

namespace engine::ui {

// `max_width` in physical pixels (none: unbounded); `scale` turns logical sizes into pixels.
TextLayoutInfo shape_text(Fonts& fonts, const Text& text, std::optional<float> max_width,
                          float scale, GlyphAtlas* atlas = nullptr);

// The narrowest width the text can be shaped at without breaking inside a word (the widest
// word, for word wrapping; the widest character when any character may end a line; the whole
// text's width when it does not wrap), in physical pixels.
float min_content_width(Fonts& fonts, const Text& text, float scale);

// Decodes UTF-8; invalid or truncated sequences give U+FFFD and resume at the next byte.
std::u32string decode_utf8(std::string_view text);

}  // namespace engine::ui
