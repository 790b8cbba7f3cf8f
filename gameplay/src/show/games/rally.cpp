/*
 * Runs a race through a chain of gates that a player has to reach in order. start lays the chain,
 * picking each gate around the one before it, and tick then moves an index per player along it.
 * hint and scene read that same index to steer a pawn and to draw the course, so start has to run
 * before they have anything to show.
 */
#include "kovali/gameplay/show/rally.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::rally {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr float kBandLo = 260.0f;
constexpr float kBandHi = 520.0f;
constexpr float kLimit = 1400.0f;
constexpr float kCrowded = 120.0f;  // a gate this close to an earlier one is picked once more

}  // namespace

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{1700.0f, -1000.0f, false, true, true, true, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return {i % 2 == 1 ? 2.5f : -2.5f, 0.1f, -6.5f * static_cast<float>(i / 2)};
}

void State::start(World& world) {
    Vec3 from{};
    for (std::uint64_t i = 0; i < kGates; ++i) {
        Vec3 g = kit::site_near(world.sites, from, kBandLo, kBandHi, kLimit, seed, 10 + i);
        const bool crowded = std::any_of(gates.begin(), gates.end(), [&](const Vec3& earlier) {
            return ground_distance(earlier, g) < kCrowded;
        });
        // The retry changes just the last argument, from 10 + i to 50 + i, since the same one
        // would repeat the first request. Its answer is kept even if it is crowded too, so the
        // loop stays bounded.
        if (crowded)
            g = kit::site_near(world.sites, from, kBandLo, kBandHi, kLimit, seed, 50 + i);
        gates.push_back(g);
        from = g;
    }
}

void State::tick(World& world) {
    for (const auto& [id, p] : world.bodies()) {
        const std::uint64_t k = next.try_emplace(id, 0).first->second;
        if (k >= gates.size())
            continue;
        const Vec3 g = gates[k];
        const float d = ground_distance(p, g);
        world.goal(id, g);
        world.progress(id, static_cast<std::uint32_t>(k), kGates);
        world.hint(id, fmt::format("Gate {}/{} \xc2\xb7 {:.0f} m", k + 1, kGates, d));
        // Negated so that a NaN distance counts as not reached.
        if (!(d < kReach))
            continue;
        next[id] = k + 1;
        world.fx(FxKind::spark, {g.x, 2.0f, g.z}, 5.0f, kAmber);
        const std::uint64_t n = k + 1;
        // Integer steps that end at 40 + 230 = 270 on the last gate, set before finish_race runs.
        world.set_score(
            id, 40 + static_cast<std::int64_t>(std::min<std::uint64_t>(230 * n / kGates, 460)));
        if (n == kGates)
            kit::finish_race(world, id);
    }
}

Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto it = next.find(pawn.id);
    const std::uint64_t k = it == next.end() ? 0 : it->second;
    if (k >= gates.size())
        return {};
    return {gates[k], false};
}

std::string State::banner(std::uint64_t) const {
    return fmt::format("{} gates in order \xc2\xb7 amber beacon is next", kGates);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::uint64_t c = 0;
    if (viewer) {
        if (const auto it = next.find(*viewer); it != next.end())
            c = it->second;
    }
    // Only the gates still ahead of the viewer; a saved index past the last draws nothing.
    for (std::uint64_t i = c; i < gates.size(); ++i) {
        const Vec3 g = gates[i];
        const bool ahead = i == c;
        const std::uint32_t colour = ahead ? kAmber : kCyan;
        // Used as centre height and half height at once, so the column stands on the ground: 120
        // gives a beacon from 0 to 240.
        const float y = ahead ? 120.0f : 45.0f;
        // Prop ids follow the gate's place in the chain, not its distance from the next gate, so a
        // gate keeps its id as earlier ones drop out.
        const auto index = static_cast<std::uint32_t>(i);
        Prop& beacon = props.add(0x10000 + index, shape::column, {g.x, y, g.z}, {4.0f, y, 4.0f});
        beacon.color = colour;
        beacon.alpha =
            ahead ? 0.55f * (0.75f + 0.25f * std::sin(static_cast<float>(t) / 300.0f)) : 0.18f;
        Prop& ring =
            props.add(0x20000 + index, shape::ring, {g.x, 0.15f, g.z}, {kReach, 0.05f, kReach});
        ring.color = colour;
        ring.emissive = ahead ? 2.5f : 1.0f;
    }
}

}  // namespace kovali_gameplay::show::rally
