/*
 * Drops crates one after another and scores the players who reach them first. The tick places the
 * first crate through next, then offers the current one until it is claimed or expires, and either
 * event calls next again. The crate's place is empty before the first drop and after the last, and
 * the hint and scene rely on that. After the last crate next pays the leaders' bonus and finishes
 * the live players.
 */
#include "kovali/gameplay/show/drop_zone.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::drop_zone {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint32_t kLeadersBonus = 60;

// The claim window of drop n (from 1) after it is placed: 30.5 s, then 1.5 s less per drop.
std::uint64_t lifetime(std::uint32_t n) {
    // Here n must be at least 1, since n - 1 is unsigned and would wrap; next raises n before
    // calling.
    return 30500 - 1500 * static_cast<std::uint64_t>(std::min(n, kDrops) - 1);
}

std::uint32_t held(const std::map<std::uint32_t, std::uint32_t>& taken, std::uint32_t id) {
    const auto it = taken.find(id);
    return it == taken.end() ? 0 : it->second;
}

}  // namespace

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{620.0f, -1000.0f, false, true, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return {(static_cast<float>(i % 8) - 3.5f) * 1.6f, 0.1f, 2.0f * static_cast<float>(i / 8)};
}

void State::next(World& world) {
    if (n < kDrops) {
        // Read before at is replaced: each site is sought from the previous one, the first from
        // the origin.
        const Vec3 from = at.value_or(Vec3{});
        ++n;
        at = kit::site_near(world.sites, from, 110.0f, 300.0f, 420.0f, seed, n);
        t0 = world.t;
        expires = saturating_add_u64(world.t, lifetime(n));
        return;
    }
    over = true;
    at.reset();
    std::uint32_t best = 0;
    for (const auto& [id, count] : taken)
        best = std::max(best, count);
    for (std::uint32_t id : world.live()) {
        // Tied leaders all get the bonus; the best > 0 test withholds it when nobody took a crate.
        // A leader no longer live still sets the mark, so nobody inherits the bonus.
        if (best > 0 && held(taken, id) == best)
            world.add_score(id, kLeadersBonus);
        world.finish(id);
    }
}

void State::tick(World& world) {
    if (over)
        return;
    if (!at) {
        next(world);
        return;
    }
    const Vec3 drop = *at;
    for (std::uint32_t id : world.live()) {
        const std::uint32_t c = held(taken, id);
        world.goal(id, drop);
        world.progress(id, c, kDrops);
        world.hint(id, fmt::format("Crate {}/{} \xc2\xb7 you hold {} \xc2\xb7 {:.0f} m", n, kDrops,
                                   c, ground_distance(world.pos(id), drop)));
    }
    // The crate cannot be claimed while it falls, although its expiry already runs from the
    // placing.
    if (world.t >= saturating_add_u64(t0, kFall)) {
        const auto claimer = kit::nearest(world, drop);
        if (claimer && claimer->distance < kClaim) {
            const std::uint32_t c = ++taken[claimer->id];
            // The score is rebuilt from the count, not added to: one crate gives 108, nine give
            // 492, ten or more stay at 500. It must be set before next, which may add the bonus on
            // top.
            world.set_score(claimer->id, 60 + std::min<std::int64_t>(48 * std::int64_t{c}, 440));
            world.fx(FxKind::spark, {drop.x, 1.5f, drop.z}, 5.0f, kAmber);
            next(world);
            return;
        }
    }
    if (world.t >= expires) {
        world.fx(FxKind::blast, {drop.x, 1.0f, drop.z}, 5.0f, kRed);
        next(world);
    }
}

// Players keep their scores as they stand; the leaders' bonus is paid only in next.
void State::timeout(World& world) {
    for (std::uint32_t id : world.live())
        world.finish(id);
}

Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {at, false};
}

std::string State::banner(std::uint64_t t) const {
    if (over)
        return "All crates claimed";
    if (t < saturating_add_u64(t0, kFall))
        return fmt::format("Crate {}/{} inbound \xc2\xb7 get under the beacon", n, kDrops);
    return fmt::format("Crate {}/{} is down \xc2\xb7 first touch takes it", n, kDrops);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    if (!at)
        return;
    const float ax = at->x;
    const float az = at->z;
    // A saved placing time near the end of the range must not wrap the landing round to 0.
    const std::uint64_t land = saturating_add_u64(t0, kFall);
    float f = 1.0f;
    if (t <= t0)
        f = 0.0f;
    else if (t < land)
        f = static_cast<float>(t - t0) / 6000.0f;
    float g = 0.0f;
    // Testing expires first also protects the division: past that test, land < t < expires, so the
    // divisor is above 0.
    if (t > land)
        g = t >= expires ? 1.0f : static_cast<float>(t - land) / static_cast<float>(expires - land);
    const std::uint32_t colour = g > 0.75f ? kRed : kAmber;

    Prop& beacon = props.add(0x10000, shape::column, {ax, 110.0f, az}, {3.5f, 110.0f, 3.5f});
    beacon.color = colour;
    beacon.alpha = 0.45f;
    Prop& disc = props.add(0x10001, shape::disc, {ax, 0.12f, az}, {5.0f, 0.02f, 5.0f});
    disc.color = colour;
    // The disc fills while the crate falls, then drains as its time runs out.
    disc.set_fill(f < 1.0f ? f : 1.0f - g);
    // The square makes the crate slow down towards the ground: 151.2 at f 0, 38.7 at 0.5 and 1.2
    // on landing.
    const float y = 1.2f + 150.0f * (1.0f - f) * (1.0f - f);
    Prop& crate = props.add(0x10002, shape::wall, {ax, y, az}, {1.1f, 1.1f, 1.1f});
    crate.color = kAmber;
    crate.emissive = 2.5f;
    if (f < 1.0f) {
        Prop& trail = props.beam(0x10003, {ax, y + 1.5f, az}, {ax, y + 28.0f, az}, 0.35f);
        trail.color = kAmber;
        trail.alpha = 0.4f;
    }
}

}  // namespace kovali_gameplay::show::drop_zone
