#include "kovali/hud/game_hud.hpp"

#include <engine/ecs/schedule.hpp>
#include <engine/ui/embedded_fonts.hpp>

#include "kovali/hud/hud_help.hpp"
#include "kovali/hud/hud_keys.hpp"
#include "kovali/hud/hud_layout.hpp"
#include "kovali/hud/hud_minimap.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_prompts.hpp"
#include "kovali/hud/hud_readouts.hpp"
#include "kovali/hud/hud_reticle.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/hud/panel_clearance.hpp"
#include "kovali/hud/status_line_place.hpp"

namespace kovali::game_hud {

namespace ecs = engine::ecs;
namespace ui = engine::ui;

void fonts(ecs::ResMut<ui::Fonts> fonts) {
    // The faces are compiled in and valid; a refusal would only show as missing glyphs.
    (void)fonts->insert(ui::default_font_id(), ui::chakra_petch_medium_ttf());
    (void)fonts->insert(ui::bold_font_id(), ui::chakra_petch_bold_ttf());
}

void GameHudPlugin::build(engine::app::App& app) {
    app.init_resource<HudState>();
    app.add_systems(engine::app::Startup, ecs::group(ecs::system<&fonts>(), ecs::system<&setup>(),
                                                     ecs::system<&help_setup>())
                                              .in_set<GameHudSet>());
    app.add_systems(engine::app::Update, ecs::system<&breathe>().in_set<GameHudSet>());
    app.add_systems(engine::app::Update, ecs::system<&place_status_line>().in_set<GameHudSet>());
    app.add_systems(engine::app::Update, ecs::group(ecs::system<&panel_clearance::standings>(),
                                                    ecs::system<&panel_clearance::invitation>(),
                                                    ecs::system<&panel_clearance::companion>(),
                                                    ecs::system<&panel_clearance::bottom_left>())
                                             .in_set<GameHudSet>());
    // One chain, in frame order: the prompts read the reticle's grapple flag of this frame, and
    // `visibility` stays last so it sees every flag of the frame.
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&keys>(), ecs::system<&minimap>(), ecs::system<&readouts>(),
                   ecs::system<&reticle>(), ecs::system<&prompts>(), ecs::system<&phone>(),
                   ecs::system<&visibility>())
            .in_set<GameHudSet>());
}

}  // namespace kovali::game_hud
