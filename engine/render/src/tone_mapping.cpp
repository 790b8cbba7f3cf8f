/*
 * Builds, links and keeps the tone mapping programs. A variant is packed into an integer key; a
 * known key returns its program at once, and a new one has its source put together from defines
 * and linked. The plain program is linked first, in create, because variants that fail to link
 * share it. The object owns the GL names, so a context must be current when it is destroyed.
 */
#include "tone_mapping.hpp"

#include <utility>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "gl_program.hpp"
#include "shaders.hpp"

namespace engine::render {

namespace {

// The curve has the low four bits and must stay below 16; the flags take bits 4 to 7 and the
// powered sections bits 8 to 10. Curve 2 with grading and sections 6 gives 2 + 16 + 1536 = 1554. A
// new field needs bits of its own, or two variants would share a program.
std::uint32_t key(const ToneMapVariant& v) {
    return static_cast<std::uint32_t>(v.curve) | (v.grading ? 1U << 4 : 0U) |
           (v.turns_hue ? 1U << 5 : 0U) | (v.glow ? 1U << 6 : 0U) |
           (v.keeps_uncovered ? 1U << 7 : 0U) |
           (static_cast<std::uint32_t>(v.powered_sections & 7U) << 8);
}

std::expected<std::uint32_t, std::string> link(const ToneMapVariant& variant) {
    return link_program(shaders::fullscreen_vertex, tone_map_fragment(variant));
}

}  // namespace

std::string tone_map_fragment(const ToneMapVariant& v) {
    // GLSL wants the version line before anything else, so the defines follow it and the shared
    // shader text comes last.
    std::string source =
        fmt::format("#version 430 core\n#define TONEMAP_CURVE {}\n", static_cast<int>(v.curve));
    if (v.grading) {
        source += "#define TONEMAP_GRADING\n";
        if (v.turns_hue) {
            source += "#define TONEMAP_HUE\n";
        }
        for (int i = 0; i < 3; ++i) {
            source += fmt::format("#define TONEMAP_SECTION_{}_POWERED {}\n", i,
                                  (v.powered_sections >> i & 1U) != 0 ? "true" : "false");
        }
    }
    if (v.glow) {
        source += "#define TONEMAP_GLOW\n";
    }
    if (v.keeps_uncovered) {
        source += "#define TONEMAP_KEEPS_UNCOVERED\n";
    }
    source += shaders::tonemap_fragment;
    return source;
}

std::expected<ToneMapPrograms, std::string> ToneMapPrograms::create() {
    auto plain = link({});
    if (!plain) {
        return std::unexpected(plain.error());
    }
    ToneMapPrograms programs;
    programs.plain_ = *plain;
    // Stored under its own key too, so that asking for the plain variant does not link it again.
    programs.linked_.emplace(key({}), *plain);
    return programs;
}

// The source is left with no names, so its destructor deletes nothing that now belongs here.
ToneMapPrograms::ToneMapPrograms(ToneMapPrograms&& other) noexcept
    : plain_(std::exchange(other.plain_, 0)), linked_(std::exchange(other.linked_, {})) {}

// The programs held here before pass to other, whose destructor deletes them.
ToneMapPrograms& ToneMapPrograms::operator=(ToneMapPrograms&& other) noexcept {
    std::swap(plain_, other.plain_);
    std::swap(linked_, other.linked_);
    return *this;
}

ToneMapPrograms::~ToneMapPrograms() {
    for (const auto& [variant, name] : linked_) {
        // Failed variants also map to plain_, which may thus occur several times; it is skipped
        // here and deleted once below.
        if (name != plain_) {
            glDeleteProgram(name);
        }
    }
    if (plain_ != 0) {
        glDeleteProgram(plain_);
    }
}

std::uint32_t ToneMapPrograms::program(const ToneMapVariant& variant, std::string* error) {
    const std::uint32_t k = key(variant);
    if (const auto found = linked_.find(k); found != linked_.end()) {
        return found->second;
    }
    auto made = link(variant);
    if (!made && error != nullptr) {
        *error = made.error();
    }
    // A failed variant is not tried again: it falls back to the plain one.
    const std::uint32_t name = made ? *made : plain_;
    linked_.emplace(k, name);
    return name;
}

}  // namespace engine::render
