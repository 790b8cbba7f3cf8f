/*
 * Packs rasterized glyphs into one square single-channel image held in memory and remembers where
 * each one went. get() serves known glyphs from a map; others are rasterized, placed on horizontal
 * shelves and copied in. When there is no room the whole atlas is emptied and filled anew, so
 * earlier placements lose their meaning.
 */
#include <engine/ui/glyph_atlas.hpp>

#include <algorithm>

#include "font_face.hpp"

namespace engine::ui {

namespace {
constexpr int padding = 1;  // keeps bilinear samples of neighbours apart
}

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const {
    std::size_t h = std::hash<const void*>{}(k.face);
    h ^= (std::size_t{k.glyph} * 0x9e3779b97f4a7c15ULL) + (std::size_t{k.pixel_size} << 7);
    return h;
}

GlyphAtlas::GlyphAtlas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size, 0) {}

// Raises generation_ because placements are lost and version_ because the pixels changed.
void GlyphAtlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    glyphs_.clear();
    shelf_x_ = shelf_y_ = shelf_h_ = 0;
    ++generation_;
    ++version_;
}

std::optional<glm::vec4> GlyphAtlas::pack(int w, int h) {
    // A glyph that would not fit even an empty atlas is refused before the shelves are touched.
    if (w + padding > size_ || h + padding > size_) {
        return std::nullopt;
    }
    // In a 256-pixel atlas with shelf_x_ at 250, width 10 needs 261, so a new shelf starts below
    // the tallest glyph of this one.
    if (shelf_x_ + w + padding > size_) {
        shelf_y_ += shelf_h_;
        shelf_x_ = 0;
        shelf_h_ = 0;
    }
    if (shelf_y_ + h + padding > size_) {
        return std::nullopt;
    }
    glm::vec4 rect(static_cast<float>(shelf_x_), static_cast<float>(shelf_y_),
                   static_cast<float>(w), static_cast<float>(h));
    shelf_x_ += w + padding;
    shelf_h_ = std::max(shelf_h_, h + padding);
    return rect;
}

std::optional<AtlasGlyph> GlyphAtlas::get(FontFace& face, std::uint32_t glyph,
                                          std::uint32_t pixel_size) {
    GlyphKey key{&face, glyph, pixel_size};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        return it->second;
    }
    std::optional<GlyphBitmap> bitmap = face.rasterize(glyph, pixel_size);
    // Failures are not remembered, so the next request rasterizes again.
    if (!bitmap) {
        return std::nullopt;
    }
    std::optional<glm::vec4> rect = pack(bitmap->width, bitmap->height);
    if (!rect) {
        // Rectangles returned before this point no longer describe the pixels.
        clear();
        rect = pack(bitmap->width, bitmap->height);
        if (!rect) {
            return std::nullopt;
        }
    }
    const int x0 = static_cast<int>(rect->x);
    const int y0 = static_cast<int>(rect->y);
    for (int y = 0; y < bitmap->height; ++y) {
        std::copy_n(bitmap->coverage.begin() + static_cast<std::ptrdiff_t>(y) * bitmap->width,
                    bitmap->width,
                    pixels_.begin() + static_cast<std::ptrdiff_t>(y0 + y) * size_ + x0);
    }
    ++version_;
    AtlasGlyph out{*rect, bitmap->bearing_x, bitmap->bearing_y};
    glyphs_.emplace(key, out);
    return out;
}

}  // namespace engine::ui
