#include "kovali/gameplay/show/power_grid.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/teams.hpp"

namespace kovali_gameplay::show::power_grid {

// The index carries meaning: 0 is the middle relay, 1 lies on the negative x side where team 0's
// drones start, and 2 on team 1's side. start relies on this when it picks team + 1.
const std::array<Vec3, 3> kRelays{
    {{0.0f, 0.0f, -18.0f}, {-16.0f, 0.0f, 12.0f}, {16.0f, 0.0f, 12.0f}}};

namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kPeriod = 9000;
constexpr std::uint64_t kStagger = 3000;
constexpr float kRingSpeed = 9.0f;
constexpr float kRingReach = 10.0f;
// Shared by capture and hint, and matched by the 5.0 disc and beam offsets in scene, so a change
// here has to be made there too.
constexpr float kRelayRadius = 5.0f;
constexpr std::uint64_t kDroneStun = 4500;
// Counted from the same moment as the stun, so a drone that wakes after 4500 ms still cannot be
// stunned again for another 2500 ms.
constexpr std::uint64_t kDroneImmune = 7000;
constexpr std::uint64_t kReplan = 1500;
constexpr std::uint64_t kSlamRest = 2500;
constexpr std::uint64_t kDroneAhead = 250;
constexpr std::size_t kPairs[3][2] = {{0, 1}, {1, 2}, {0, 2}};

// Folds a team number to 0 or 1, because counts and power are two-element arrays indexed by the
// result.
std::uint8_t side(std::uint8_t team) {
    return team & 1u;
}

std::uint32_t color(std::uint8_t team) {
    return teams::team(team).color;
}

std::uint32_t owner_color(const Relay& r) {
    return r.owner == 0 || r.owner == 1 ? color(static_cast<std::uint8_t>(r.owner)) : kWhite;
}

float flat(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

// A drone's pos holds x and z, so pos[1] is compared with p.z and height plays no part.
float flat(const Drone& d, Vec3 p) {
    return flat(d.pos[0], d.pos[1], p.x, p.z);
}

// Rounds up so that a remainder such as 0.2 power still shows as 1, and 0 appears when the power
// is really gone. The cap keeps the narrowing cast within 32 bits.
std::uint32_t ceil_u32(float v) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(saturate_u64(std::ceil(v)), 0xffffffffull));
}

float frac(std::uint64_t seed, std::uint64_t salt) {
    return kit::unit(seed, salt);
}

}  // namespace

// First launch time of relay k's ring. With phase 1200, relays 0, 1 and 2 first fire at 10200,
// 13200 and 16200 ms, and each repeats every 9000 ms, so launches stay 3000 ms apart.
std::uint64_t ring_start(std::uint64_t phase, std::size_t k) {
    return saturating_add_u64(phase, kPeriod + kStagger * k);
}

// Milliseconds since the latest launch. Before the first launch the subtraction saturates and the
// age is 0, the same as at a launch, so callers must compare t with ring_start first.
std::uint64_t ring_age(std::uint64_t phase, std::size_t k, std::uint64_t t) {
    return saturating_sub(t, ring_start(phase, k)) % kPeriod;
}

// The ring travels 9 units per second, so it is out for ages 0 to 1111 ms: 1111 gives 9.999 units
// and 1112 gives 10.008, past the reach.
bool ring_out(std::uint64_t phase, std::size_t k, std::uint64_t t) {
    return t >= ring_start(phase, k) &&
           kRingSpeed * static_cast<float>(ring_age(phase, k, t)) / 1000.0f < kRingReach;
}

// Time until the next launch. At the instant of a launch the age is 0, so this returns a full 9000
// rather than 0.
std::uint64_t ring_wait(std::uint64_t phase, std::size_t k, std::uint64_t t) {
    const std::uint64_t start = ring_start(phase, k);
    return t < start ? start - t : kPeriod - ring_age(phase, k, t);
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.relays = {Relay{0.0f, -1}, Relay{0.0f, -1}, Relay{0.0f, -1}};
    // Keeps phase within 0 to 2999, the range that check enforces on a record.
    s.phase = std::min<std::uint64_t>(saturate_u64(3000.0f * frac(seed, 5)), 2999);
    s.power = {100.0f, 100.0f};
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Even indices go to negative x and odd ones to positive x. Masking with 6 gives four z slots, -3,
// -1, 1 and 3, and every eight indices start a row 1.8 further out. Index 10 lands at x = -26.3, z
// = -1.
Vec3 State::spawn(std::uint64_t index) const {
    const float x = 24.5f + 1.8f * static_cast<float>(index / 8);
    return {index % 2 == 0 ? -x : x, 0.1f, static_cast<float>(index & 6) - 3.0f};
}

// Both operands promote to int, so a neutral owner of -1 matches no team value.
std::size_t State::held(std::uint8_t team) const {
    return static_cast<std::size_t>(std::count_if(relays.begin(), relays.end(),
                                                  [&](const Relay& r) { return r.owner == team; }));
}

// Score earned during play, from 60 to 200. Each point is worth 3, so 10 points give 90 and the
// 140 cap is reached at about 46.7 points.
std::int64_t State::base(std::uint32_t id) const {
    const auto p = points.find(id);
    if (p == points.end())
        return 60;
    return 60 + saturate_i64(std::floor(std::min(3.0f * p->second, 140.0f)));
}

// Gives the smaller team one drone per missing player: 5 against 3 yields two drones. If a side
// has no players, the count is held between 2 and 4, so a lone player still meets two drones.
void State::start(World& world) {
    std::uint64_t c[2] = {0, 0};
    for (const Pawn& p : world.pawns) {
        // This is the member map, kept for scene. In teams::team the name before the colons is
        // looked up as a namespace or type, so the two do not clash.
        teams[p.id] = p.team;
        ++c[side(p.team)];
    }
    const std::uint64_t small = std::min(c[0], c[1]);
    const std::uint64_t diff = std::max(c[0], c[1]) - small;
    std::uint64_t count = diff;
    if (small == 0)
        count = std::clamp<std::uint64_t>(diff, 2, 4);
    // A tie picks team 1, which matters just when both counts are zero, since equal non-empty
    // teams get no drones.
    const std::uint8_t team = c[0] >= c[1] ? 1 : 0;
    drones.clear();
    for (std::uint64_t j = 0; j < count; ++j) {
        Drone d{};
        d.n = static_cast<std::uint32_t>(j);
        d.team = team;
        d.pos = {team == 0 ? -25.0f : 25.0f, 4.0f + 2.5f * static_cast<float>(j)};
        // Spreads the first replanning over 1500 to 2999 ms, so the drones need not all change
        // course in the same tick.
        d.replan_at =
            1500 + std::min<std::uint64_t>(saturate_u64(1500.0f * frac(seed, 10 + j)), 1499);
        d.relay = static_cast<std::uint8_t>(team + 1);
        // The first drone heads for the middle relay when its draw is below 0.5; otherwise it goes
        // to its own side's relay like the rest.
        if (j == 0 && saturate_u64(2.0f * frac(seed, 9)) == 0)
            d.relay = 0;
        drones.push_back(d);
    }
    for (std::uint32_t id : world.live())
        world.set_score(id, 60);
}

// Handles stuns, target choice and movement for each drone in turn. A later drone sees the targets
// that earlier ones picked in the same tick, which helps them spread out.
void State::fly(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    for (Drone& d : drones) {
        // The timestamp and zero velocity are set before any early exit, so scene does not
        // extrapolate a stunned or parked drone along an old course.
        d.at = now;
        d.vel = {0.0f, 0.0f};
        for (const auto& [id, at] : bodies) {
            // The negated comparisons also hold for NaN, so a body with an undefined position is
            // skipped rather than counted as touching.
            if (side(world.team(id)) == d.team || !(flat(d, at) <= 1.8f) || !(at.y < 3.0f))
                continue;
            if (now >= d.immune) {
                d.stun = saturating_add_u64(now, kDroneStun);
                d.immune = saturating_add_u64(now, kDroneImmune);
                points[id] += 2.0f;
                world.fx(FxKind::zap, {d.pos[0], 1.4f, d.pos[1]}, 2.5f, kWhite);
            }
            // The first touching opponent ends the search even if the drone is immune, so one
            // contact credits at most one player.
            break;
        }
        if (now < d.stun)
            continue;

        const auto secured = [&](std::size_t k) {
            return relays[k].owner == d.team && std::fabs(relays[k].cap) > 0.99f;
        };
        // Bounds the index before it reaches relays and kRelays. check does not test this field.
        d.relay = std::min<std::uint8_t>(d.relay, 2);
        // A drone leaves a fully held relay at once instead of waiting out its timer. If all three
        // are held, it still takes the cheapest.
        if (now >= d.replan_at || secured(d.relay)) {
            d.replan_at = saturating_add_u64(now, kReplan);
            std::size_t best = 0;
            float best_cost = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                const auto taken = std::count_if(drones.begin(), drones.end(), [&](const Drone& o) {
                    return o.n != d.n && o.team == d.team && o.relay == k;
                });
                const auto foes = std::count_if(bodies.begin(), bodies.end(), [&](const auto& b) {
                    return side(world.team(b.first)) != d.team &&
                           ground_distance(b.second, kRelays[k]) <= 7.0f;
                });
                // Penalties are in distance units. A relay 10 away that a team-mate drone already
                // targets costs 50 and loses to an empty one 30 away. Opponents add 18 each,
                // counted up to two.
                const float cost = flat(d, kRelays[k]) + (secured(k) ? 80.0f : 0.0f) +
                                   40.0f * static_cast<float>(taken) +
                                   18.0f * static_cast<float>(std::min<std::ptrdiff_t>(foes, 2));
                if (k == 0 || total_less(cost, best_cost)) {
                    best = k;
                    best_cost = cost;
                }
            }
            d.relay = static_cast<std::uint8_t>(best);
        }

        // Each drone number gets its own angle on a circle 2.4 from the relay centre, so drones
        // sharing a relay stand apart yet inside the capture radius.
        const float theta = 2.1f * static_cast<float>(d.n) + 0.6f;
        const Vec3 r = kRelays[d.relay];
        const float ax = r.x + 2.4f * std::cos(theta);
        const float az = r.z + 2.4f * std::sin(theta);
        const float step = 5.0f * static_cast<float>(world.dt) / 1000.0f;
        const float dist = flat(d.pos[0], d.pos[1], ax, az);
        // Snapping to the goal when one step would reach it prevents jitter around the point and
        // leaves the velocity at zero.
        if (step >= dist) {
            d.pos = {ax, az};
        } else if (!(dist < 0.0001f)) {
            d.vel = {5.0f * (ax - d.pos[0]) / dist, 5.0f * (az - d.pos[1]) / dist};
            d.pos = {d.pos[0] + (ax - d.pos[0]) / dist * step,
                     d.pos[1] + (az - d.pos[1]) / dist * step};
        }
    }
}

// Turns a landing from height into a shockwave. Rising above 2.5 arms a body and dropping below
// 0.3 fires; heights between change nothing, so small hops do not trigger it.
void State::slam(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    for (const auto& [id, at] : bodies) {
        const auto entry = airborne.find(id);
        if (entry == airborne.end()) {
            if (at.y > 2.5f)
                airborne[id] = {true, 0};
            continue;
        }
        auto& [armed, ready] = entry->second;
        if (at.y > 2.5f) {
            armed = true;
            continue;
        }
        if (!(at.y < 0.3f) || !armed)
            continue;
        // Disarms before the rest check, so a landing made during the 2500 ms rest is spent and
        // the body must climb again.
        armed = false;
        if (now < ready)
            continue;
        ready = saturating_add_u64(now, kSlamRest);
        const std::uint8_t team = side(world.team(id));
        world.fx(FxKind::shock, {at.x, 0.1f, at.z}, 3.2f, color(team));
        for (const auto& [other, p] : bodies) {
            const float d = ground_distance(p, at);
            if (side(world.team(other)) == team || !(d <= 3.2f) || !(p.y < 1.0f))
                continue;
            // Runs before rings and links, so a body hit here is spared their shocks for 600 ms.
            // The slam itself ignores existing protection.
            shocked[other] = saturating_add_u64(now, 600);
            Vec3 push{12.0f, 4.0f, 0.0f};
            // Pushes straight away from the landing point. The guard avoids dividing by a
            // near-zero distance, in which case the fixed direction above stays.
            if (!(d < 0.0001f))
                push = {12.0f * (p.x - at.x) / d, 4.0f, 12.0f * (p.z - at.z) / d};
            world.push(other, push);
            points[id] += 1.0f;
        }
        for (Drone& d : drones) {
            // fly has already marked any drone touched this tick as immune, so the same contact
            // cannot pay twice.
            if (d.team == team || now < d.immune || !(flat(d, at) <= 3.2f))
                continue;
            d.stun = saturating_add_u64(now, kDroneStun);
            d.immune = saturating_add_u64(now, kDroneImmune);
            points[id] += 2.0f;
        }
    }
}

// Moves each relay's cap between -1 for team 0 and 1 for team 1. Ownership changes at the ends,
// while a partly worn cap on the owner's side leaves the owner in place.
void State::capture(World& world, const Bodies& bodies) {
    const float dt_s = static_cast<float>(world.dt) / 1000.0f;
    const std::uint64_t now = world.t;
    for (std::size_t k = 0; k < 3; ++k) {
        const Vec3 R = kRelays[k];
        Relay& r = relays[k];
        const auto on = [&](Vec3 p) { return ground_distance(p, R) <= kRelayRadius && p.y < 3.0f; };
        float c[2] = {0.0f, 0.0f};
        for (const auto& [id, at] : bodies) {
            if (on(at))
                c[side(world.team(id))] += 1.0f;
        }
        for (const Drone& d : drones) {
            // A working drone weighs half a player. Sums of 1 and 0.5 are exact in float, so the
            // comparisons of diff with zero below are reliable.
            if (now >= d.stun && flat(d, R) <= kRelayRadius)
                c[side(d.team)] += 0.5f;
        }
        const float diff = c[1] - c[0];
        const float old = r.cap;
        if (diff != 0.0f) {
            const float a = std::fabs(diff);
            // A lone drone's lead fills an empty relay in about 5.6 s, and a lead of one player in
            // about 3.3 s. A lead of 3 gives 0.48 per second, and the factor stops at 2, or 0.6
            // per second.
            const float rate = a < 1.0f ? 0.18f : 0.3f * std::min(1.0f + 0.3f * (a - 1.0f), 2.0f);
            r.cap = std::clamp(r.cap + (diff > 0.0f ? 1.0f : -1.0f) * rate * dt_s, -1.0f, 1.0f);
        } else if (c[0] == 0.0f) {
            const float target = r.owner == 0 ? -1.0f : r.owner == 1 ? 1.0f : 0.0f;
            r.cap += std::clamp(target - r.cap, -0.1f * dt_s, 0.1f * dt_s);
        }
        const float now_cap = r.cap;
        const auto sign_of = [](float v) { return v >= 0.0f ? 1 : -1; };
        // Example: for owner 0, a step from -0.01 to 0.02 changes the sign away from -1, and the
        // relay turns neutral. The attackers must still fill it to the end to own it.
        if ((r.owner == 0 || r.owner == 1) && old != 0.0f &&
            (now_cap == 0.0f || sign_of(now_cap) != sign_of(old)) &&
            sign_of(now_cap) != (r.owner == 0 ? -1 : 1)) {
            r.owner = -1;
            world.fx(FxKind::shock, {R.x, 0.1f, R.z}, 6.0f, kWhite);
        }
        std::optional<std::int8_t> holder;
        if (now_cap <= -1.0f) {
            holder = 0;
        } else if (now_cap >= 1.0f) {
            holder = 1;
        }
        if (holder && *holder != r.owner) {
            r.owner = *holder;
            world.fx(FxKind::blast, {R.x, 2.0f, R.z}, 6.0f,
                     color(static_cast<std::uint8_t>(*holder)));
        }
        // Standing alone on a full relay earns nothing, because the cap no longer moves. A
        // contested one pays even then: one point per second to the side in the lead, or half that
        // to both sides when level.
        if (now_cap != old || (c[0] > 0.0f && c[1] > 0.0f)) {
            const float gain = diff == 0.0f ? 0.5f * dt_s : dt_s;
            for (const auto& [id, at] : bodies) {
                if (!on(at))
                    continue;
                const std::uint8_t team = side(world.team(id));
                if ((team == 0 && diff <= 0.0f) || (team == 1 && diff >= 0.0f))
                    points[id] += gain;
            }
        }
    }
}

// Shocks bodies that the expanding ring passed during this tick. A height of 1.0 or more clears
// it.
void State::rings(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    for (std::size_t k = 0; k < 3; ++k) {
        // Needed because the age reads 0 before the first launch, which would look like a ring
        // just leaving.
        if (now < ring_start(phase, k))
            continue;
        const Vec3 R = kRelays[k];
        const std::uint64_t e = ring_age(phase, k, now);
        if (ring_out(phase, k, now) && e < world.dt)
            world.fx(FxKind::zap, {R.x, 3.0f, R.z}, 5.0f, kWhite);
        // The band spans the whole distance swept since the last tick, plus 0.7 each way, so a
        // long tick cannot skip anyone. At age 500 with a 50 ms tick it covers 3.35 to 5.2 units.
        const float inner =
            kRingSpeed * static_cast<float>(saturating_sub(e, world.dt)) / 1000.0f - 0.7f;
        const float outer = kRingSpeed * static_cast<float>(e) / 1000.0f + 0.7f;
        for (const auto& [id, at] : bodies) {
            const float d = ground_distance(at, R);
            if (!(inner < d && d < outer && d < kRingReach) || !(at.y < 1.0f))
                continue;
            const auto s = shocked.find(id);
            if (s != shocked.end() && now < s->second)
                continue;
            shocked[id] = saturating_add_u64(now, 1000);
            Vec3 push{0.0f, 5.0f, 13.0f};
            if (!(d < 0.0001f))
                push = {13.0f * (at.x - R.x) / d, 5.0f, 13.0f * (at.z - R.z) / d};
            world.push(id, push);
            world.fx(FxKind::zap, at + Vec3{0.0f, 1.0f, 0.0f}, 1.6f, kWhite);
        }
    }
}

// Shocks opponents who touch the line between two relays of one owner. The 5.5 margin at both ends
// leaves the capture circles clear, so contesting a relay does not set it off.
void State::links(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    for (const auto& [a, b] : kPairs) {
        const std::int8_t t = relays[a].owner;
        if (t < 0 || t > 1 || relays[b].owner != t)
            continue;
        const Vec3 A = kRelays[a];
        const Vec3 B = kRelays[b];
        for (const auto& [id, at] : bodies) {
            if (side(world.team(id)) == t || !(ground_distance(at, A) > 5.5f) ||
                !(ground_distance(at, B) > 5.5f) || !(at.y < 1.3f))
                continue;
            if (!(kit::seg_dist(at, A, B) < 0.6f))
                continue;
            const auto s = shocked.find(id);
            if (s != shocked.end() && now < s->second)
                continue;
            shocked[id] = saturating_add_u64(now, 1000);
            const Pawn* p = world.pawn(id);
            const Vec3 v = p ? p->vel : Vec3{};
            const float speed = std::sqrt(v.x * v.x + v.z * v.z);
            Vec3 push{0.0f, 4.0f, 12.0f};
            // Throws a moving body back against its own course, and uses the fixed direction when
            // it is too slow to have a clear one.
            if (speed > 1.0f)
                push = {-12.0f * v.x / speed, 4.0f, -12.0f * v.z / speed};
            world.push(id, push);
            world.fx(FxKind::zap, at + Vec3{0.0f, 1.0f, 0.0f}, 1.8f,
                     color(static_cast<std::uint8_t>(t)));
        }
    }
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // All five passes use this one reading of positions. Their order matters: drones move before
    // they count towards capture, and ownership is settled before links and the drain look at it.
    const Bodies bodies = world.bodies();
    fly(world, bodies);
    slam(world, bodies);
    capture(world, bodies);
    rings(world, bodies);
    links(world, bodies);

    const float dt_s = static_cast<float>(world.dt) / 1000.0f;
    // The drain factor stays 1 for the first 60 s and climbs to 2.5 at 120 s; at 90 s it is 1.75.
    const float surge =
        1.0f + 1.5f * std::clamp((static_cast<float>(now) - 60000.0f) / 60000.0f, 0.0f, 1.0f);
    const std::size_t h[2] = {held(0), held(1)};
    for (std::uint8_t k = 0; k < 2; ++k) {
        // With three relays at most one team can hold two, so the two powers cannot both fall in
        // one tick. Without surge, two relays empty a full 100 in about 91 s and three in half
        // that.
        if (h[k] < 2)
            continue;
        float& enemy = power[k ^ 1u];
        enemy = std::max(0.0f, enemy - surge * (h[k] == 2 ? 1.1f : 2.2f) * dt_s);
    }

    for (const auto& [id, at] : bodies) {
        const std::uint8_t team = side(world.team(id));
        world.set_score(id, base(id));
        world.progress(id, ceil_u32(power[team]), 100);
        const std::size_t mine = held(team);
        const char* status = mine <= 1   ? "take two to drain them"
                             : mine == 2 ? "draining · hold"
                                         : "full grid · draining fast";
        world.hint(id,
                   fmt::format("Team {} · {}/3 relays · {}", teams::team(team).name, mine, status));
    }

    if (power[0] <= 0.0f) {
        won = 1;
        settle(world, true, 1);
    } else if (power[1] <= 0.0f) {
        won = 0;
        settle(world, true, 0);
    }
}

// Final scores come out at 360 to 500 for winners, 100 to 240 for losers and 160 to 300 when
// undecided, so any winner outranks any loser.
void State::settle(World& world, bool decided, std::uint8_t winner) {
    for (std::uint32_t id : world.live()) {
        const std::int64_t bonus = !decided ? 100 : side(world.team(id)) == winner ? 300 : 40;
        world.set_score(id, std::clamp<std::int64_t>(base(id) + bonus, 0, 500));
        world.finish(id);
    }
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    // A power gap under 0.5 counts as undecided, and settle then ignores the winner passed here.
    settle(world, std::fabs(power[0] - power[1]) >= 0.5f, power[0] <= power[1] ? 1 : 0);
}

// Draws from stored state at a time t that may lie between ticks. Each kind of prop has its own
// block of 0x10000 ids, with the index in the low bits, which keeps ids distinct between kinds.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::size_t k = 0; k < 3; ++k) {
        const auto id = static_cast<std::uint32_t>(k);
        const Vec3 R = kRelays[k];
        const Relay& r = relays[k];
        const std::uint64_t start = ring_start(phase, k);
        const std::uint64_t wait = ring_wait(phase, k, t);
        float d = 0.0f;
        // Builds a launch warning from 0 to 1 over the last 1200 ms; with 300 ms to go, d is 0.75.
        // It brightens the disc and swells the column and orb.
        if (saturating_add_u64(t, 1200) >= start && wait <= 1200)
            d = 1.0f - static_cast<float>(wait) / 1200.0f;
        const std::uint32_t oc = owner_color(r);

        Prop& disc = props.disc(0x10000 + id, R.x, R.z, 0.0f, 5.0f);
        disc.color = r.cap == 0.0f ? kWhite : r.cap < 0.0f ? color(0) : color(1);
        disc.emissive = 1.5f + d;
        disc.set_fill(std::min(1.0f, std::fabs(r.cap)));
        const float s = 0.7f + 0.5f * d;
        Prop& column = props.add(0x20000 + id, shape::column, {R.x, 10.0f, R.z}, {s, 10.0f, s});
        column.color = oc;
        column.alpha = 0.4f + 0.3f * d;
        Prop& orb = props.orb(0x30000 + id, {R.x, 3.2f, R.z}, 0.7f + 0.4f * d);
        orb.color = d > 0.0f ? kWhite : oc;
        orb.emissive = 2.0f + 2.0f * d;

        if (!ring_out(phase, k, t))
            continue;
        // The floor of 0.3 avoids a zero-sized ring at the instant of launch.
        const float radius =
            std::max(kRingSpeed * static_cast<float>(ring_age(phase, k, t)) / 1000.0f, 0.3f);
        const float f = 1.0f - radius / kRingReach;
        Prop& ring = props.ring(0x40000 + id, R.x, R.z, 0.0f, radius);
        ring.color = kWhite;
        ring.emissive = 3.0f;
        ring.alpha = 0.3f + 0.7f * f;
        Prop& high = props.ring(0x50000 + id, R.x, R.z, 0.5f, radius);
        high.color = oc;
        high.emissive = 1.5f;
        high.alpha = 0.5f * f;
    }

    for (std::uint32_t j = 0; j < 3; ++j) {
        const auto [a, b] = kPairs[j];
        const std::int8_t t2 = relays[a].owner;
        if (t2 < 0 || t2 > 1 || relays[b].owner != t2)
            continue;
        const Vec3 A = kRelays[a];
        const Vec3 B = kRelays[b];
        const float len = ground_distance(A, B);
        float ux = 0.0f;
        float uz = 0.0f;
        if (!(len < 0.0001f)) {
            ux = (B.x - A.x) / len;
            uz = (B.z - A.z) / len;
        }
        // Beams start and stop at the disc edges. Relays 0 and 1 are 34 apart, so their beam is 24
        // long.
        Prop& beam = props.beam(0x60000 + j, {A.x + 5.0f * ux, 1.0f, A.z + 5.0f * uz},
                                {B.x - 5.0f * ux, 1.0f, B.z - 5.0f * uz}, 0.16f);
        beam.color = color(static_cast<std::uint8_t>(t2));
    }

    for (std::uint8_t k = 0; k < 2; ++k) {
        // Height runs from 0.2 to 14.2, so an empty meter remains visible. At power 50, w is 7.2,
        // and centre and vertical scale are both 3.6.
        const float w = 0.2f + 14.0f * std::clamp(power[k], 0.0f, 100.0f) / 100.0f;
        const bool drained = held(k ^ 1u) >= 2;
        // While the other team holds two relays, the meter alternates between two opacities every
        // 200 ms.
        const float alpha = drained && (t / 200) % 2 == 1 ? 0.25f : 0.6f;
        const float x = k == 0 ? -1.6f : 1.6f;
        Prop& meter =
            props.add(0x70000 + k, shape::column, {x, w / 2.0f, 0.0f}, {0.6f, w / 2.0f, 0.6f});
        meter.color = color(k);
        meter.alpha = alpha;
        Prop& foot = props.ring(0x80000 + k, x, 0.0f, 0.0f, 1.0f);
        foot.color = color(k);
        foot.emissive = 1.5f;
    }

    for (const Drone& d : drones) {
        const bool stunned = t < d.stun;
        const auto id = d.n & 0xffffu;
        const Vec3 p = kit::drone_ahead({d.pos[0], stunned ? 0.6f : 1.3f, d.pos[1]},
                                        {d.vel[0], 0.0f, d.vel[1]}, d.at, t, kDroneAhead);
        Prop& body = props.add(0x90000 + id, shape::drone, p, {0.9f, 0.9f, 0.9f});
        body.color = !stunned || (t / 150) % 2 == 1 ? color(d.team) : kWhite;
        body.yaw = std::atan2(d.vel[0], d.vel[1]);
        body.emissive = stunned ? 0.8f : 2.5f;
        if (!stunned)
            continue;
        Prop& disc = props.add(0xa0000 + id, shape::disc, {p.x, 0.04f, p.z}, {1.4f, 0.02f, 1.4f});
        disc.color = kWhite;
        float left = 0.0f;
        // Recovers the stun's start from its end; the guard prevents an unsigned wrap. The disc
        // shrinks with the time left: 1500 ms into a stun it is two-thirds full.
        if (d.stun >= kDroneStun) {
            const std::uint64_t began = d.stun - kDroneStun;
            left = t >= began ? 1.0f - static_cast<float>(t - began) / 4500.0f : 1.0f;
        }
        disc.set_fill(left);
    }

    for (const auto& [id, team] : teams) {
        Prop& orb = props.orb(0xb0000 + (id & 0xffffu), {}, 0.16f);
        orb.anchor = id;
        orb.color = color(team);
    }
}

// Suggests where a player should go and whether to jump. A slam on a close opponent comes first,
// then a drone that can be stunned, then the best relay.
Guide State::hint(std::uint64_t now, const Pawn& me, std::span<const Pawn> all) const {
    const std::uint8_t mine = side(me.team);
    const auto air = airborne.find(me.id);
    // No entry means this player has not yet risen above 2.5, so no rest period can be running.
    const bool ready = air == airborne.end() || now >= air->second.second;

    const Pawn* enemy = nullptr;
    float enemy_d = 0.0f;
    for (const Pawn& p : all) {
        if (p.out != 0 || !p.present || side(p.team) == mine || !(p.pos.y < 1.0f))
            continue;
        const float d = ground_distance(p.pos, me.pos);
        if (d <= 7.0f && (!enemy || total_less(d, enemy_d))) {
            enemy = &p;
            enemy_d = d;
        }
    }
    // Even while resting, a player already above 0.5 is steered at the opponent.
    if (enemy && (ready || me.pos.y > 0.5f))
        return Guide{enemy->pos, true};

    const Drone* drone = nullptr;
    float drone_d = 0.0f;
    for (const Drone& d : drones) {
        if (d.team == mine || now < d.immune)
            continue;
        const float dist = flat(d, me.pos);
        if (dist <= 9.0f && (!drone || total_less(dist, drone_d))) {
            drone = &d;
            drone_d = dist;
        }
    }
    if (drone)
        return Guide{Vec3{drone->pos[0], 0.0f, drone->pos[1]}, false};

    std::size_t best = 0;
    float best_cost = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        const Vec3 R = kRelays[k];
        const float mine_d = ground_distance(me.pos, R);
        std::int64_t foes = 0;
        std::int64_t ahead = 0;
        for (const Pawn& p : all) {
            if (p.out != 0 || !p.present)
                continue;
            const float d = ground_distance(p.pos, R);
            if (side(p.team) != mine && d <= kRelayRadius)
                ++foes;
            if (p.id != me.id && side(p.team) == mine && d < mine_d)
                ++ahead;
        }
        for (const Drone& d : drones) {
            if (d.team != mine && now >= d.stun && flat(d, R) <= kRelayRadius)
                ++foes;
        }
        const bool safe = relays[k].owner == mine && std::fabs(relays[k].cap) > 0.99f && foes == 0;
        // The 60 steers players away from relays that need no help, and 9 per surplus team-mate
        // already closer avoids crowding. The seeded term depends on player and relay but not on
        // time, so it varies choices without making them flicker.
        const float cost = mine_d + (safe ? 60.0f : 0.0f) +
                           9.0f * static_cast<float>(std::max<std::int64_t>(ahead - foes, 0)) +
                           30.0f * frac(seed, 31 * static_cast<std::uint64_t>(me.id) + k);
        if (k == 0 || total_less(cost, best_cost)) {
            best = k;
            best_cost = cost;
        }
    }
    const Vec3 R = kRelays[best];
    // Gives each id its own angle, so players sent to one relay spread around it.
    const float a = 2.4f * static_cast<float>(me.id);
    const Vec3 goal{R.x + 2.6f * std::cos(a), 0.0f, R.z + 2.6f * std::sin(a)};
    const float dist = ground_distance(me.pos, R);
    const std::uint64_t start = ring_start(phase, best);
    bool jump = false;
    // Jumps in the last 300 ms before a launch, as a player near the centre would have no time to
    // react afterwards.
    if (saturating_add_u64(now, 1200) >= start && ring_wait(phase, best, now) < 300) {
        jump = dist < 10.0f;
    } else if (ring_out(phase, best, now)) {
        const float gap =
            dist - kRingSpeed * static_cast<float>(ring_age(phase, best, now)) / 1000.0f;
        // A positive gap means the ring has not yet arrived. At 9 units per second, 0.35 s is a
        // gap of 3.15 units.
        jump = gap > 0.0f && gap / 9.0f < 0.35f && dist < 10.0f;
    }
    return Guide{goal, jump};
}

std::string State::banner(std::uint64_t t) const {
    std::string message;
    if (won) {
        message = fmt::format("{} wins the grid", teams::team(*won).name);
    } else if (held(0) >= 2 || held(1) >= 2) {
        // Given the branch condition, if team 0 lacks two relays then team 1 has them.
        const std::uint8_t major = held(0) >= 2 ? 0 : 1;
        const auto& m = teams::team(major).name;
        const auto& e = teams::team(major ^ 1u).name;
        message = held(major) == 3 ? fmt::format("{} holds the full grid · {} draining fast", m, e)
                                   : fmt::format("{} holds two relays · {} draining", m, e);
    } else if (t < 60000) {
        message = "Hold two relays to drain the enemy · jump rings and links · land a jump on them";
    } else {
        message = "OVERCHARGE · drain rising · take two relays";
    }
    return fmt::format("CYAN {} · MAGENTA {} · {}", ceil_u32(power[0]), ceil_u32(power[1]),
                       message);
}

}  // namespace kovali_gameplay::show::power_grid

// Returns a message for a rejected state and nullopt for an accepted one. Drone teams must be 0 or
// 1 because fly and slam compare them directly with folded sides, without masking them first.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::power_grid::State>::check(const State& s) {
    if (s.phase > 2999)
        return fmt::format("ring phase {} is beyond 2999 ms", s.phase);
    for (const auto& r : s.relays) {
        if (r.owner < -1 || r.owner > 1)
            return fmt::format("a relay is owned by team {}", r.owner);
    }
    for (const auto& d : s.drones) {
        if (d.team > 1)
            return fmt::format("drone {} flies for team {}", d.n, d.team);
    }
    return std::nullopt;
}
