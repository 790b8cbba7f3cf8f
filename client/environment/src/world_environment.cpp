/*
 * Turns environment messages and the clock into the shared EnvironmentState. observe_environment
 * feeds messages into the model in the order it reads them, and update_environment ticks that
 * model once per run and publishes the sample. EnvironmentModelState links the two and also holds
 * the exposure at the local player.
 */
#include "kovali/environment/world_environment.hpp"

namespace kovali::world {

void apply_environment(const EnvironmentFeed& message, EnvironmentModelState& model) {
    // A message without an observation clears the model and puts the exposure back to 1.
    if (!message.observe) {
        model.model.reset();
        model.exposure = 1.0F;
        return;
    }
    const EnvironmentFeed::Observe& seen = *message.observe;
    // A part the message lacks is passed as a null pointer; the others point into the message
    // itself.
    model.model.observe(seen.presentation ? &*seen.presentation : nullptr,
                        seen.weather ? &*seen.weather : nullptr,
                        seen.policy ? &*seen.policy : nullptr, seen.clock);
}

void observe_environment(engine::ecs::MessageReader<EnvironmentFeed> feed,
                         engine::ecs::ResMut<EnvironmentModelState> model) {
    for (const EnvironmentFeed& message : feed.read())
        apply_environment(message, *model);
}

void publish_environment(double clock, std::optional<float> debug_hour,
                         EnvironmentModelState& model, EnvironmentState& state,
                         std::optional<glm::vec3> local_player) {
    const EnvironmentSample sample = model.model.tick(clock);
    state.atmospheric_lighting = sample.atmospheric_lighting;
    // Taken from the sample even under an hour override, so a debug hour of 22 over a sampled 9
    // changes state.hour alone.
    state.day_night = sample.day_night;
    state.weather = sample.weather;
    // The override replaces only the shown hour: the model keeps the server's.
    state.hour = debug_hour.value_or(sample.hour);
    state.rain = sample.rain;
    state.wind = sample.wind;
    state.cloud = sample.cloud;
    state.wetness = sample.wetness;
    // Without a known position the exposure is 1, the same value a cleared model gets.
    model.exposure = local_player ? model.model.local_exposure(*local_player) : 1.0F;
}

void update_environment(engine::ecs::Res<engine::time::RealTime> clock,
                        engine::ecs::ResMut<EnvironmentModelState> model,
                        engine::ecs::ResMut<EnvironmentState> state,
                        engine::ecs::Res<WorldState> world,
                        engine::ecs::Query<const engine::transform::Transform&> transforms) {
    // Stays empty if there is no local player id, no entity for it or no transform on that entity.
    std::optional<glm::vec3> local_player;
    if (world->local_player) {
        if (const auto found = world->players.find(*world->local_player);
            found != world->players.end()) {
            if (const engine::transform::Transform* transform = transforms.get(found->second))
                local_player = transform->translation;
        }
    }
    publish_environment(clock->elapsed_secs_f64(), environment::debug_hour(), *model, *state,
                        local_player);
}

}  // namespace kovali::world

namespace kovali {

void EnvironmentUpdatePlugin::build(engine::app::App& app) {
    app.add_systems(
        engine::app::Update,
        engine::ecs::system<&world::update_environment>().in_set<EnvironmentUpdateSet>());
}

}  // namespace kovali
