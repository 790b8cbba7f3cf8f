// The cars every frame: each follows its delayed pose playback, turns and spins its wheels,
// swings its doors while a driver gets in or out, and the few nearest light their lamps; the
// local player's car gives the driving status line.
#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "kovali/vehicles/vehicles_systems.hpp"

namespace kovali::vehicles {

namespace ecs = engine::ecs;
using engine::transform::Transform;

namespace {

constexpr float lit_range2 = 10'000.0F;  // 100 m
// Cars with a track below this show their driver; in wider ones the driver is hidden.
constexpr float hidden_driver_track = 0.9F;
// Rate per second at which a door closes the gap to its target, about 15% per frame at 60 frames
// per second.
constexpr float door_rate = 10.0F;
// Angle of an open door in radians, roughly 49 degrees.
constexpr float door_swing = 0.85F;

// A key under which floats sort in IEEE total order.
std::uint32_t total_order(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

// Number of cars that may have their lamps lit. Missing settings, or a value outside the enum,
// count as medium.
std::size_t lit_count(const std::optional<ecs::Res<Settings>>& settings) {
    if (!settings)
        return 2;
    switch ((*settings)->config.render_quality) {
        case RenderQuality::low:
            return 1;
        case RenderQuality::medium:
            return 2;
        case RenderQuality::high:
            return 3;
    }
    return 2;
}

// From `from` towards `to` by `t` along the shorter arc.
glm::quat swing(glm::quat from, glm::quat to, float t) {
    float dot = glm::dot(from, to);
    // A quaternion and its negative are the same rotation; flipping the sign picks the shorter way
    // round.
    if (dot < 0.0F) {
        to = -to;
        dot = -dot;
    }
    // Nearly equal rotations are blended linearly and normalised, since slerp divides by the sine
    // of an angle that is almost zero here.
    if (dot > 0.9999999F)
        return glm::normalize(from * (1.0F - t) + to * t);
    return glm::slerp(from, to, t);
}

// The door on the negative side serves entering and, by default, exiting; a negative `exit_side`
// opens the positive side instead. In any other phase both are closed.
bool door_open(const protocol::VehicleState& state, float side) {
    const bool exiting = state.phase == "Exiting";
    if (exiting && state.exit_side < 0 && side > 0.0F)
        return true;
    return side < 0.0F && (state.phase == "Entering" || (exiting && state.exit_side >= 0));
}

}  // namespace

// The first loop over the cars gathers the states, distances and visible drivers that the later
// steps read, so it has to come first. Parts exclude entities with `Car` so that both queries may
// write transforms.
void animate(ecs::Res<engine::time::Time> clock, ecs::Res<WorldState> world,
             std::optional<ecs::Res<EnvironmentState>> environment,
             std::optional<ecs::Res<Settings>> settings, ecs::ResMut<Vehicles> vehicles_res,
             ecs::Query<ecs::Entity, Car&, Transform&> cars,
             ecs::Query<const CarPart&, Transform&, ecs::Without<Car>> parts,
             ecs::Query<const Player&, engine::render::Visibility&> players,
             ecs::Query<const CarLamp&, ecs::Maybe<engine::render::SpotLight&>,
                        ecs::Maybe<engine::render::PointLight&>>
                 lamps,
             ecs::Query<const CarPaint&> paints,
             ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials,
             MainCamera cameras) {
    Vehicles& vehicles = *vehicles_res;
    const double now = clock->elapsed_secs_f64();
    const float dt = clock->delta_secs();
    glm::vec3 view{0.0F};
    for (const Transform& camera : cameras) {
        view = camera.translation;
        break;
    }

    // 1-2.
    vehicles.driving.reset();
    struct Near {
        ecs::Entity car;
        float distance2;
    };
    std::vector<Near> near;
    std::unordered_map<ecs::Entity, protocol::VehicleState> states;
    std::unordered_set<std::uint32_t> shown_drivers;
    for (auto [entity, car, placed] : cars) {
        // With no sample the car keeps its previous transform, and the distance below is measured
        // from there.
        if (const auto pose = car->playback.sample(now)) {
            placed->rotation = pose->rotation;
            placed->translation = pose->position;
        }
        const glm::vec3 d = placed.read().translation - view;
        near.push_back({entity, glm::dot(d, d)});
        const Car& c = car.read();
        states.emplace(entity, c.state);
        if (c.spec.track < hidden_driver_track && c.state.driver_id != 0)
            shown_drivers.insert(c.state.driver_id);
        if (world->local_player && *world->local_player == c.state.driver_id) {
            vehicles.driving = c.id;
            // Speed and throttle are shown without sign: reversing at 10 m/s with throttle -0.5
            // reads 36 km/h and Pedal 50%.
            vehicles.status_line = fmt::format(
                "{} | {:.0f} km/h | {} | Pedal {:.0f}% | W gas · release coast · S brake/reverse "
                "· Space brake · V exit",
                c.spec.name, std::abs(c.state.speed_mps) * 3.6F, c.state.phase,
                std::abs(c.state.throttle) * 100.0F);
        }
    }

    // 3.
    std::ranges::stable_sort(near, {}, [](const Near& n) { return total_order(n.distance2); });
    std::unordered_set<ecs::Entity> lit;
    const std::size_t count = lit_count(settings);
    // The list is sorted, so the nearest cars take the places first; fewer are lit when not enough
    // stand within range.
    for (const Near& n : near) {
        if (lit.size() >= count)
            break;
        if (n.distance2 < lit_range2)
            lit.insert(n.car);
    }

    // 4.
    const float follow = 1.0F - std::exp(-door_rate * dt);
    for (auto [part, placed] : parts) {
        const auto found = states.find(part.car);
        if (found == states.end())
            continue;
        const protocol::VehicleState& state = found->second;
        // Must be read before the node is reset to its rest pose, or a door would begin its swing
        // from closed in every frame.
        const glm::quat previous = placed.read().rotation;
        Transform& node = *placed;
        // Starting from the rest pose keeps wheel rotation and suspension from adding up over
        // frames.
        node = part.rest;
        if (part.kind == 0) {
            // Only wheels 0 and 1 steer.
            const float steer = part.wheel < 2 ? state.steering : 0.0F;
            const float spin =
                part.wheel < state.wheel_rotation.size() ? state.wheel_rotation[part.wheel] : 0.0F;
            // Applied from right to left: rest pose, spin about the axle, then steering. In the
            // other order a turned wheel would still spin about the unsteered axle.
            node.rotation = glm::angleAxis(steer, glm::vec3(0, 1, 0)) *
                            glm::angleAxis(spin, glm::vec3(1, 0, 0)) * part.rest.rotation;
            // Replaces the rest height, so a suspension value of 0.3 puts the wheel at 0.35. A
            // wheel without a value keeps its rest height.
            if (part.wheel < state.suspension.size())
                node.translation.y = 0.65F - state.suspension[part.wheel];
        } else {
            // Multiplying by `side` mirrors the swing: +0.85 for side -1 and -0.85 for side 1, so
            // both doors open outwards or inwards alike.
            const glm::quat target =
                door_open(state, part.side)
                    ? part.rest.rotation *
                          glm::angleAxis(-door_swing * part.side, glm::vec3(0, 1, 0))
                    : part.rest.rotation;
            node.rotation = swing(previous, target, follow);
        }
    }

    // 5.
    for (auto [player, visibility] : players) {
        // Also hides a driving player whose car is not mirrored here, as no car then lists them as
        // a shown driver. While getting in or out the animation differs, so the player stays
        // visible.
        const bool hidden = player.animation == "Driving" && !shown_drivers.contains(player.id);
        visibility.set_if_neq(hidden ? engine::render::Visibility::Hidden
                                     : engine::render::Visibility::Inherited);
    }

    // 6.
    const float hour = environment ? (*environment)->hour : 12.0F;
    const bool night = hour < 6.5F || hour > 18.5F;
    for (auto [lamp, spot, point] : lamps) {
        const auto found = states.find(lamp.car);
        if (found == states.end())
            continue;
        const protocol::VehicleState& state = found->second;
        const bool on = lit.contains(lamp.car);
        // Spot lamps need a driver and a place among the lit cars; they are dimmed by day, not
        // switched off.
        if (spot)
            spot->intensity = !on || state.driver_id == 0 ? 0.0F : night ? 18'000.0F : 2'700.0F;
        if (point) {
            float intensity = 0.0F;
            // Only kind 1 shines among the point lamps: 110 while a driver brakes, 20 otherwise,
            // even with nobody in the car.
            if (on && lamp.kind == 1)
                intensity = state.braking && state.driver_id != 0 ? 110.0F : 20.0F;
            point->intensity = intensity;
        }
    }

    // 7.
    for (const CarPaint& paint : paints) {
        if (!paint.brake_light)
            continue;
        const auto found = states.find(paint.car);
        // Brake glow has no distance limit, unlike the lamps. A paint whose car is gone falls back
        // to the dim level.
        const bool braking =
            found != states.end() && found->second.braking && found->second.driver_id != 0;
        if (auto* material = materials->get_mut(paint.material.id()))
            material->emissive = glm::vec3(paint.base) * (braking ? 1.8F : 0.45F);
    }

    // 8.
    if (!vehicles.driving)
        vehicles.status_line = std::string(enter_hint);
}

}  // namespace kovali::vehicles
