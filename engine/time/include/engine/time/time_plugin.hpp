#pragma once
// Adds TimeSource (the steady clock, unless one was inserted before), Time and RealTime, and
// advances both clocks at the start of every frame, in TimeUpdateSet of the First schedule.

#include <engine/app/app.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/time/time_source.hpp>

namespace engine::time {

struct TimeUpdateSet {};

void update_time(ecs::ResMut<TimeSource> source, ecs::ResMut<RealTime> real,
                 ecs::ResMut<Time> game);

class TimePlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::time
