#pragma once
// The companion's widget and portrait as an engine plugin: `muse::setup` at start-up after the
// talk panel's, `muse::add_custom_faces` then `muse::prepare_faces` in PreUpdate after the
// world's receive set and `muse::expressions` in PostUpdate before transform propagation.
// `muse::render` stands in the client's main update chain, after avatar preparation.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>

namespace kovali {

class MusePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
