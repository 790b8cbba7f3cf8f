#pragma once
// What the city visuals plug-in reads besides the engine's own plug-ins: one-thread task pools,
// a game clock the test moves by hand, the environment, the world's readiness, an empty streamed
// city and the settings.

#include <utility>

#include <engine/app/app.hpp>
#include <engine/tasks/task_pool_plugin.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city_visuals.hpp"

namespace visuals_app {

inline void insert_visuals_inputs(engine::app::App& app,
                                  const kovali::EnvironmentState& environment,
                                  kovali::Config config, bool world_ready = true) {
    app.add_plugins(engine::tasks::TaskPoolPlugin{1, 1});
    app.insert_resource(engine::time::Time{});
    app.insert_resource(environment);
    kovali::WorldState world;
    world.world_ready = world_ready;
    app.insert_resource(std::move(world));
    app.insert_resource(city_stream::CityStream{});
    app.insert_resource(kovali::Settings(std::move(config)));
}

}  // namespace visuals_app
