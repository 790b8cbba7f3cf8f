#pragma once
// The flexbox layout of every node tree. Roots are nodes without a parent node; they are laid
// out in the viewport. Text and image nodes measure their content. Writes ComputedNode (and
// TextLayoutInfo for texts) of every node; display none nodes get an empty, invisible box.

#include <glm/vec2.hpp>

#include <engine/ecs/world.hpp>

namespace engine::ui {

// The window's drawable size in physical pixels.
struct UiViewport {
    glm::vec2 size{1280.0f, 800.0f};
};

// Multiplies every logical pixel length (styles, font sizes).
struct UiScale {
    float value = 1.0f;
};

// Lays out every tree with the resources found in the world (UiViewport, UiScale, Fonts and a
// GlyphAtlas, UiImages; defaults where absent).
void layout_ui(ecs::World& world);

}  // namespace engine::ui
