#pragma once
// Fonts: TrueType faces held by the Fonts resource under a FontId. Faces are parsed by FreeType
// from memory; the default id is used by every text that names no font.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::ui {

// A 128-bit identifier (a uuid).
struct FontId {
    std::array<std::uint8_t, 16> bytes{};
    // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; none on a malformed text.
    static std::expected<FontId, std::string> parse(std::string_view uuid);
    friend bool operator==(const FontId&, const FontId&) = default;
};

// The default font (Chakra Petch Medium unless replaced).
FontId default_font_id();
// The bold face of Chakra Petch, inserted next to the default.
FontId bold_font_id();
// The face that draws the characters a text's own face lacks (symbols such as "⌫" and "↵").
FontId fallback_font_id();

struct FontIdHash {
    std::size_t operator()(const FontId& id) const;
};

class FontFace;

// Per-size metrics of a face, in physical pixels.
struct FontMetrics {
    float ascender = 0.0f;
    float descender = 0.0f;  // negative below the baseline
    float line_gap = 0.0f;
};

class Fonts {
  public:
    Fonts();
    ~Fonts();
    Fonts(Fonts&&) noexcept;
    Fonts& operator=(Fonts&&) noexcept;

    // Parses the face (copying the bytes) and stores it under `id`, replacing an earlier one.
    std::expected<void, std::string> insert(FontId id, std::span<const std::uint8_t> ttf);
    bool contains(FontId id) const;
    // The face of `id`, or null.
    FontFace* find(FontId id);
    // Bumps when a face is inserted or replaced, so measured texts are shaped again.
    std::uint64_t generation() const { return generation_; }

  private:
    struct Library;
    std::unique_ptr<Library> library_;
    std::unordered_map<FontId, std::unique_ptr<FontFace>, FontIdHash> faces_;
    std::uint64_t generation_ = 0;
};

// Inserts the two embedded Chakra Petch faces under the default and the bold id, and the
// embedded fallback face under the fallback id.
std::expected<void, std::string> insert_embedded_fonts(Fonts& fonts);

}  // namespace engine::ui
