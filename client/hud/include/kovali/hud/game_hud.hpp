#pragma once
// The main screen overlay: the minimap frame, the place card, the objective tracker, the PHONE
// and HELP buttons, the phone, the keys-and-help page, the prompt chips, the speedometer, the
// mission result card, the reticle and the fade.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ui/font.hpp>

namespace kovali::game_hud {

// Start-up system: the HUD's Chakra Petch faces, Medium as every text's default and Bold under
// its own id.
void fonts(engine::ecs::ResMut<engine::ui::Fonts> fonts);

// The systems GameHudPlugin adds, in every schedule it adds to; the app orders the set.
struct GameHudSet {};

// Inserts HudState unless present; adds `fonts`, `setup` and `help_setup` to Startup and the
// HUD's chain to Update.
class GameHudPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali::game_hud
