#pragma once
// The glyph atlas: one 8-bit coverage image holding every rasterised glyph, packed in shelves.
// When it is full it is cleared and refilled, which bumps its generation so that texts are
// shaped again; the renderer uploads it when its version changes.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec4.hpp>

namespace engine::ui {

class FontFace;

struct GlyphKey {
    const FontFace* face;
    std::uint32_t glyph;
    std::uint32_t pixel_size;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};
struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const;
};

// A glyph's place in the atlas and its bitmap offset from the pen (y up from the baseline).
struct AtlasGlyph {
    glm::vec4 rect{0.0f};  // x, y, w, h in atlas pixels
    int bearing_x = 0;
    int bearing_y = 0;
};

class GlyphAtlas {
  public:
    explicit GlyphAtlas(int size = 1024);

    // The glyph, rasterised and packed on first use; none when it cannot be rasterised.
    std::optional<AtlasGlyph> get(FontFace& face, std::uint32_t glyph, std::uint32_t pixel_size);

    int size() const { return size_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Changes whenever pixels change.
    std::uint64_t version() const { return version_; }
    // Changes when the atlas was cleared; glyph rectangles of older generations are stale.
    std::uint64_t generation() const { return generation_; }

  private:
    void clear();
    std::optional<glm::vec4> pack(int w, int h);

    int size_;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs_;
    int shelf_x_ = 0;
    int shelf_y_ = 0;
    int shelf_h_ = 0;
    std::uint64_t version_ = 1;
    std::uint64_t generation_ = 1;
};

}  // namespace engine::ui
