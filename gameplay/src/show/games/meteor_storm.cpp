/*
 * Drops waves of timed strikes on a floor of square cells, tears out the cells near each impact
 * and eliminates players who take a direct hit after their shield is gone. Each tick may schedule
 * a wave, then lands the strikes that came due within the step, drops old ones and updates hints,
 * scores and the win check. A strike carries both its scheduling and impact times, so the guide,
 * banner and scene can work from the strike list and a clock without changing state.
 */
#include "kovali/gameplay/show/meteor_storm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::meteor_storm {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kFirstWave = 3500;
constexpr std::uint64_t kHeavyLand = 2600;
constexpr std::uint64_t kLinger = 400;  // a strike stays listed this long after its impact
constexpr std::uint64_t kGrace = 900;   // no elimination this soon after the shield went
constexpr std::uint64_t kTornFall = 700;
constexpr float kMeteor = 3.4f;
constexpr float kHeavy = 8.5f;
constexpr float kTear = 0.62f;    // of r: the cells whose centres lie closer are torn
constexpr float kDirect = 0.55f;  // of r: a direct hit
constexpr float kBlast = 1.5f;    // of r: the blast push
constexpr float kDanger = 1.6f;   // of r: where the guide runs from a meteor
constexpr float kTileHalf = 2.47f;

float clamp_at(float v) {
    return std::clamp(v, -29.0f, 29.0f);
}

Vec3 ground(const std::array<float, 2>& at) {
    return {at[0], 0.0f, at[1]};
}

// The unit vector from c to p on the ground, or `fallback` when p sits on c.
std::array<float, 2> away(Vec3 c, Vec3 p, float d, std::array<float, 2> fallback) {
    // Avoids dividing by a zero distance. The caller picks the result: land sends a direct hit
    // along +x but gives a blast no sideways push.
    if (d < 0.0001f)
        return fallback;
    const float ux = (p.x - c.x) / d;
    const float uz = (p.z - c.z) / d;
    if (ux == 0.0f && uz == 0.0f)
        return fallback;
    return {ux, uz};
}

// How far a strike's warning has run at t: 0 at or before its scheduling.
float warned(const Strike& s, std::uint64_t t) {
    if (t <= s.t0)
        return 0.0f;
    // Both callers test t < s.hit first, which keeps the divisor above zero and the result below
    // 1. A strike scheduled at 5000 for 6600 gives 0.5 at 5800.
    return static_cast<float>(t - s.t0) / static_cast<float>(s.hit - s.t0);
}

// The result points into the vector, so an append to it can leave the pointer dangling. land is
// done with it before adding an entry.
const std::uint64_t* spent_at(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& spent,
                              std::uint32_t id) {
    for (const auto& [who, at] : spent) {
        if (who == id)
            return &at;
    }
    return nullptr;
}

}  // namespace

// Cells run along x first, 12 to a row and 5 units wide: k = 13 is column 1, row 1, centred at
// (-22.5, 0, -22.5).
Vec3 cell_center(std::size_t k) {
    return {(static_cast<float>(k % 12) + 0.5f) * 5.0f - 30.0f, 0.0f,
            (static_cast<float>(k / 12) + 0.5f) * 5.0f - 30.0f};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next = kFirstWave;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 10.0f);
}

bool State::alive(std::size_t cell) const {
    return std::none_of(gone.begin(), gone.end(),
                        [cell](const auto& g) { return g.first == cell; });
}

void State::schedule_wave(World& world) {
    const std::uint64_t clock = world.t;
    ++wave;
    // p climbs from 0 to 1 over the match, and testing the clock first also avoids dividing by a
    // zero duration. At half time, waves come 1425 apart and give a warning of 1375.
    const float p =
        clock >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(clock) / static_cast<float>(world.duration), 1.0f);
    next = saturating_add_u64(clock, saturate_u64(2100.0f - 1350.0f * p));
    const float w = 1700.0f - 650.0f * p;
    const std::uint64_t warn = saturate_u64(w);
    const auto bodies = world.bodies();

    auto add = [&](float x, float z, float r, std::uint64_t hit) {
        ++count;
        strikes.push_back(Strike{count, {clamp_at(x), clamp_at(z)}, clock, hit, r});
    };
    // Offsets 0, 1, 10 + k and 20 + k from this base give one wave's strikes separate draws while
    // k stays below 10.
    const std::uint64_t w31 = 31ull * wave;
    if (wave % 7 == 0) {
        add(kit::unit(seed, w31) * 28.0f - 14.0f, kit::unit(seed, w31 + 1) * 28.0f - 14.0f, kHeavy,
            saturating_add_u64(clock, kHeavyLand));
    }
    // The wave number walks through the bodies in turn; an empty list would make the modulo divide
    // by zero. The aim leads the body by its velocity over 0.55 of the warning: at w = 1700, a
    // speed of 10 is led by 9.35 units.
    if (!bodies.empty()) {
        const auto& [id, pos] = bodies[wave % bodies.size()];
        const float lead = (w / 1000.0f) * 0.55f;
        const Pawn* target = world.pawn(id);
        const Vec3 v = target ? target->vel : Vec3{};
        add(pos.x + v.x * lead, pos.z + v.z * lead, kMeteor, saturating_add_u64(clock, warn));
    }
    // At most four slow pawns are targeted per wave, taken in list order, so standing still draws
    // fire.
    std::size_t standing = 0;
    for (const Pawn& pawn : world.pawns) {
        if (standing == 4)
            break;
        if (pawn.out != 0 || !pawn.present)
            continue;
        if (std::sqrt(pawn.vel.x * pawn.vel.x + pawn.vel.z * pawn.vel.z) < 2.0f) {
            ++standing;
            add(pawn.pos.x, pawn.pos.z, kMeteor, saturating_add_u64(clock, warn));
        }
    }
    // One more random strike is added per 16000 of clock. At 40000 there are three, landing 0, 150
    // and 300 after the warning ends.
    const std::uint64_t random = clock / 16000 + 1;
    for (std::uint64_t k = 0; k < random; ++k) {
        add(kit::unit(seed, w31 + 10 + k) * 54.0f - 27.0f,
            kit::unit(seed, w31 + 20 + k) * 54.0f - 27.0f, kMeteor,
            saturating_add_u64(saturating_add_u64(clock, warn), 150 * k));
    }
}

void State::land(World& world, const Strike& strike) {
    const Vec3 c = ground(strike.at);
    const float r = strike.r;
    world.fx(FxKind::blast, {c.x, 0.6f, c.z}, 1.5f * r, kAmber);
    world.fx(FxKind::shock, {c.x, 0.1f, c.z}, 1.8f * r, kRed);
    // A meteor reaches 0.62 * 3.4 = 2.108 while centres lie 5 apart, so it tears one cell at most,
    // and none when it lands near a corner between cells.
    for (std::size_t k = 0; k < kCells; ++k) {
        if (alive(k) && kTear * r > ground_distance(cell_center(k), c))
            gone.emplace_back(static_cast<std::uint16_t>(k), world.t);
    }
    for (const auto& [id, p] : world.bodies()) {
        const float d = ground_distance(c, p);
        if (kDirect * r > d && p.y < 3.5f) {
            // The first direct hit spends the shield and throws the body. A later one eliminates
            // only after more than kGrace has passed; inside that time it does nothing, not even
            // push, so two strikes in one tick cannot do both.
            if (const std::uint64_t* at = spent_at(spent, id)) {
                if (world.t > saturating_add_u64(*at, kGrace))
                    world.eliminate(id, "METEOR");
                continue;
            }
            spent.emplace_back(id, world.t);
            const auto u = away(c, p, d, {1.0f, 0.0f});
            world.push(id, {11.0f * u[0], 8.0f, 11.0f * u[1]});
            world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 2.5f, kCyan);
        } else if (d < kBlast * r && p.y < 5.0f) {
            // Falls from 15 at the centre to 6 at the blast's edge. A body right over the centre
            // at a height from 3.5 up to 5 also gets here and is pushed straight up.
            const float s = 15.0f - 9.0f * std::clamp(d / (kBlast * r), 0.0f, 1.0f);
            const auto u = away(c, p, d, {0.0f, 0.0f});
            world.push(id, {s * u[0], 6.5f, s * u[1]});
        }
    }
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    if (clock >= next)
        schedule_wave(world);

    // The half-open window (prev, clock] lands a strike once as long as dt is the step since the
    // last tick. With dt = 50, a hit at 5200 lands at clock 5200 and not again at 5250.
    const std::uint64_t prev = saturating_sub(clock, world.dt);
    // Landing only appends to `gone` and `spent`; the list itself stays put while it is walked.
    for (const Strike& s : strikes) {
        if (prev < s.hit && s.hit <= clock)
            land(world, s);
    }
    // Pruning after the landing loop means that even a step longer than kLinger lands a strike
    // before dropping it.
    std::erase_if(strikes,
                  [clock](const Strike& s) { return clock >= saturating_add_u64(s.hit, kLinger); });

    for (std::uint32_t id : world.live()) {
        world.hint(id, spent_at(spent, id) ? "SHIELD DOWN / the next direct hit ends it"
                                           : "SHIELD UP / it absorbs one direct hit");
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 q = pawn.pos;
    const Strike* threat = nullptr;
    for (const Strike& s : strikes) {
        // Of the strikes whose danger circle holds the pawn, the earliest to land decides the
        // direction of flight.
        if (clock < s.hit && kDanger * s.r > ground_distance(ground(s.at), q) &&
            (!threat || s.hit < threat->hit)) {
            threat = &s;
        }
    }
    if (threat) {
        const Vec3 c = ground(threat->at);
        const auto u = away(c, q, ground_distance(c, q), {1.0f, 0.0f});
        return {Vec3{q.x + 8.0f * u[0], 0.0f, q.z + 8.0f * u[1]}, false};
    }
    std::optional<Vec3> best;
    float best_cost = 0.0f;
    for (std::size_t k = 0; k < kCells; ++k) {
        if (!alive(k))
            continue;
        const Vec3 c = cell_center(k);
        // Distance to the middle counts half, so a walk of m saves at most m / 2. A pawn on the
        // centre of an intact cell is therefore told to stay.
        const float cost = 0.5f * ground_distance(c, Vec3{}) + ground_distance(c, q);
        if (!best || cost < best_cost) {
            best = c;
            best_cost = cost;
        }
    }
    return {best, false};
}

std::string State::banner(std::uint64_t clock) const {
    std::size_t pending = 0;
    bool heavy = false;
    for (const Strike& s : strikes) {
        if (clock < s.hit) {
            ++pending;
            // The limit of 6 separates the two radii in use, 3.4 and 8.5.
            heavy = heavy || s.r > 6.0f;
        }
    }
    if (heavy)
        return "HEAVY IMPACT INCOMING \xc2\xb7 clear the big circle";
    if (pending > 0)
        return fmt::format("{} inbound \xc2\xb7 stay out of the red", pending);
    return "Watch the sky";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    // The first tearing of each cell, found once for the whole floor.
    std::array<std::optional<std::uint64_t>, kCells> torn{};
    for (const auto& [cell, at] : gone) {
        if (cell < kCells && !torn[cell])
            torn[cell] = at;
    }
    for (std::size_t k = 0; k < kCells; ++k) {
        const Vec3 c = cell_center(k);
        const auto id = static_cast<std::uint32_t>(0x10000 + k);
        if (const auto g = torn[k]) {
            // Compares against the maximum first so that *g + kTornFall cannot wrap; a stamp that
            // late counts as already fallen.
            if (*g > std::numeric_limits<std::uint64_t>::max() - kTornFall || t >= *g + kTornFall)
                continue;
            // The 700 repeats kTornFall and has to change with it, or the tile would vanish before
            // or after it has faded out. Halfway, at 350, the tile is at y = -3.7 with alpha 0.5.
            const float f = t > *g ? static_cast<float>(t - *g) / 700.0f : 0.0f;
            Prop& p = props.add(id, shape::tile, {c.x, -14.0f * f * f - 0.2f, c.z},
                                {kTileHalf, 0.2f, kTileHalf});
            p.color = kRed;
            p.emissive = 1.5f * (1.0f - f);
            p.alpha = 1.0f - f;
            continue;
        }
        float heat = 0.0f;
        for (const Strike& s : strikes) {
            // Uses the same radius test as land, so the tiles that heat up are those the strike
            // will tear.
            if (t < s.hit && kTear * s.r > ground_distance(ground(s.at), c))
                heat = std::max(heat, warned(s, t));
        }
        Prop& p = props.tile(id, c, kTileHalf, kTileHalf);
        p.color = heat > 0.0f ? kRed : kCyan;
        p.emissive = 1.6f * heat + 0.25f;
    }
    for (const Strike& s : strikes) {
        if (!(s.t0 <= t && t < s.hit))
            continue;
        const float f = warned(s, t);
        const float r = s.r;
        // Wrapping the number keeps each strike's ids inside a block of 0x10000, clear of the next
        // family of props.
        const std::uint32_t j = s.n % 65536;
        Prop& disc = props.disc(0x20000 + j, s.at[0], s.at[1], 0.0f, r);
        disc.set_fill(std::min(f, 1.0f));
        disc.emissive = 1.5f + f;
        // Height falls from 70 at scheduling through 29.75 at f = 0.5 to 0 at impact. The sideways
        // offsets scale with it, so the slanting path ends on the strike point.
        const float h = (1.0f - 0.3f * f) * ((1.0f - f) * 70.0f);
        const Vec3 m{s.at[0] + 0.18f * h, h + 0.3f * r, s.at[1] - 0.1f * h};
        Prop& rock = props.orb(0x30000 + j, m, 0.28f * r);
        rock.color = kAmber;
        rock.emissive = 4.0f;
        Prop& trail = props.beam(0x40000 + j, m, {m.x + 1.6f, m.y + 9.0f, m.z - 0.9f}, 0.07f * r);
        trail.color = kAmber;
        trail.emissive = 1.4f;
        trail.alpha = 0.4f;
    }
}

}  // namespace kovali_gameplay::show::meteor_storm
