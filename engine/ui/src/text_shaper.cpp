/*
 * Turns styled text spans into lines of glyphs, giving the size of the text and, with an atlas, a
 * place for each visible glyph. The spans are decoded to code points, which run through one pen
 * and one glyph list shared by all spans; lines are index ranges into that list, cut at newlines
 * and where a glyph would pass the width. A second pass stacks the lines, justifies them and looks
 * up atlas rectangles. Measuring and placing share this code, so both break lines at the same
 * points.
 */
#include <engine/ui/text_shaper.hpp>

#include <algorithm>
#include <cmath>

#include "font_face.hpp"

namespace engine::ui {
namespace {

constexpr char32_t replacement = 0xFFFD;

struct ShapedGlyph {
    FontFace* face;
    std::uint32_t glyph;
    std::uint32_t pixel_size;
    char32_t codepoint;
    float x;        // pen position within the line
    float advance;  // including kerning with the previous glyph
    std::size_t span;
};

// A half-open range [begin, end) of glyph indices; newlines have no glyph, so an empty line has
// begin == end.
struct ShapedLine {
    std::size_t begin;
    std::size_t end;
    float width;
    float height;
    float ascender;
    float descender;
};

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t';
}

}  // namespace

// Malformed input never fails: a bad byte yields one replacement character and decoding resumes at
// the very next byte, so a damaged sequence cannot swallow valid text after it.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            out.push_back(replacement);
            ++i;
            continue;
        }
        // The last continuation byte sits at i + extra, so this check must come before the loop
        // reads any of them; a sequence cut off by the end of the text is rejected here.
        bool ok = i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        // A value below min was encoded in more bytes than it needs: C0 80 decodes to 0, below
        // 0x80, and ends up as two replacements, one for each byte.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(replacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// Shapes the text; a word wider than `max_width` is broken between its characters when
// `break_words` is set and left whole, running past the width, otherwise.
TextLayoutInfo shape(Fonts& fonts, const Text& text, std::optional<float> max_width, float scale,
                     GlyphAtlas* atlas, bool break_words) {
    TextLayoutInfo info;
    std::vector<ShapedGlyph> glyphs;
    std::vector<ShapedLine> lines;

    // Per-span font, pixel size and line height.
    struct SpanStyle {
        FontFace* face;
        std::uint32_t pixel_size;
        float line_height;
        float ascender;
        float descender;
    };
    std::vector<SpanStyle> styles;
    styles.reserve(text.spans.size());
    FontFace* default_face = fonts.find(default_font_id());
    // Characters the span's face lacks come from the fallback face, when that has them.
    FontFace* fallback = fonts.find(fallback_font_id());
    for (const TextSpan& span : text.spans) {
        FontFace* face = fonts.find(span.font.font.value_or(default_font_id()));
        if (face == nullptr) {
            face = default_face;
        }
        // Only the pixel size is rounded, not the line height: size 13 at scale 1.25 gives px
        // 16.25, glyphs of 16 pixels and, at a relative height of 1.2, a line of 19.5. The lower
        // bound keeps the pixel size from reaching 0.
        float px = std::max(1.0f, span.font.size * scale);
        auto pixel_size = static_cast<std::uint32_t>(std::lround(px));
        float lh = span.font.line_height.kind == LineHeight::Kind::relative
                       ? px * span.font.line_height.value
                       : span.font.line_height.value * scale;
        FontMetrics m = face != nullptr ? face->metrics(pixel_size) : FontMetrics{};
        // A style is stored even when no face was found, because glyphs look up their style by
        // span index.
        styles.push_back({face, pixel_size, lh, m.ascender, m.descender});
    }

    const bool wrap = max_width && text.line_break != LineBreak::no_wrap;
    float pen = 0.0f;
    std::size_t line_begin = 0;
    std::size_t last_break = SIZE_MAX;  // index of the first glyph after the last space
    const ShapedGlyph* previous = nullptr;

    auto finish_line = [&](std::size_t end) {
        ShapedLine line{line_begin, end, 0.0f, 0.0f, 0.0f, 0.0f};
        float width = 0.0f;
        for (std::size_t i = line_begin; i < end; ++i) {
            // Spaces do not widen a line themselves, so trailing ones are left out of its width,
            // while inner ones count through the position of the glyph that follows.
            if (!is_space(glyphs[i].codepoint)) {
                width = std::max(width, glyphs[i].x + glyphs[i].advance);
            }
            const SpanStyle& st = styles[glyphs[i].span];
            line.height = std::max(line.height, st.line_height);
            line.ascender = std::max(line.ascender, st.ascender);
            line.descender = std::min(line.descender, st.descender);
        }
        line.width = width;
        lines.push_back(line);
    };

    // Pen, line start and last break carry over from span to span, so a word made of several spans
    // stays together when wrapping.
    for (std::size_t s = 0; s < text.spans.size(); ++s) {
        const SpanStyle& st = styles[s];
        if (st.face == nullptr) {
            continue;
        }
        for (char32_t cp : decode_utf8(text.spans[s].text)) {
            if (cp == U'\n') {
                finish_line(glyphs.size());
                // An empty line still takes the height of its span.
                if (lines.back().begin == lines.back().end) {
                    lines.back().height = st.line_height;
                    lines.back().ascender = st.ascender;
                    lines.back().descender = st.descender;
                }
                line_begin = glyphs.size();
                last_break = SIZE_MAX;
                pen = 0.0f;
                previous = nullptr;
                continue;
            }
            FontFace* face = st.face;
            std::uint32_t index = face->glyph_index(cp);
            // Index 0 means the face lacks the character; if the fallback lacks it too, index 0 of
            // the span's own face is kept.
            if (index == 0 && fallback != nullptr && fallback != face) {
                if (std::uint32_t other = fallback->glyph_index(cp); other != 0) {
                    face = fallback;
                    index = other;
                }
            }
            float kern = 0.0f;
            // Glyph indices mean something only within one face, so a pair from different faces or
            // sizes gets no kerning.
            if (previous != nullptr && previous->face == face &&
                previous->pixel_size == st.pixel_size) {
                kern = face->kerning(previous->glyph, index, st.pixel_size);
            }
            float advance = face->advance(index, st.pixel_size);
            // Kerning moves x and is not part of advance; the pen continues from x + advance, so
            // later glyphs move along with it.
            ShapedGlyph g{face, index, st.pixel_size, cp, pen + kern, advance, s};
            // A small tolerance keeps a text from wrapping inside the width it measured to.
            const bool any_character = text.line_break == LineBreak::any_character;
            const bool after_space = last_break != SIZE_MAX && last_break > line_begin;
            // Spaces never start a new line, they hang past the edge. Requiring a glyph on the
            // current line means even a width of 0 places one glyph per line instead of producing
            // empty lines.
            if (wrap && !is_space(cp) && g.x + advance > *max_width + 0.01f &&
                glyphs.size() > line_begin && (any_character || after_space || break_words)) {
                // With advances of 10 and a width of 45, "aa bbb" overflows at the second b (40 +
                // 10). The split is at index 3, the first b, whose x of 30 is the shift: it moves
                // to 0, the second b to 10, and the finished line is 20 wide.
                std::size_t split = any_character || !after_space ? glyphs.size() : last_break;
                finish_line(split);
                float shift = split < glyphs.size() ? glyphs[split].x : g.x;
                for (std::size_t i = split; i < glyphs.size(); ++i) {
                    glyphs[i].x -= shift;
                }
                line_begin = split;
                last_break = SIZE_MAX;
                g.x -= shift;
                if (split == glyphs.size()) {
                    g.x = 0.0f;
                }
                pen = g.x;
            }
            glyphs.push_back(g);
            pen = g.x + advance;
            // This pointer is read only before the next push_back, which may reallocate the vector
            // and invalidate it.
            previous = &glyphs.back();
            if (is_space(cp)) {
                last_break = glyphs.size();
            }
        }
    }
    if (text.spans.empty()) {
        return info;
    }
    // Text without any characters still gets one line, with the height of the first span, whereas
    // a newline at the very end adds no further line.
    if (line_begin < glyphs.size() || lines.empty()) {
        finish_line(glyphs.size());
        if (lines.back().height == 0.0f) {
            lines.back().height = styles.front().line_height;
            lines.back().ascender = styles.front().ascender;
            lines.back().descender = styles.front().descender;
        }
    }

    float width = 0.0f;
    for (const ShapedLine& line : lines) {
        width = std::max(width, line.width);
    }
    // Lines are justified against the widest line rather than the full width on offer: with lines
    // of 100 and 60 and room for both, the shorter one is offset by 20 when centred and by 40 when
    // right-justified.
    const float box =
        max_width && text.justify != Justify::left ? std::min(*max_width, width) : width;
    float y = 0.0f;
    for (const ShapedLine& line : lines) {
        float offset = 0.0f;
        if (text.justify == Justify::center) {
            offset = std::floor((box - line.width) / 2.0f);
        } else if (text.justify == Justify::right) {
            offset = box - line.width;
        }
        // The glyph box (ascender to descender) sits centred in the line's height.
        float glyph_box = line.ascender - line.descender;
        // A line height of 24 with ascender 15 and descender -5 leaves 4 spare pixels, 2 of them
        // above, so the first baseline is at 17.
        float baseline = std::round(y + (line.height - glyph_box) / 2.0f + line.ascender);
        if (&line == &lines.front()) {
            info.baseline = baseline;
        }
        if (atlas != nullptr) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const ShapedGlyph& g = glyphs[i];
                if (is_space(g.codepoint)) {
                    continue;
                }
                std::optional<AtlasGlyph> ag = atlas->get(*g.face, g.glyph, g.pixel_size);
                // Skipping a glyph that has no image leaves no gap to close, since its advance was
                // already counted while shaping.
                if (!ag || ag->rect.z <= 0.0f || ag->rect.w <= 0.0f) {
                    continue;
                }
                PositionedGlyph pg;
                pg.position = {std::round(offset + g.x) + static_cast<float>(ag->bearing_x),
                               baseline - static_cast<float>(ag->bearing_y)};
                pg.size = {ag->rect.z, ag->rect.w};
                pg.atlas_rect = ag->rect;
                pg.color = text.spans[g.span].color;
                info.glyphs.push_back(pg);
            }
        }
        y += line.height;
    }
    info.size = {std::ceil(width), std::ceil(y)};
    return info;
}

}  // namespace

TextLayoutInfo shape_text(Fonts& fonts, const Text& text, std::optional<float> max_width,
                          float scale, GlyphAtlas* atlas) {
    return shape(fonts, text, max_width, scale, atlas, true);
}

// A width of 0 makes each non-space glyph overflow, so by default a break follows each run of
// spaces and the widest line is the widest word. With no_wrap only newlines split the text. The
// null atlas skips glyph placement.
float min_content_width(Fonts& fonts, const Text& text, float scale) {
    // At no width at all every break the text allows is taken, and only those.
    return shape(fonts, text, 0.0f, scale, nullptr, false).size.x;
}

}  // namespace engine::ui
