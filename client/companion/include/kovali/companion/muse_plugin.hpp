#pragma once
// The companion's widget and portrait as an engine plugin: `muse::add_custom_faces` then
// `muse::prepare_faces` in PreUpdate after the world's receive set, `muse::render` in Update in
// MuseRenderSet (which the app places between the avatars' preparation and their animation) and
// `muse::expressions` in PostUpdate before transform propagation. `muse::setup` stands in the
// app's start-up chain, after the talk panel's set-up.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali {

// The widget's per-frame drawing from the companion's state.
struct MuseRenderSet {};

class MusePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
