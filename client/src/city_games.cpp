#include "kovali/client/city_games.hpp"

#include <engine/ecs/schedule.hpp>

#include "kovali/client/arcade_controls.hpp"

namespace kovali {

void CityGamesPlugin::build(engine::app::App& app) {
    if (!app.world().contains_resource<GamesUi>())
        app.insert_resource(GamesUi{});
    // The panel, the reward toast and the venue markers join this chain after the controls.
    app.add_systems(engine::app::Update,
                    engine::ecs::chain(engine::ecs::system<&arcade::controls>()));
}

}  // namespace kovali
