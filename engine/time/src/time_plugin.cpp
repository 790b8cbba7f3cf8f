/*
 * Takes one delta per frame from the source and gives it to both clocks; next_delta uses up the
 * time it returns, so a second call would let them drift apart.
 */
#include <engine/time/time_plugin.hpp>

#include <engine/ecs/schedule.hpp>

namespace engine::time {

void update_time(ecs::ResMut<TimeSource> source, ecs::ResMut<RealTime> real,
                 ecs::ResMut<Time> game) {
    Duration delta = source->next_delta();
    real->advance_by(delta);
    game->advance_from_real(delta);
}

void TimePlugin::build(app::App& app) {
    app.init_resource<TimeSource>();
    app.init_resource<RealTime>();
    app.init_resource<Time>();
    app.add_systems(app::First, ecs::system<&update_time>().in_set<TimeUpdateSet>());
}

}  // namespace engine::time
