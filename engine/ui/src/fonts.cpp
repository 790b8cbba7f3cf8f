/*
 * Owns the FreeType library and the loaded faces, keyed by 16-byte ids parsed from UUID text. The
 * library starts on the first insert, which copies the font bytes, opens a face on the copy and
 * stores both in a FontFace. Faces must be closed before their library, and the destructor and
 * move assignment keep that order. insert_embedded_fonts fills a Fonts with the three built-in
 * faces under fixed ids.
 */
#include <engine/ui/font.hpp>

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include <engine/ui/embedded_fonts.hpp>

#include "font_face.hpp"

namespace engine::ui {

// Holds the FreeType handle, null until the first successful insert starts the library.
struct Fonts::Library {
    FT_Library ft = nullptr;
    ~Library() {
        if (ft != nullptr) {
            FT_Done_FreeType(ft);
        }
    }
};

namespace {

// Returns 0 to 15, or -1 for a character that is not a hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Falls back to a default-constructed FontId when the text does not parse.
FontId fixed_id(std::string_view text) {
    auto id = FontId::parse(text);
    return id ? *id : FontId{};
}

}  // namespace

// Accepts exactly 36 characters, with dashes at the four listed positions and hex digits of either
// case elsewhere. Errors quote the whole text.
std::expected<FontId, std::string> FontId::parse(std::string_view uuid) {
    static constexpr std::size_t dashes[] = {8, 13, 18, 23};
    if (uuid.size() != 36) {
        return std::unexpected(fmt::format("malformed uuid \"{}\"", uuid));
    }
    FontId id;
    std::size_t out = 0;
    for (std::size_t i = 0; i < uuid.size();) {
        if (std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes)) {
            if (uuid[i] != '-') {
                return std::unexpected(fmt::format("malformed uuid \"{}\"", uuid));
            }
            ++i;
            continue;
        }
        // The groups between dashes have even lengths, so a pair never straddles a dash and i + 1
        // stays inside the text. "97" gives 9 * 16 + 7 = 151.
        int hi = hex_value(uuid[i]);
        int lo = hex_value(uuid[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::unexpected(fmt::format("malformed uuid \"{}\"", uuid));
        }
        id.bytes[out++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return id;
}

FontId default_font_id() {
    static const FontId id = fixed_id("97128bb1-2588-480b-bdc6-87b4adbec477");
    return id;
}

FontId bold_font_id() {
    static const FontId id = fixed_id("8d3c5e1a-6f2b-4b7c-9e0d-1a2b3c4d5e6f");
    return id;
}

FontId fallback_font_id() {
    static const FontId id = fixed_id("3f6a2d91-7c4e-4b18-a5d0-9e2c71b4f803");
    return id;
}

std::size_t FontIdHash::operator()(const FontId& id) const {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    // Multiplying one half first keeps ids with two equal halves from all cancelling to zero in
    // the xor.
    return std::hash<std::uint64_t>{}(a ^ (b * 0x9e3779b97f4a7c15ULL));
}

Fonts::Fonts() : library_(std::make_unique<Library>()) {}
Fonts::~Fonts() {
    faces_.clear();  // faces go before the library that made them
}
Fonts::Fonts(Fonts&&) noexcept = default;
Fonts& Fonts::operator=(Fonts&& other) noexcept {
    // The old faces must be closed before the next line destroys the library that made them.
    faces_.clear();
    library_ = std::move(other.library_);
    faces_ = std::move(other.faces_);
    generation_ = other.generation_ + 1;
    return *this;
}

std::expected<void, std::string> Fonts::insert(FontId id, std::span<const std::uint8_t> ttf) {
    if (library_->ft == nullptr && FT_Init_FreeType(&library_->ft) != 0) {
        // Back to null, so that a later insert tries again and ~Library has nothing to free.
        library_->ft = nullptr;
        return std::unexpected(std::string("FreeType could not be initialised"));
    }
    std::vector<std::uint8_t> bytes(ttf.begin(), ttf.end());
    FT_Face face = nullptr;
    FT_Error error = FT_New_Memory_Face(library_->ft, bytes.data(),
                                        static_cast<FT_Long>(bytes.size()), 0, &face);
    if (error != 0) {
        return std::unexpected(fmt::format("not a font FreeType can read (error {})", error));
    }
    // An id already present gets the new face and its old FontFace is destroyed, which ends
    // pointers that find() gave out for it.
    faces_[id] = std::make_unique<FontFace>(face, std::move(bytes));
    ++generation_;
    return {};
}

bool Fonts::contains(FontId id) const {
    return faces_.contains(id);
}

// The pointer is borrowed from faces_; null means the id is not loaded.
FontFace* Fonts::find(FontId id) {
    auto it = faces_.find(id);
    return it != faces_.end() ? it->second.get() : nullptr;
}

// Stops at the first failure; fonts inserted before it stay.
std::expected<void, std::string> insert_embedded_fonts(Fonts& fonts) {
    if (auto r = fonts.insert(default_font_id(), chakra_petch_medium_ttf()); !r) {
        return r;
    }
    if (auto r = fonts.insert(bold_font_id(), chakra_petch_bold_ttf()); !r) {
        return r;
    }
    return fonts.insert(fallback_font_id(), fallback_ttf());
}

}  // namespace engine::ui
