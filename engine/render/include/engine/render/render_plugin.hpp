#pragma once
// Drives the renderer from the app: creates it on the primary window (if one is open), draws every
// frame the window camera (the entity with a Camera and a GlobalTransform that carries
// ui::IsDefaultUiCamera, else the first such entity) over the clear colour, then the UI nodes
// over it, and serves screenshot requests. Add it after the window plugin. Before the UI's
// interaction set it feeds the UI pointer from the primary window's cursor and left button.
// Inserts ClearColor, LightClustering, MeshAllocatorSettings and Screenshots unless present.

#include <expected>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/render/image.hpp>

namespace engine::render {

// Resource: what the window shows where nothing is drawn (sRGB with alpha).
struct ClearColor {
    glm::vec4 srgb{0.0F, 0.0F, 0.0F, 1.0F};
};

// Resource: set `requested` to capture the window image of the next frame drawn; the image (or
// why there is none) arrives in `captured`, which the requester takes out.
struct Screenshots {
    bool requested = false;
    std::optional<std::expected<Image, std::string>> captured;
};

class RenderPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::render
