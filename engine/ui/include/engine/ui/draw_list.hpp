#pragma once
// The draw list: every visible node turned into quads in draw order (shadows, then the box with
// its fill and border, then its image or its glyphs). Headless; a renderer draws it as is.
// Gradients are drawn from their first and last stop (the list's first gradient only).

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <engine/ecs/world.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/val.hpp>

namespace engine::ui {

// A solid colour or a two-stop linear gradient along `direction` (unit vector on screen, y
// down); `start` and `end` are where the stops sit along the gradient line, in 0..1.
struct Paint {
    Color from;
    Color to;
    glm::vec2 direction{0.0f, 1.0f};
    float start = 0.0f;
    float end = 1.0f;

    static Paint solid(Color c) { return {c, c}; }
    bool visible() const { return from.a > 0.0f || to.a > 0.0f; }
};

struct AtlasTexture {};
using QuadTexture = std::variant<std::monostate, AtlasTexture, UiImageId, RenderTargetImage>;

struct UiQuad {
    enum class Kind : unsigned char { box, shadow, glyph, image };
    Kind kind = Kind::box;
    glm::vec2 position{0.0f};  // top-left before rotation, physical pixels
    glm::vec2 size{0.0f};
    glm::vec2 pivot{0.0f};   // rotation centre (the node's centre)
    float rotation = 0.0f;   // radians, clockwise
    glm::vec4 radius{0.0f};  // top-left, top-right, bottom-right, bottom-left
    Edges border;
    Paint fill;
    Paint border_paint;
    float blur = 0.0f;                     // shadows
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1 (texture pixels for the atlas)
    QuadTexture texture;
    std::optional<glm::vec4> clip;  // min x, min y, max x, max y
};

struct UiDrawList {
    std::vector<UiQuad> quads;
};

UiDrawList build_draw_list(const ecs::World& world);

}  // namespace engine::ui
