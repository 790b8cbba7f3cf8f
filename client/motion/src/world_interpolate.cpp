/*
 * Writes the transform of the player entities once per frame from one of two sources. The local
 * player is first offered to the predictor, which gets a collision query made from the city and
 * the show stage. If the predictor is off or yields no pose, the local player is sampled from its
 * snapshot buffer like the others. The predictor works on both the frame and the real clock, the
 * buffer on the frame clock alone.
 */
#include "kovali/motion/world_interpolate.hpp"

#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include <glm/geometric.hpp>

namespace kovali::world {

namespace {

// Seconds of real clock between two prediction lines, and the lead below which none is printed.
constexpr double line_period = 1.0;
constexpr float line_lead = 0.05F;
// From this blend on, the predicted walking animation replaces the server's. Below it the pose
// already comes from the predictor, but the animation name is left alone.
constexpr float override_blend = 0.5F;

// The nearer of two hits; a NaN distance loses to a number.
std::optional<float> nearer(std::optional<float> a, std::optional<float> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    // Comparisons with NaN are false, so std::min(NaN, 3) would return NaN; the checks pick the 3
    // instead.
    if (std::isnan(*a))
        return b;
    if (std::isnan(*b))
        return a;
    return std::min(*a, *b);
}

// covers_ms is how far the real clock is past the newest sample: with offset 2, server time 10 and
// real clock 12.15 it prints 150. Without an offset or samples it stays 0.
void print_prediction(const prediction::Predictor& predictor, float lead, double real_now) {
    double covers_ms = 0.0;
    if (predictor.input_offset && !predictor.samples.empty())
        covers_ms =
            (real_now - (*predictor.input_offset + predictor.samples.back().server_time)) * 1000.0;
    std::fputs(fmt::format("PREDICT lead_m={:.2f} covers_ms={:.0f}\n", lead, covers_ms).c_str(),
               stdout);
    std::fflush(stdout);
}

}  // namespace

// The returned query keeps the raw pointers, so it must not outlive the city or the stage. With
// neither given it never hits.
prediction::RayQuery collision_ray(const city_stream::CityStream* city, const ShowStage* stage) {
    return [city, stage](glm::vec3 origin, glm::vec3 direction, float max) {
        std::optional<float> hit;
        if (city)
            hit = city->ray(origin, direction, max, false);
        if (stage)
            hit = nearer(hit, stage->ray(origin, direction, max));
        return hit;
    };
}

std::optional<std::string_view> predicted_animation(std::string_view server, bool moving,
                                                    bool running) {
    // Names are matched exactly, including case, and running counts only together with moving.
    if (server == "Idle" || server == "Walk" || server == "Run") {
        if (moving && running)
            return "Run";
        return moving ? "Walk" : "Idle";
    }
    if (server == "Swim" || server == "Tread")
        return moving ? "Swim" : "Tread";
    return std::nullopt;
}

void interpolate(engine::ecs::Res<engine::time::Time> time,
                 engine::ecs::Res<engine::time::RealTime> real, engine::ecs::Res<WorldState> world,
                 std::optional<engine::ecs::ResMut<prediction::LocalPrediction>> prediction,
                 std::optional<engine::ecs::Res<city_stream::CityStream>> city,
                 std::optional<engine::ecs::Res<ShowStage>> stage,
                 engine::ecs::Query<Player&, engine::transform::Transform&> players,
                 engine::ecs::Local<double> last_line) {
    const double frame_now = time->elapsed_secs_f64();
    const double real_now = real->elapsed_secs_f64();
    prediction::LocalPrediction* local = prediction ? &**prediction : nullptr;
    const bool predicting = local && local->enabled && world->local_player;
    const prediction::RayQuery ray =
        collision_ray(city ? &**city : nullptr, stage ? &**stage : nullptr);
    for (auto [player, transform] : players) {
        if (predicting && player.read().id == *world->local_player) {
            prediction::Predictor& predictor = local->predictor;
            // An empty result falls through to the buffer below.
            if (auto shown = predictor.shown(frame_now, real_now, real->delta_secs(), ray)) {
                transform->rotation = shown->rotation;
                transform->translation = shown->position;
                if (predictor.blend >= override_blend) {
                    const auto walk = predicted_animation(player.read().animation, predictor.moving,
                                                          predictor.running);
                    // Written only when the name differs, so an unchanged animation is not
                    // touched.
                    if (walk && *walk != player.read().animation)
                        player->animation = std::string(*walk);
                }
                const float lead = glm::length(shown->lead);
                if (lead > line_lead && real_now - *last_line > line_period) {
                    print_prediction(predictor, lead, real_now);
                    *last_line = real_now;
                }
                // Without this the delayed buffer pose would overwrite the predicted one.
                continue;
            }
        }
        // At frame clock 5.3 this samples 5.2. When the buffer yields no pose, the transform keeps
        // its last value.
        if (auto pose = player.read().buffer.sample(frame_now - interpolation_delay)) {
            transform->rotation = pose->rotation;
            transform->translation = pose->position;
        }
    }
}

}  // namespace kovali::world

namespace kovali {

void WorldMotionPlugin::build(engine::app::App& app) {
    app.add_systems(engine::app::Update,
                    engine::ecs::system<&world::interpolate>().in_set<WorldMotionSet>());
}

}  // namespace kovali
