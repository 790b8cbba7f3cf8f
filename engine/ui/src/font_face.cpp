/*
 * Wraps one FreeType face and answers glyph lookups, advances, kerning, line metrics and bitmaps
 * for it. The size is passed with each call, and set_size switches the shared face_ to it before
 * FreeType works at that size, so calls on one object must not overlap. Glyph indices, advances
 * and kerning are kept in maps after their first use, while metrics and bitmaps are worked out on
 * every call.
 */
#include "font_face.hpp"

#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace engine::ui {
namespace {

// Puts size in the high 32 bits and glyph in the low 32, so two different pairs never share a key:
// glyph 5 at size 16 gives 0x1000000005.
std::uint64_t key(std::uint32_t glyph, std::uint32_t size) {
    return (std::uint64_t{size} << 32) | glyph;
}

}  // namespace

// Takes over the face. Moving the vector keeps its heap buffer, so the address FreeType reads from
// stays valid.
FontFace::FontFace(FT_Face face, std::vector<std::uint8_t> bytes)
    : bytes_(std::move(bytes)), face_(face) {
    FT_ULong length = 0;
    // A call with no buffer and zero length only reports the table's size; the second call fills
    // the buffer. GPOS is skipped when kerning() will use the kern table.
    if (!FT_HAS_KERNING(face_) && FT_Load_Sfnt_Table(face_, TTAG_GPOS, 0, nullptr, &length) == 0 &&
        length > 0) {
        std::vector<std::uint8_t> gpos(length);
        if (FT_Load_Sfnt_Table(face_, TTAG_GPOS, 0, gpos.data(), &length) == 0) {
            gpos_kerning_ = PairKerning::parse(gpos);
        }
    }
}

FontFace::~FontFace() {
    // Runs before bytes_ is destroyed, so FreeType still has its data while closing the face.
    FT_Done_Face(face_);
}

bool FontFace::set_size(std::uint32_t pixel_size) {
    if (pixel_size == current_size_) {
        return true;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, pixel_size) != 0) {
        return false;
    }
    current_size_ = pixel_size;
    return true;
}

std::uint32_t FontFace::glyph_index(char32_t codepoint) {
    auto it = glyph_indices_.find(codepoint);
    if (it != glyph_indices_.end()) {
        return it->second;
    }
    std::uint32_t index = FT_Get_Char_Index(face_, codepoint);
    glyph_indices_.emplace(codepoint, index);
    return index;
}

float FontFace::advance(std::uint32_t glyph, std::uint32_t pixel_size) {
    auto k = key(glyph, pixel_size);
    auto it = advances_.find(k);
    if (it != advances_.end()) {
        return it->second;
    }
    // A failed load is cached as 0 as well and not tried again. linearHoriAdvance is 16.16 fixed
    // point: 655360 means 10 pixels.
    float value = 0.0f;
    if (set_size(pixel_size) &&
        FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        value = static_cast<float>(face_->glyph->linearHoriAdvance) / 65536.0f;
    }
    advances_.emplace(k, value);
    return value;
}

float FontFace::kerning(std::uint32_t left, std::uint32_t right, std::uint32_t pixel_size) {
    if (!FT_HAS_KERNING(face_)) {
        // The GPOS lookup takes 16-bit glyph ids; the casts below would turn a larger id into
        // another glyph.
        if (gpos_kerning_.empty() || left > 0xFFFF || right > 0xFFFF || face_->units_per_EM == 0) {
            return 0.0f;
        }
        // GPOS values are in font units, the same at every size.
        const std::uint32_t pair = left << 16 | right;
        auto it = gpos_units_.find(pair);
        if (it == gpos_units_.end()) {
            int units = gpos_kerning_.adjustment(static_cast<std::uint16_t>(left),
                                                 static_cast<std::uint16_t>(right));
            it = gpos_units_.emplace(pair, units).first;
        }
        // With 1000 units per em, -50 units at 20 pixels give -1 pixel.
        return static_cast<float>(it->second) * static_cast<float>(pixel_size) /
               static_cast<float>(face_->units_per_EM);
    }
    std::uint64_t k = (std::uint64_t{pixel_size} << 40) ^ (std::uint64_t{left} << 20) ^ right;
    auto it = kerning_.find(k);
    if (it != kerning_.end()) {
        return it->second;
    }
    FT_Vector delta{0, 0};
    float value = 0.0f;
    if (set_size(pixel_size) &&
        FT_Get_Kerning(face_, left, right, FT_KERNING_DEFAULT, &delta) == 0) {
        // FreeType returns 26.6 fixed point, so 64 is one pixel.
        value = static_cast<float>(delta.x) / 64.0f;
    }
    kerning_.emplace(k, value);
    return value;
}

FontMetrics FontFace::metrics(std::uint32_t pixel_size) {
    if (!set_size(pixel_size)) {
        return {};
    }
    const FT_Size_Metrics& m = face_->size->metrics;
    float ascender = static_cast<float>(m.ascender) / 64.0f;
    float descender = static_cast<float>(m.descender) / 64.0f;
    // The descender is negative below the baseline, so the third value is the line gap: height 22,
    // ascender 15 and descender -4 leave 3.
    return {ascender, descender, static_cast<float>(m.height) / 64.0f - ascender + descender};
}

std::optional<GlyphBitmap> FontFace::rasterize(std::uint32_t glyph, std::uint32_t pixel_size) {
    if (!set_size(pixel_size) ||
        FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
        return std::nullopt;
    }
    // The slot belongs to the face and the next FT_Load_Glyph overwrites it, so the coverage is
    // copied out.
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return std::nullopt;
    }
    GlyphBitmap out;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.bearing_x = slot->bitmap_left;
    out.bearing_y = slot->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Rows lie pitch bytes apart, which can differ from the width; the copy is tightly packed.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + out.width,
                  out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

}  // namespace engine::ui
