// The HUD's cost per idle frame against the 16.7 ms of a 60 Hz frame: the HUD chain with its
// show/hide controls, and the panel rule, over the whole node tree with nothing changing. An
// idle frame must rewrite no text.
#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "../support/ui_frames.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/game_hud.hpp"
#include "kovali/hud/hud_panels.hpp"
#include "kovali/hud/hud_visibility.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;

// The HUD as the game adds it, without a window: what the engine's plugins would insert.
void BM_HudIdleFrame(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(engine::ui::Fonts{});
    app.insert_resource(engine::ui::UiImages{});
    app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
    app.insert_resource(engine::time::RealTime{});
    kovali::WorldState world;
    world.world_ready = true;
    app.insert_resource(std::move(world));
    app.insert_resource(kovali::Navigation{});
    app.init_resource<kovali::PanelFocus>();
    engine::window::Window window;
    window.focused = true;
    app.world().spawn(std::move(window));
    app.add_plugins(kovali::hud_visibility::HudVisibilityPlugin{},
                    kovali::game_hud::GameHudPlugin{});
    app.add_systems(engine::app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
    ui_frames::start(state, app);
    for (ecs::Entity button : ecs::Query<ecs::Entity, ecs::With<engine::ui::Button>>(app.world()))
        app.world().insert(button, engine::ui::Interaction::none);
    (void)app.update();
    if (ui_frames::measure(state, app) != 0)
        state.SkipWithError("an idle frame rewrote a text");
    state.counters["nodes"] = static_cast<double>(
        ecs::Query<ecs::Entity, ecs::With<engine::ui::Node>>(app.world()).count());
}
BENCHMARK(BM_HudIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_ExclusivePanelsIdle(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
    app.init_resource<kovali::PanelFocus>();
    app.insert_resource(kovali::Navigation{});
    app.insert_resource(kovali::GamesUi{});
    app.insert_resource(kovali::HomesUi{});
    app.insert_resource(kovali::RadioUiState{true});
    app.add_systems(engine::app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
    for (auto _ : state)
        if (!app.update())
            state.SkipWithError("frame failed");
}
BENCHMARK(BM_ExclusivePanelsIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
