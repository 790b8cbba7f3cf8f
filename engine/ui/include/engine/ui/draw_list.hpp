#pragma once
// The draw list: every visible node turned into quads in draw order (shadows, then the box with
// its fill and border, then its image or its glyphs, text shadows under them). Headless; a
// renderer draws it as is. A gradient of n stops (the list's first gradient) is drawn as n - 1
// quads of the node's box, each painting only its piece of the gradient line. A node turns
// with the rotations of its ancestors, about their centres, and then with its own.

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
// down); `start` and `end` are where the stops sit along the gradient line, in 0..1. Before
// `start` and after `end` the end colours continue, unless the paint is one piece of a longer
// gradient: then it paints nothing there (open_before / open_after false).
struct Paint {
    Color from;
    Color to;
    glm::vec2 direction{0.0f, 1.0f};
    float start = 0.0f;
    float end = 1.0f;
    bool open_before = true;
    bool open_after = true;

    static Paint solid(Color c) { return {c, c}; }
    bool visible() const { return from.a > 0.0f || to.a > 0.0f; }
};

struct AtlasTexture {};
using QuadTexture = std::variant<std::monostate, AtlasTexture, UiImageId, RenderTargetImage>;

// The turn of a quad: an angle (radians, clockwise) about a pivot, after the turns of the
// ancestors; the renderer applies `turns` in order, outermost first.
struct Turn {
    glm::vec2 pivot{0.0f};
    float radians = 0.0f;
};

struct UiQuad {
    enum class Kind : unsigned char { box, shadow, glyph, image };
    Kind kind = Kind::box;
    glm::vec2 position{0.0f};  // top-left before rotation, physical pixels
    glm::vec2 size{0.0f};
    glm::vec2 pivot{0.0f};        // rotation centre (the node's centre)
    float rotation = 0.0f;        // radians, clockwise
    std::vector<Turn> inherited;  // turns of rotated ancestors, outermost first
    glm::vec4 radius{0.0f};       // top-left, top-right, bottom-right, bottom-left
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

// The turns of a node: those of its rotated ancestors, outermost first, then its own.
std::vector<Turn> turns_of(const ecs::World& world, ecs::Entity node);
// Where a point on screen lies in the laid-out, unturned boxes (the inverse of the turns).
glm::vec2 unturn(const std::vector<Turn>& turns, glm::vec2 point);
// A point of the laid-out boxes moved by the turns, as drawn.
glm::vec2 turn(const std::vector<Turn>& turns, glm::vec2 point);

}  // namespace engine::ui
