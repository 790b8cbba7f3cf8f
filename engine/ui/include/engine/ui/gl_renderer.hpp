#pragma once
// Draws a UiDrawList with OpenGL 4.3 core (through libepoxy) on the current context: one
// shader that evaluates rounded boxes, borders, gradients and soft shadows per pixel, samples
// the glyph atlas for text and image textures for images. Quads are batched until the image
// texture changes. Textures of UiImages pictures are uploaded again when their version changes.
//
// This is the UI's own pass, kept apart from the headless engine_ui library so that it can be
// replaced by the engine renderer's UI pass.

#include <expected>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include <engine/ecs/world.hpp>
#include <engine/ui/draw_list.hpp>
#include <engine/ui/glyph_atlas.hpp>
#include <engine/ui/image.hpp>

namespace engine::ui {

class UiGlRenderer {
  public:
    // Needs a current OpenGL 4.3 core context; fails when shaders do not build.
    static std::expected<UiGlRenderer, std::string> create();
    ~UiGlRenderer();
    UiGlRenderer(UiGlRenderer&&) noexcept;
    UiGlRenderer& operator=(UiGlRenderer&&) noexcept;

    // Draws over whatever the bound framebuffer holds; `viewport` is its size in pixels.
    void draw(const UiDrawList& list, glm::vec2 viewport, const GlyphAtlas* atlas,
              const UiImages* images);
    // Builds the world's draw list and draws it with its atlas and images in the UiViewport.
    void draw_world(const ecs::World& world);

  private:
    struct State;
    explicit UiGlRenderer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace engine::ui
