#pragma once
// One FreeType face with per-size glyph advances cached; details of Fonts and the shaper.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <engine/ui/font.hpp>
#include <engine/ui/pair_kerning.hpp>

namespace engine::ui {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int bearing_x = 0;
    int bearing_y = 0;
    std::vector<std::uint8_t> coverage;  // width * height
};

class FontFace {
  public:
    FontFace(FT_Face face, std::vector<std::uint8_t> bytes);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    std::uint32_t glyph_index(char32_t codepoint);
    // Horizontal advance in pixels at a pixel size.
    float advance(std::uint32_t glyph, std::uint32_t pixel_size);
    // Kerning between two glyphs in pixels: from the face's kern table, else from the pair
    // adjustments of its GPOS table; 0 without either.
    float kerning(std::uint32_t left, std::uint32_t right, std::uint32_t pixel_size);
    FontMetrics metrics(std::uint32_t pixel_size);
    std::optional<GlyphBitmap> rasterize(std::uint32_t glyph, std::uint32_t pixel_size);

  private:
    bool set_size(std::uint32_t pixel_size);

    std::vector<std::uint8_t> bytes_;  // FreeType reads the face from here
    FT_Face face_;
    PairKerning gpos_kerning_;
    std::uint32_t current_size_ = 0;
    std::unordered_map<char32_t, std::uint32_t> glyph_indices_;
    std::unordered_map<std::uint64_t, float> advances_;
    std::unordered_map<std::uint64_t, float> kerning_;
    std::unordered_map<std::uint32_t, int> gpos_units_;
};

}  // namespace engine::ui
