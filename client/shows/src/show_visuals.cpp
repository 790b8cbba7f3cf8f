/*
 * Registers the stage's resources, its startup systems and its per-frame chain with the app. In
 * each update the replica and clock are synced first, so drawing, effects and debris work from the
 * state of that same frame.
 */
#include "kovali/shows/show_visuals.hpp"

#include "kovali/shows/show_hud.hpp"

namespace kovali {

void ShowVisualsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    namespace sv = show_visuals;
    app.init_resource<ShowStage>();
    app.init_resource<StageRules>();
    // No order is declared between the two startup systems, so neither may rely on what the other
    // inserts.
    app.add_systems(engine::app::Startup, ecs::system<&sv::setup>().in_set<ShowVisualsSet>());
    app.add_systems(engine::app::Startup,
                    ecs::system<&sv::setup_sounds>().in_set<ShowVisualsSet>());
    // Each link sees what the one before it spawned: commands apply between them.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&sv::sync_stage>(), ecs::system<&sv::draw_stage>(),
                               ecs::system<&sv::spawn_fx>(), ecs::system<&sv::update_debris>())
                        .in_set<ShowVisualsSet>());
    app.add_plugins(ShowHudPlugin{});
}

}  // namespace kovali
