/*
 * Runs a delivery race over one route shared by all players. Starting the game builds the route as
 * a chain of pickup and delivery pairs, and legs holds one count per player of the stops
 * completed. That count alone drives everything: its half picks the run, and its parity tells
 * collecting (even) from delivering (odd). The tick advances it, while hints and scene only read
 * it.
 */
#include "kovali/gameplay/show/courier.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::courier {
using namespace kovali_gameplay::show::palette;

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{1050.0f, -1000.0f, false, true, true, false, false};
}

// Rows of eight, centred on x: index 9 stands at x = -4, z = 2.
Vec3 State::spawn(std::uint64_t i) const {
    return {1.6f * (static_cast<float>(i % 8) - 3.5f), 0.1f, 2.0f * static_cast<float>(i / 8)};
}

// A count of 3 means run 1, delivery. Past the last run, or before start has filled the route,
// there is no target.
std::optional<Vec3> State::target(std::uint64_t done) const {
    if (done / 2 >= route.size())
        return std::nullopt;
    const auto& run = route[done / 2];
    return done % 2 == 0 ? run.first : run.second;
}

void State::start(World& world) {
    route.clear();
    Vec3 from{};
    for (std::uint64_t k = 0; k < kRuns; ++k) {
        // Each search begins at the previous stop, the first at the origin. The last arguments, 3
        // and 4, then 5 and 6, differ for every stop.
        const Vec3 pickup =
            kit::site_near(world.sites, from, 110.0f, 260.0f, 800.0f, seed, 3 + 2 * k);
        const Vec3 delivery =
            kit::site_near(world.sites, pickup, 180.0f, 380.0f, 800.0f, seed, 4 + 2 * k);
        route.emplace_back(pickup, delivery);
        from = delivery;
    }
}

void State::tick(World& world) {
    for (const auto& [id, p] : world.bodies()) {
        // A reference into the map, so the increment below is stored; a player seen for the first
        // time starts at zero.
        std::uint64_t& done = legs.try_emplace(id, 0).first->second;
        const std::optional<Vec3> to = target(done);
        if (!to)
            continue;
        const float d = ground_distance(p, *to);
        world.goal(id, to->finite() ? to : std::nullopt);
        world.progress(id, static_cast<std::uint32_t>(done / 2), kRuns);
        world.hint(id, fmt::format("{} package {}/{} \xc2\xb7 {:.0f} m",
                                   done % 2 == 0 ? "Collect" : "Deliver", done / 2 + 1, kRuns, d));
        if (d < kReach) {
            // Read before the increment, which flips the parity and would swap the effect's
            // colour.
            const bool pickup = done % 2 == 0;
            ++done;
            world.fx(FxKind::spark, {to->x, 1.5f, to->z}, 4.0f, pickup ? kAmber : kGreen);
            // The count is already raised here, so the first stop scores 80 and the second 120.
            world.set_score(
                id, static_cast<std::int64_t>(std::min<std::uint64_t>(40 + 40 * done, 500)));
            // Equality is enough because the count grows by one at a time, and afterwards target()
            // yields nothing for this player.
            if (done == 2 * kRuns)
                kit::finish_race(world, id);
        }
    }
}

Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto it = legs.find(pawn.id);
    const std::optional<Vec3> to = target(it == legs.end() ? 0 : it->second);
    if (!to)
        return {};
    return {*to, false};
}

std::string State::banner(std::uint64_t) const {
    return "Amber beacon: collect \xc2\xb7 green beacon: deliver \xc2\xb7 three runs";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::uint64_t done = 0;
    if (viewer) {
        if (const auto it = legs.find(*viewer); it != legs.end())
            done = it->second;
    }
    if (const std::optional<Vec3> to = target(done)) {
        const bool collecting = done % 2 == 0;
        const std::uint32_t color = collecting ? kAmber : kGreen;
        Prop& beacon =
            props.add(0x10000, shape::column, {to->x, 100.0f, to->z}, {3.0f, 100.0f, 3.0f});
        beacon.color = color;
        beacon.alpha = (0.75f + 0.25f * std::sin(static_cast<float>(t) / 300.0f)) / 2.0f;
        Prop& ring = props.add(0x10001, shape::ring, {to->x, 0.15f, to->z}, {7.0f, 0.05f, 7.0f});
        ring.color = color;
        ring.emissive = 2.5f;
        if (collecting)
            props.gem(0x10002, {to->x, 1.6f, to->z});
    }
    // Every carried package rides on its carrier, keyed by the carrier's place among the entries.
    std::uint32_t j = 0;
    for (const auto& [id, n] : legs) {
        if (n % 2 == 1 && n < 2 * kRuns) {
            Prop& gem = props.gem(0x20000 + j, {});
            gem.anchor = id;
        }
        // Counts players without a package too, so a gem keeps its id when somebody else collects
        // or delivers.
        ++j;
    }
}

}  // namespace kovali_gameplay::show::courier
