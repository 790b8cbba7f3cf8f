/*
 * Runs a free-route race to one destination, which State::start picks once from the world's sites.
 * If no site is found, dest stays empty and tick, hint and scene's destination props all stand
 * idle. tick scores the closest approach kept in closest and ends the race for a pawn that comes
 * within kArrival.
 */
#include "kovali/gameplay/show/street_race.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::street_race {
using namespace kovali_gameplay::show::palette;

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{1800.0f, -1000.0f, false, true, true, true, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    // Pairs side by side, each pair 6.5 m behind the one in front: index 5 starts at x = 2.5, z =
    // -13.
    return {i % 2 == 0 ? -2.5f : 2.5f, 0.1f, -6.5f * static_cast<float>(i / 2)};
}

void State::start(World& world) {
    dest = kit::site_near(world.sites, {}, 700.0f, 1300.0f, 1500.0f, seed, 1);
}

void State::tick(World& world) {
    if (!dest)
        return;
    const Vec3 goal = *dest;
    // Measured from the origin, not from each pawn's own start. The floor of 1 keeps the division
    // below from hitting zero.
    const float start_distance = std::max(ground_distance(goal, {}), 1.0f);
    for (const auto& [id, p] : world.bodies()) {
        const float d = ground_distance(p, goal);
        float& best = closest.try_emplace(id, start_distance).first->second;
        // A NaN distance must not enter the stored minimum.
        if (!std::isnan(d))
            best = std::min(best, d);
        // With 1000 m to go at the start and 250 m as the closest approach, f is 0.75, which gives
        // a score of 205 and progress 75. Driving away again does not lower it.
        const float f = std::clamp(1.0f - best / start_distance, 0.0f, 1.0f);
        world.set_score(id, std::clamp<std::int64_t>(40 + saturate_i64(220.0f * f), 0, 500));
        world.goal(id, goal.finite() ? std::optional<Vec3>(goal) : std::nullopt);
        world.progress(id, static_cast<std::uint32_t>(saturate_u64(100.0f * f)), 100);
        world.hint(id, fmt::format("{:.0f} m to the destination", d));
        // Arrival goes by the current distance, and the spark is placed at the destination.
        if (d < kArrival) {
            world.fx(FxKind::spark, {goal.x, 2.0f, goal.z}, 6.0f, kGreen);
            kit::finish_race(world, id);
        }
    }
}

Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    if (!dest)
        return {};
    return {*dest, false};
}

std::string State::banner(std::uint64_t) const {
    return "Race to the green beacon \xc2\xb7 any route";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& arch = props.beam(0x10000, {-6.0f, 5.0f, 4.0f}, {6.0f, 5.0f, 4.0f}, 0.2f);
    arch.color = kGreen;
    for (std::uint32_t i = 0; i < 2; ++i) {
        Prop& post = props.add(0x10001 + i, shape::column, {i == 0 ? -6.0f : 6.0f, 2.5f, 4.0f},
                               {0.25f, 2.5f, 0.25f});
        post.color = kGreen;
        post.alpha = 0.8f;
    }
    if (!dest)
        return;
    // Pulses between 0.5 and 1 about every 2.5 s, shared by the beacon's opacity and the disc's
    // fill.
    const float h = 0.5f + 0.5f * (0.5f + 0.5f * std::sin(static_cast<float>(t) / 400.0f));
    Prop& beacon =
        props.add(0x20000, shape::column, {dest->x, 130.0f, dest->z}, {5.0f, 130.0f, 5.0f});
    beacon.color = kGreen;
    beacon.alpha = 0.2f + 0.35f * h;
    Prop& ring = props.add(0x20001, shape::ring, {dest->x, 0.15f, dest->z}, {14.0f, 0.05f, 14.0f});
    ring.color = kGreen;
    ring.emissive = 2.5f;
    Prop& disc = props.add(0x20002, shape::disc, {dest->x, 0.12f, dest->z}, {14.0f, 0.02f, 14.0f});
    disc.color = kGreen;
    disc.set_fill(h);
}

}  // namespace kovali_gameplay::show::street_race
