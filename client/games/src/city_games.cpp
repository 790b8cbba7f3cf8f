#include "kovali/games/city_games.hpp"

#include <engine/ecs/schedule.hpp>
#include <engine/input/input_events.hpp>

#include "kovali/games/arcade_controls.hpp"
#include "kovali/games/arcade_screens.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

void CityGamesPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    if (!app.world().contains_resource<GamesUi>())
        app.insert_resource(GamesUi{});
    if (!app.world().contains_resource<ArcadeState>())
        app.insert_resource(ArcadeState{});
    app.add_message<world::MirrorEvent>();
    app.add_message<engine::input::KeyboardInput>();
    // Known here too, so that the intake also orders in an app without the world's receiver.
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    app.add_systems(engine::app::PreUpdate,
                    ecs::system<&arcade::intake>().after<WorldReceiveSet>());
    app.add_systems(engine::app::Startup, ecs::system<&arcade::setup>().in_set<CityGamesSet>());
    // The input side first, so that the screens show the same frame's result; the markers last.
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&arcade::controls>(), ecs::system<&arcade::update_ui>(),
                               ecs::system<&arcade::update_reward_toast>(),
                               ecs::system<&arcade::update_markers>())
                        .in_set<CityGamesSet>());
}

}  // namespace kovali
