/*
 * Picks the hack prompt for what the local player aims at. Each run clears the text, stops early
 * when no hack can be offered, turns the aim into a direction and lists the courier drones, cars
 * and police units that qualify. `kit::pick` chooses one of them, and its id selects the prompt.
 */
#include <cmath>
#include <vector>

#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/missions/city_hack_visuals.hpp"
#include "kovali/missions/key_gates.hpp"

namespace kovali::city_hack_visuals {

namespace {

namespace kit = kovali_gameplay::mission::kit;

// Serves as the target id, so targets of one kind share it: a pick tells the kind, not which drone
// or car, and the prompt needs no more.
enum Kind : std::uint32_t { courier = 1, car = 2, police_drone = 3 };

kovali_gameplay::Vec3 vec(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

// The absolute value lets a reversing car at -3 m/s count as well.
bool hackable(const Car& car) {
    const protocol::VehicleState& state = car.state;
    // A speed that is not a number fails the comparison.
    return state.driver_id != 0 && state.phase == "Driving" && !state.hacked &&
           std::abs(state.speed_mps) >= 2.0F;
}

}  // namespace

void offer(ecs::ResMut<HackOffer> offer, ecs::Res<WorldState> world,
           ecs::Res<MissionState> missions, ecs::Res<ArcadeState> arcade,

           std::optional<ecs::Res<Aim>> aim, std::optional<ecs::Res<Vehicles>> vehicles,
           ecs::Query<const Player&, const Transform&> players,
           ecs::Query<const Car&, const Transform&> cars) {
    // Written every frame, so the HUD sees a fresh value even when nothing is in view.
    offer->text.reset();
    const WorldState& state = *world;
    // Getting past this also means that `aim` holds a value, which is dereferenced below.
    if (missions->view || !aim || key_gates::driving(vehicles) || !state.world_ready ||
        arcade->joined || missions->hack_lock)

        return;
    if (!state.local_player)
        return;
    std::optional<glm::vec3> at;
    for (auto [player, transform] : players)
        if (player.id == *state.local_player) {
            at = transform.translation;
            break;
        }
    if (!at)
        return;
    const glm::vec3 eye = *at + glm::vec3{0.0F, 0.5F, 0.0F};
    const float yaw = (*aim)->yaw;
    const float pitch = (*aim)->pitch;
    // Yaw 0 looks along +Z and a quarter turn along +X. The cosine of the pitch keeps the length
    // at one: yaw 0 with pitch 30 degrees gives (0, 0.5, 0.866).
    const glm::vec3 direction{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                              std::cos(yaw) * std::cos(pitch)};

    std::vector<kit::Target> candidates;
    for (const Courier& drone : state.couriers)
        if (!drone.dark)
            candidates.push_back({courier, vec(drone.position), 26.0F, 1400});
    for (auto [vehicle, transform] : cars)
        if (hackable(vehicle))
            candidates.push_back(
                {car, vec(transform.translation + glm::vec3{0.0F, 0.4F, 0.0F}), 24.0F, 1000});
    for (const PoliceUnit& unit : state.police)
        if (!unit.jammed)
            candidates.push_back({police_drone, vec(unit.position), 22.0F, 1600});

    const std::optional<kit::Target> picked = kit::pick(vec(eye), vec(direction), candidates);
    if (!picked)
        return;
    // Whatever is neither courier nor car gets the police prompt, so a new kind needs a branch of
    // its own.
    offer->text = picked->id == courier ? courier_prompt
                  : picked->id == car   ? car_prompt
                                        : police_prompt;
}

}  // namespace kovali::city_hack_visuals
