/*
 * Runs an arena of three tiled floors whose state sits in one number per tile in marks: zero while
 * intact, otherwise twice the time its warning starts, plus one if it failed by itself instead of
 * being touched. The tick writes those marks from body contact, then fault lines, then a budget of
 * random failures. Hints, hit-free tiles and the drawn scene are worked out from a mark and the
 * clock, so nothing has to be updated when a tile drops. Random choices share one counter, which
 * makes their order part of the result.
 */
#include "kovali/gameplay/show/collapse.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::collapse {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kLive = 2000;           // touches count from here
constexpr std::uint64_t kFailuresFrom = 10000;  // random failures from here
constexpr std::uint64_t kFirstFault = 18000;
constexpr std::uint64_t kFallDrawn = 650;
constexpr float kTileHalf = 2.42f;
constexpr float kStand = 0.6f;
constexpr std::uint32_t kFloorColors[3] = {kCyan, 0x2f6bff, kViolet};

// The ramp from 0 at the start to 1 at 90 s that shortens the warnings.
float late(std::uint64_t time) {
    return std::min(static_cast<float>(time) / 90000.0f, 1.0f);
}

// Column or row of a coordinate on the grid, or none off it.
std::optional<std::size_t> cell(float v) {
    const float shifted = v + 25.0f;
    // Negated so that NaN also ends here and never reaches the cast below.
    if (!(shifted >= 0.0f))
        return std::nullopt;
    const float c = std::floor(shifted / 5.0f);
    // The far edge is exclusive: 25.0 gives index 10 and is off the grid, while -25.0 gives 0.
    if (c > 9.0f)
        return std::nullopt;
    return static_cast<std::size_t>(c);
}

// Inverse of cell() for tile middles: index 6 gives 6.5 * 5 - 25 = 7.5, and cell(7.5) is 6.
float centre(std::size_t k) {
    return (static_cast<float>(k) + 0.5f) * 5.0f - 25.0f;
}

}  // namespace

float top(std::size_t floor) {
    return 16.0f - 8.0f * static_cast<float>(floor);
}

// Searches downwards from the tops at 16, 8 and 0, so airborne bodies count for the floor beneath
// them. A body at 15.5 is on floor 0, one at 15.3 counts for floor 1, and below -0.6 there is
// none.
std::optional<std::size_t> floor_of(float y) {
    for (std::size_t l = 0; l < 3; ++l) {
        if (y + kStand >= top(l))
            return l;
    }
    return std::nullopt;
}

// Falls from 1200 ms at the start to 700 ms from 90 s on.
std::uint64_t touch_delay(std::uint64_t time) {
    return saturate_u64(1200.0f - 500.0f * late(time));
}

std::uint64_t failing_delay(std::uint64_t time) {
    return saturate_u64(2400.0f - 1000.0f * late(time));
}

// The delay comes from the mark's own time, not from the current clock, so a fall time never
// shifts: 36001 gives time 18000, failing, delay 2400 - 200 = 2200 and a fall at 20200. Callers
// must rule out zero first, since it would unpack as a touch at time 0.
Mark Mark::of(std::uint32_t mark) {
    const std::uint64_t time = mark / 2;
    const bool failing = (mark & 1) != 0;
    return {time, failing, failing ? failing_delay(time) : touch_delay(time)};
}

std::uint64_t Mark::fall() const {
    return time + delay;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.marks.assign(kTiles, 0);
    s.next_fault = kFirstFault;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    const Vec3 p = ring_spawn(index, 13.0f);
    return {p.x, 16.1f, p.z};
}

// An index past the end reads as intact, so queries work while marks is still short.
std::uint32_t State::mark(std::size_t i) const {
    return i < marks.size() ? marks[i] : 0;
}

std::size_t State::intact(std::size_t floor) const {
    std::size_t n = 0;
    for (std::size_t j = 0; j < 100; ++j)
        n += mark(floor * 100 + j) == 0 ? 1 : 0;
    return n;
}

std::uint64_t State::draw(std::uint64_t n) {
    ++draws;
    return kit::pick(seed, draws, n);
}

void State::touch(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t touchfall = now + touch_delay(now);
    const auto touched = static_cast<std::uint32_t>(now * 2);
    // The arms let a body on a seam mark both tiles: at x = -0.2 the centre is in column 4 and the
    // right arm in column 5.
    static constexpr float kProbes[5][2] = {
        {0.0f, 0.0f}, {0.35f, 0.0f}, {-0.35f, 0.0f}, {0.0f, 0.35f}, {0.0f, -0.35f}};
    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        // Skips fast risers and fallers, so passing through a floor's height does not mark it.
        if (pawn && std::fabs(pawn->vel.y) > 3.0f)
            continue;
        for (std::size_t l = 0; l < 3; ++l) {
            if (!(std::fabs(p.y - top(l)) <= kStand))
                continue;
            for (const auto& [dx, dz] : kProbes) {
                const auto c = cell(p.x + dx);
                const auto r = cell(p.z + dz);
                if (!c || !r)
                    continue;
                std::uint32_t& m = marks[l * 100 + *r * 10 + *c];
                // A touch may only bring a fall forward: on a tile failing since 18000, due at
                // 20200, a touch at 18000 means 19100 and replaces the mark. A touched tile keeps
                // its first time, so staying on it does not postpone the drop.
                if (m == 0 || ((m & 1) != 0 && Mark::of(m).fall() > touchfall))
                    m = touched;
            }
        }
    }
}

void State::lay_fault_line(World& world, float p) {
    const std::uint64_t now = world.t;
    next_fault = now + saturate_u64(13000.0f - 5000.0f * std::min(p, 1.0f));
    std::array<std::size_t, 3> count{};
    for (const auto& [id, pos] : world.bodies()) {
        if (const auto l = floor_of(pos.y))
            ++count[*l];
    }
    std::size_t target = 1;
    // Ties go to the upper floor: counts 2, 1, 2 choose floor 0, and counts 0, 3, 3 choose floor
    // 1.
    if (count[2] > count[0] && count[2] > count[1])
        target = 2;
    else if (count[0] >= count[1])
        target = 0;
    const std::uint64_t orientation = draw(2);
    // One is added to this below, giving 1 to 8, so an outermost row or column is not chosen.
    const std::uint64_t line = std::min<std::uint64_t>(draw(8), 7);
    std::uint64_t fresh = 0;
    for (std::uint64_t n = 0; n < 10; ++n) {
        const std::uint64_t c = orientation == 1 ? line + 1 : n;
        const std::uint64_t r = orientation == 1 ? n : line + 1;
        std::uint32_t& m = marks[target * 100 + r * 10 + c];
        if (m != 0)
            continue;
        // Start times step by 70 ms, so the line gives way from one end, its last tile 630 ms
        // after the first.
        m = static_cast<std::uint32_t>(std::max<std::uint64_t>(now + 70 * n, 1) * 2 + 1);
        ++fresh;
    }
    // Ten fresh tiles cost 6, which can push the budget below zero and hold back random failures
    // until it recovers.
    if (fresh >= 1) {
        alarm = now + failing_delay(now);
        budget -= 0.6f * static_cast<float>(fresh);
    }
}

void State::fail_one(std::uint64_t now) {
    // Paid before any return, because the loop in tick runs until the budget is below one.
    budget -= 1.0f;
    std::optional<std::size_t> floor;
    for (std::size_t l = 0; l < 3 && !floor; ++l) {
        if (intact(l) > 0)
            floor = l;
    }
    if (!floor)
        return;
    // One outcome of two widens the choice from the highest floor with intact tiles to the whole
    // structure.
    const bool whole = draw(2) == 1;
    const std::size_t from = whole ? 0 : *floor * 100;
    const std::size_t to = whole ? kTiles : from + 100;
    std::vector<std::size_t> candidates;
    for (std::size_t i = from; i < to; ++i) {
        if (mark(i) == 0)
            candidates.push_back(i);
    }
    if (candidates.empty())
        return;
    const std::size_t chosen = candidates[draw(candidates.size())];
    if (marks[chosen] == 0)
        marks[chosen] = static_cast<std::uint32_t>(std::max<std::uint64_t>(now, 1) * 2 + 1);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    // touch and lay_fault_line index marks directly, so it must have its full size before they
    // run.
    if (marks.size() < kTiles)
        marks.resize(kTiles, 0);

    if (now >= kLive)
        touch(world);

    float p = 0.0f;
    if (now >= kFailuresFrom) {
        p = now < world.duration ? static_cast<float>(now - kFailuresFrom) /
                                       static_cast<float>(world.duration - kFailuresFrom)
                                 : 1.0f;
        // Failures build up in fractions, from 0.6 tiles a second at first to 5.7 at the end.
        budget += (0.6f + 5.1f * p) * static_cast<float>(dt) / 1000.0f;
    }
    if (now >= next_fault)
        lay_fault_line(world, p);
    while (budget >= 1.0f)
        fail_one(now);

    // True when this step crosses a 400 ms boundary: with a step of 50, time 1200 does and 1250
    // does not. The first test keeps now - dt from wrapping.
    if (now < dt || now / 400 != (now - dt) / 400) {
        for (const auto& [id, pos] : world.bodies()) {
            const auto l = floor_of(pos.y);
            if (!l)
                continue;
            const std::size_t n = intact(*l);
            world.hint(
                id, *l == 2 ? fmt::format("Last floor \xc2\xb7 {} tiles intact", n)
                            : fmt::format("Floor {} of {} \xc2\xb7 {} tiles intact", *l + 1, 3, n));
        }
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 q = pawn.pos;
    const auto l = floor_of(q.y);
    if (!l)
        return {};
    const float y = top(*l);
    const bool on = std::fabs(q.y - y) < kStand;
    const auto tile_of = [&](std::size_t r, std::size_t c) { return *l * 100 + r * 10 + c; };

    if (on) {
        const auto c = cell(q.x);
        const auto r = cell(q.z);
        if (c && r) {
            const std::uint32_t m = mark(tile_of(*r, *c));
            bool keep = m == 0;
            if (!keep) {
                const Mark k = Mark::of(m);
                // A tile due to fail later is still usable, and a warned one is until 45 percent
                // of its delay has passed, such as 990 of 2200 ms.
                keep = t <= k.time ||
                       (t < k.fall() &&
                        static_cast<float>(t - k.time) / static_cast<float>(k.delay) < 0.45f);
            }
            if (keep)
                return {Vec3{centre(*c), y, centre(*r)}, false};
        }
    }

    std::optional<std::size_t> best;
    float best_score = 0.0f;
    for (std::size_t j = 0; j < 100; ++j) {
        if (mark(*l * 100 + j) != 0)
            continue;
        const std::size_t c = j % 10;
        const std::size_t r = j / 10;
        float k = 0.0f;
        if (c > 0 && mark(tile_of(r, c - 1)) == 0)
            k += 1.0f;
        if (c < 9 && mark(tile_of(r, c + 1)) == 0)
            k += 1.0f;
        if (r > 0 && mark(tile_of(r - 1, c)) == 0)
            k += 1.0f;
        if (r < 9 && mark(tile_of(r + 1, c)) == 0)
            k += 1.0f;
        const float dx = centre(c) - q.x;
        const float dz = centre(r) - q.z;
        // Lowest wins. Each intact neighbour offsets 0.9 of distance, so before jitter a tile 5
        // away with four of them scores 1.4. The jitter depends on seed, pawn and tile but not on
        // time, which keeps a pawn's goal steady between calls.
        const float score =
            std::sqrt(dx * dx + dz * dz) + 2.5f * kit::unit(seed ^ pawn.id, j) - 0.9f * k;
        if (!best || score < best_score) {
            best = j;
            best_score = score;
        }
    }
    if (!best)
        return {};
    const Vec3 goal{centre(*best % 10), y, centre(*best / 10)};
    if (!on)
        return {goal, false};

    const float gx = goal.x - q.x;
    const float gz = goal.z - q.z;
    const float d = std::sqrt(gx * gx + gz * gz);
    // Samples lie at most 1.25 apart and leave out both ends: a distance of 5 gives four parts and
    // three samples.
    const std::uint64_t s = std::max<std::uint64_t>(saturate_u64(std::ceil(d / 1.25f)), 1);
    if (s >= 2) {
        for (std::uint64_t j = 1; j < s; ++j) {
            const float f = static_cast<float>(j) / static_cast<float>(s);
            const auto c = cell(q.x + gx * f);
            const auto r = cell(q.z + gz * f);
            if (!c || !r)
                return {goal, true};
            const std::uint32_t m = mark(tile_of(*r, *c));
            if (m == 0)
                continue;
            const Mark k = Mark::of(m);
            if (t >= k.fall() ||
                (t > k.time && static_cast<float>(t - k.time) / static_cast<float>(k.delay) > 0.6f))
                return {goal, true};
        }
    }
    return {goal, d > 8.0f};
}

std::string State::banner(std::uint64_t t) const {
    if (t < kLive)
        return "Floor goes live \xc2\xb7 keep moving once it does";
    if (t < alarm)
        return "FAULT LINE \xc2\xb7 clear the marked row";
    if (t < kFailuresFrom)
        return "Every tile you touch drops out \xc2\xb7 keep moving";
    for (std::size_t l = 0; l < 3; ++l) {
        if (intact(l) == 0)
            continue;
        if (l == 2)
            return "Last floor \xc2\xb7 there is nothing below";
        return fmt::format("Structure failing \xc2\xb7 floor {} is going", l + 1);
    }
    return "No floor left";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& slab = props.add(0x90000, shape::glow_box, {0.0f, -11.0f, 0.0f}, {30.0f, 1.5f, 30.0f});
    slab.color = kRed;
    slab.emissive = 0.8f;
    slab.alpha = 0.4f;
    for (std::size_t l = 0; l < 3; ++l) {
        for (std::size_t j = 0; j < 100; ++j) {
            // Ids start at 0x10000, 0x20000 and 0x30000 by floor, clear of the slab, and stay the
            // same between frames.
            const auto id = static_cast<std::uint32_t>((l + 1) * 65536 + j);
            const Vec3 at{centre(j % 10), top(l), centre(j / 10)};
            const std::uint32_t m = mark(l * 100 + j);
            const Mark k = Mark::of(m);
            if (m == 0 || t < k.time) {
                Prop& p = props.tile(id, at, kTileHalf, kTileHalf);
                p.color = kFloorColors[l];
                p.emissive = 0.3f;
                continue;
            }
            const std::uint64_t fall = k.fall();
            if (t < fall) {
                const std::uint64_t since = t - k.time;
                const float q = static_cast<float>(since) / static_cast<float>(k.delay);
                const std::uint32_t warn = k.failing ? kPink : kAmber;
                // Length of one blink phase. A touched tile quickens from 240 ms towards 120 as
                // its delay runs out.
                const std::uint64_t period =
                    k.failing ? 360
                              : std::max<std::uint64_t>(
                                    240 - std::min<std::uint64_t>(
                                              saturate_u64(std::floor(120.0f * q)), 240),
                                    60);
                Prop& p = props.tile(id, at, kTileHalf, kTileHalf);
                p.color = q <= 0.6f ? warn : kRed;
                p.emissive = (since / period) % 2 == 1 ? 0.5f : 1.2f + 1.6f * q;
                continue;
            }
            if (t >= saturating_add_u64(fall, kFallDrawn))
                continue;
            const float f = static_cast<float>(t - fall) / static_cast<float>(kFallDrawn);
            // The drop grows with the square of time: 3 units halfway through, 12 at the end.
            Prop& p = props.tile(id, {at.x, at.y - 12.0f * f * f, at.z}, kTileHalf, kTileHalf);
            p.solid = false;
            p.color = kRed;
            p.emissive = 1.4f * (1.0f - f);
            p.alpha = 1.0f - f;
        }
    }
}

}  // namespace kovali_gameplay::show::collapse
