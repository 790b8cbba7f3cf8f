#pragma once
// The environment model's intake of the world's `EnvironmentFeed`, and the per-frame
// environment update: advances the model to the frame's clock and publishes the shown hour and
// weather as `EnvironmentState`.

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/environment/debug_hour.hpp"
#include "kovali/environment/environment_model.hpp"
#include "kovali/world/world.hpp"

namespace kovali::world {

// Applies the receive's start-overs and observed snapshots to the model, in their order; runs
// in PreUpdate after `WorldReceiveSet`, so the model stands as the receive left it before.
void observe_environment(engine::ecs::MessageReader<EnvironmentFeed> feed,
                         engine::ecs::ResMut<EnvironmentModelState> model);

// One message applied to the model.
void apply_environment(const EnvironmentFeed& message, EnvironmentModelState& model);

// Ticks the model with the real-time clock, lets the debug-hour file replace the shown hour,
// and keeps the shelter exposure at the local player (1 without one).
void update_environment(engine::ecs::Res<engine::time::RealTime> clock,
                        engine::ecs::ResMut<EnvironmentModelState> model,
                        engine::ecs::ResMut<EnvironmentState> state,
                        engine::ecs::Res<WorldState> world,
                        engine::ecs::Query<const engine::transform::Transform&> transforms);

// The same with the debug hour given, for callers that read it themselves.
void publish_environment(double clock, std::optional<float> debug_hour,
                         EnvironmentModelState& model, EnvironmentState& state,
                         std::optional<glm::vec3> local_player);

}  // namespace kovali::world

namespace kovali {

// The Update set in which the environment model follows the frame's clock.
struct EnvironmentUpdateSet {};

// Adds `world::update_environment` to Update in `EnvironmentUpdateSet`.
class EnvironmentUpdatePlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
