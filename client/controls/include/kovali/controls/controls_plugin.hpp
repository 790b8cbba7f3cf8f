#pragma once
// The player's controls as an engine plugin: each frame the keys and the mouse move the player
// (controls), the pointer is caught or freed for mouse look (mouse_look_pointer) and the camera
// follows (camera), in that order. Inserts the camera's `Orbit` and `CameraRig`.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali {

// The Update set of the controls' chain.
struct ControlsSet {};

class ControlsPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
