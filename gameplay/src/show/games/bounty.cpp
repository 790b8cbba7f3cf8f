/*
 * Runs a keep-away round in which one bounty is loose, carried by a pawn or held by a drone, and
 * whoever holds it earns points at a rate that climbs with time. State's kind, who and since
 * record the holder and the time of the last change; take hands the bounty over, while tick and
 * fell can also drop it back to loose. Each tick first settles touches, then credits the holder,
 * moves the drones through hunt and fly, and finally refreshes scores and hint texts. The arena
 * tables feed drone flight, the movement guide and the drawn scene alike, so all three must read
 * them through turn with the same turned flag.
 */
#include "kovali/gameplay/show/bounty.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::bounty {
namespace {

using namespace kovali_gameplay::show::palette;

struct Box {
    // Centre and half extents in the ground plane, plus the height of the upper surface. Nothing
    // here stores a lower edge.
    float cx, cz, hx, hz, top;
};

// Centre platform, corner blocks, towers.
constexpr std::array<Box, 7> kBlocks = {
    Box{0, 0, 4.5f, 4.5f, 3.2f},     Box{19, 19, 3.5f, 3.5f, 3.2f},  Box{-19, 19, 3.5f, 3.5f, 3.2f},
    Box{-19, -19, 3.5f, 3.5f, 3.2f}, Box{19, -19, 3.5f, 3.5f, 3.2f}, Box{21, 0, 3.0f, 3.0f, 7.0f},
    Box{-21, 0, 3.0f, 3.0f, 7.0f}};
constexpr std::array<Box, 6> kWalls = {
    Box{0, 12.5f, 6, 0.5f, 3.2f},  Box{0, -12.5f, 6, 0.5f, 3.2f},  Box{11, 8, 0.5f, 3.5f, 3.2f},
    Box{-11, 8, 3.5f, 0.5f, 3.2f}, Box{-11, -8, 0.5f, 3.5f, 3.2f}, Box{11, -8, 3.5f, 0.5f, 3.2f}};
constexpr std::array<std::array<float, 2>, 4> kPads = {
    std::array<float, 2>{12, 0}, {-12, 0}, {0, 24}, {0, -24}};
// Shared by floor_at, hint, scene and banner. The literals 57000 and 60800 in scene and banner are
// offsets from this moment, as is the 800 ms sinking time, so they have to move together with it.
constexpr std::uint64_t kWallsDown = 60000;
// Counted from since, and applied to a pawn holder and a drone holder alike.
constexpr std::uint64_t kShield = 1500;
// The height equals the top of the centre block, so the loose bounty is picked up from on top of
// it.
constexpr Vec3 kLoose{0.0f, 3.2f, 0.0f};

// Mirrors the layout across the line x = z by swapping both the centre and the half extents: the
// tower at (21, 0) lands at (0, 21). Swapping the centre alone would leave long walls lying the
// wrong way.
Box turn(Box b, bool turned) {
    return turned ? Box{b.cz, b.cx, b.hz, b.hx, b.top} : b;
}

std::array<float, 2> turn(std::array<float, 2> p, bool turned) {
    return turned ? std::array<float, 2>{p[1], p[0]} : p;
}

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

float distance3(Vec3 a, Vec3 b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

Vec3 up(Vec3 p, float dy) {
    return {p.x, p.y + dy, p.z};
}

std::uint32_t shield_colour(std::uint64_t t, std::uint64_t since) {
    // Flickers between white and amber in 100 ms steps while the shield lasts, then stays amber.
    if (t < saturating_add_u64(since, kShield))
        return (t / 100) % 2 == 0 ? kWhite : kAmber;
    return kAmber;
}

// Moves by at most the given step and never overshoots the goal. The step must not be negative,
// because std::clamp needs its lower bound to be no greater than its upper one.
float toward(float from, float to, float most) {
    return from + std::clamp(to - from, -most, most);
}

}  // namespace

float rate(std::uint64_t t) {
    return t < 30000 ? 1.0f : (t < 60000 ? 2.0f : 3.0f);
}

// Integral of rate over time, in points: what a single holder would have by t after holding from
// the start. At 70000 ms it gives 30 + 2 * 30 + 3 * 10 = 120. The tier limits must match those in
// rate, and clamping before the subtraction stops the unsigned value from wrapping below 30000.
float total(std::uint64_t t) {
    const auto ms = [](std::uint64_t v) { return static_cast<float>(v) / 1000.0f; };
    return ms(std::min<std::uint64_t>(t, 30000)) +
           2.0f * ms(std::clamp<std::uint64_t>(t, 30000, 60000) - 30000) +
           3.0f * ms(saturating_sub(t, 60000));
}

// Highest surface under a point, or 0 on open ground. Footprints are widened by 1.2 so that a
// drone is lifted before its centre reaches an edge.
float floor_at(bool turned, float x, float z, std::uint64_t now) {
    float h = 0.0f;
    for (const Box& raw : kBlocks) {
        const Box b = turn(raw, turned);
        if (std::fabs(x - b.cx) <= b.hx + 1.2f && std::fabs(z - b.cz) <= b.hz + 1.2f)
            h = std::max(h, b.top);
    }
    // Once the walls start to sink they stop counting at once, although scene still draws them for
    // another 800 ms.
    if (now < kWallsDown) {
        for (const Box& raw : kWalls) {
            const Box w = turn(raw, turned);
            if (std::fabs(x - w.cx) <= w.hx + 1.2f && std::fabs(z - w.cz) <= w.hz + 1.2f)
                h = std::max(h, 3.2f);
        }
    }
    return h;
}

// Clips the ground-plane segment against each wall grown by margin, narrowing the overlap interval
// from 0 to 1 on x and then on z. Height and time are ignored, so the caller has to check that the
// walls still stand.
bool wall_ahead(bool turned, Vec3 from, Vec3 to, float margin) {
    for (const Box& raw : kWalls) {
        const Box w = turn(raw, turned);
        float enter = 0.0f;
        float exit = 1.0f;
        bool miss = false;
        for (const auto& [a, d, c, hs] :
             {std::array<float, 4>{from.x, to.x - from.x, w.cx, w.hx},
              std::array<float, 4>{from.z, to.z - from.z, w.cz, w.hz}}) {
            const float lo = c - hs - margin;
            const float hi = c + hs + margin;
            // A segment parallel to this axis would divide by nearly zero. It either lies between
            // the two planes, which leaves the interval untouched, or misses the wall entirely.
            if (std::fabs(d) < 0.000001f) {
                if (!(lo < a && a < hi))
                    miss = true;
                continue;
            }
            const float t1 = (lo - a) / d;
            const float t2 = (hi - a) / d;
            enter = std::max(enter, std::min(t1, t2));
            exit = std::min(exit, std::max(t1, t2));
        }
        // An interval that is still ordered after both axes means that some part of the segment is
        // inside the wall on x and z at once.
        if (!miss && enter <= exit)
            return true;
    }
    return false;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    // The lowest seed bit picks one of the two layouts, so an odd seed gives the mirrored arena.
    s.turned = (seed & 1) != 0;
    s.next_pulse = 6000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Sixteen slots on a circle of radius 9, so index 16 falls on slot 0 again. fell repeats this
// formula and must stay in step with it.
Vec3 State::spawn(std::uint64_t index) const {
    const float a = static_cast<float>(index) * kTwoPi / 16.0f + 0.2f;
    return {9.0f * std::cos(a), 0.1f, 9.0f * std::sin(a)};
}

void State::start(World& world) {
    const std::size_t n = world.pawns.size();
    // Fewer pawns get more drones: one pawn meets three, two to four meet two, five to seven meet
    // one, and eight or more meet none. The count never exceeds the three corners below.
    const std::size_t count = n < 2 ? 3 : (n < 5 ? 2 : (n < 8 ? 1 : 0));
    constexpr std::array<Vec3, 3> kCorners = {Vec3{-26, 1.5f, -26}, Vec3{26, 1.5f, 26},
                                              Vec3{26, 1.5f, -26}};
    // Numbers start at 1 and arrivals are staggered by 9 s, at 5000, 14000 and 23000 ms.
    for (std::size_t d = 0; d < count; ++d)
        drones.push_back(Hunter{static_cast<std::uint32_t>(d + 1),
                                kCorners[d],
                                {},
                                5000 + 9000 * static_cast<std::uint64_t>(d),
                                0});
}

// Hands the bounty to a pawn (1) or a drone (2) and knocks back the bodies within 4.5 of c,
// sparing a pawn that has just become the holder. The caller checks reach and shield first, as
// nothing here refuses a transfer.
void State::take(World& world, std::uint8_t new_kind, std::uint32_t holder, Vec3 c) {
    const std::uint64_t now = world.t;
    // Read before kind and who are overwritten below. Taking from a drone or from the loose state
    // leaves no loser, so last_holder keeps its earlier value.
    const std::optional<std::uint32_t> loser =
        kind == 1 ? std::optional<std::uint32_t>(who) : std::nullopt;
    if (loser) {
        last_holder = *loser;
        last_until = saturating_add_u64(now, 2500);
    }
    for (const auto& [id, at] : world.bodies()) {
        if ((new_kind == 1 && id == holder) || !(distance3(at, c) <= 4.5f))
            continue;
        const float e = length(at.x - c.x, at.z - c.z);
        // A body standing exactly at c has no direction away from it, so it is pushed along +x
        // instead of dividing by zero.
        const float dx = e < 0.0001f ? 1.0f : (at.x - c.x) / e;
        const float dz = e < 0.0001f ? 0.0f : (at.z - c.z) / e;
        world.push(id, {9.0f * dx, 3.5f, 9.0f * dz});
        // The robbed pawn stays dazed twice as long as bystanders. The same deadline goes into
        // dazed, which silences the movement guide until then.
        const std::uint64_t until = saturating_add_u64(now, loser == id ? 900 : 450);
        if (Pawn* p = world.pawn(id); p && p->out == 0)
            p->frozen_until = until;
        dazed[id] = until;
    }
    kind = new_kind;
    who = holder;
    since = now;
    world.fx(FxKind::spark, up(c, 1.2f), 3.0f, kAmber);
    world.fx(FxKind::shock, up(c, 0.1f), 3.0f, kAmber);
}

// Turns earnings into scores relative to a shared divisor, so a score can fall when somebody else
// pulls ahead.
void State::scores(World& world) const {
    float best = 0.0f;
    for (const auto& [id, e] : earned)
        best = std::max(best, e);
    const float n = static_cast<float>(std::max<std::size_t>(world.pawns.size(), 1));
    // The expected share shrinks with the crowd: four pawns hit the 0.25 cap, ten give 0.15, and
    // from nineteen on it stays at 0.08.
    const float f = std::clamp(1.5f / n, 0.08f, 0.25f);
    const float t = total(world.t);
    // The divisor is the largest of the best earnings, a share of what was on offer, a capped
    // drone share, and 1 to avoid dividing by zero. With four pawns at 60 s, 90 points were on
    // offer, so it is at least 22.5; if that is the largest, 11.25 earned gives 220 + 40 = 260. As
    // it is never below the best earnings, a score tops out at 480.
    const float d = std::max({best, f * t, std::min(1.6f * drone_earned, 0.7f * t), 1.0f});
    for (const Pawn& p : world.pawns) {
        if (p.out != 0)
            continue;
        const auto it = earned.find(p.id);
        const float e = it == earned.end() ? 0.0f : it->second;
        world.set_score(p.id, std::clamp<std::int64_t>(saturate_i64(e * 440.0f / d) + 40, 0, 500));
    }
}

// The order matters: a vanished holder is cleared before touches are tested, and touches are
// settled before earnings, so a new holder is credited for the whole tick in which it took the
// bounty.
void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const float dt = static_cast<float>(world.dt) / 1000.0f;
    const auto bodies = world.bodies();
    const auto body = [&](std::uint32_t id) {
        return std::find_if(bodies.begin(), bodies.end(),
                            [&](const auto& b) { return b.first == id; }) != bodies.end();
    };

    // A carrier missing from the bodies can neither be touched nor earn, so the bounty returns to
    // the centre. Resetting since starts the 600 ms wait before the next pickup.
    if (kind == 1 && !body(who)) {
        kind = 0;
        since = now;
        world.fx(FxKind::spark, {0.0f, 4.4f, 0.0f}, 3.0f, kAmber);
    }

    for (const auto& [id, at] : bodies) {
        // The cooldown belongs to the body and not to the pad, so hopping to another pad within
        // 1200 ms does not launch it again.
        if (const auto r = pad_ready.find(id); r != pad_ready.end() && now < r->second)
            continue;
        if (!(at.y < 0.4f))
            continue;
        for (const auto& raw : kPads) {
            const auto pad = turn(raw, turned);
            if (!(length(at.x - pad[0], at.z - pad[1]) < 1.8f))
                continue;
            pad_ready[id] = saturating_add_u64(now, 1200);
            world.push(id, {0.0f, 17.0f, 0.0f});
            world.fx(FxKind::shock, {at.x, 0.1f, at.z}, 3.0f, kCyan);
            break;
        }
    }

    // The body nearest to p passing the test; a later one only when strictly nearer.
    const auto nearest = [&](auto measure, auto test) {
        std::optional<std::pair<std::uint32_t, Vec3>> best;
        float best_d = 0.0f;
        for (const auto& b : bodies) {
            const float d = measure(b.second);
            if (!test(b, d))
                continue;
            if (!best || total_less(d, best_d)) {
                best = b;
                best_d = d;
            }
        }
        return best;
    };
    if (kind == 0) {
        // The distance includes height: from the ground directly below, 3.2 is more than the 2.2
        // reach, so a body has to be up near the platform top.
        const auto c = nearest([](Vec3 p) { return distance3(p, kLoose); },
                               [](const auto&, float d) { return d <= 2.2f; });
        if (c && now >= saturating_add_u64(since, 600))
            take(world, 1, c->first, c->second);
    } else if (kind == 1) {
        const Vec3 h = world.pos(who);
        // The previous carrier is locked out for longer than the others. After a steal at 10000
        // ms, anyone else may touch from 11500, but the robbed pawn only from 12500.
        const auto c = nearest([&](Vec3 p) { return distance3(p, h); },
                               [&](const auto& b, float d) {
                                   return d <= 1.5f && b.first != who &&
                                          !(b.first == last_holder && now < last_until);
                               });
        const auto hunter = std::find_if(drones.begin(), drones.end(), [&](const Hunter& d) {
            return d.arrive <= now && d.stun <= now && reboot <= now &&
                   distance3(d.p, up(h, 1.0f)) <= 1.7f;
        });
        if (now >= saturating_add_u64(since, kShield)) {
            // A pawn in reach wins over a drone in the same tick. Among drones, the first in the
            // list that is in reach takes it, not the nearest.
            if (c) {
                take(world, 1, c->first, c->second);
            } else if (hunter != drones.end()) {
                take(world, 2, hunter->n, h);
                world.fx(FxKind::zap, up(h, 1.0f), 2.5f, kRed);
            }
        }
    } else {
        const auto hunter =
            std::find_if(drones.begin(), drones.end(), [&](const Hunter& d) { return d.n == who; });
        if (hunter == drones.end()) {
            kind = 0;
        } else {
            const Vec3 q = hunter->p;
            const auto c =
                nearest([&](Vec3 p) { return length(p.x - q.x, p.z - q.z); },
                        [&](const auto& b, float d) {
                            // Reach is measured on the ground with a separate height band, because
                            // the drone hovers above the bodies: one hovering at 1.4 can be
                            // touched from the floor.
                            return d <= 1.9f && std::fabs(b.second.y + 1.0f - q.y) < 2.4f;
                        });
            if (c && now >= saturating_add_u64(since, kShield)) {
                take(world, 1, c->first, c->second);
                // The robbed drone alone is stunned for 2500 ms, while reboot keeps all drones
                // from chasing or stealing for 1200 ms.
                hunter->stun = saturating_add_u64(now, 2500);
                reboot = saturating_add_u64(now, 1200);
                world.fx(FxKind::zap, q, 2.5f, kCyan);
            }
        }
    }

    // Points are rate times seconds, so a 50 ms tick at 45 s adds 2 * 0.05 = 0.1.
    if (kind == 1)
        earned[who] += rate(now) * dt;
    else if (kind == 2)
        drone_earned += rate(now) * dt;

    // Worked out after the transfers above, since kind and who may have changed. It stays empty
    // when the carrier is not in play, and then the drones hover, the pulse is skipped and the
    // others get an empty hint.
    std::optional<Vec3> holder;
    Vec3 holder_vel{};
    if (kind == 0) {
        holder = kLoose;
    } else if (kind == 1) {
        if (const Pawn* p = world.pawn(who); p && p->present && p->out == 0) {
            holder = p->pos;
            holder_vel = p->vel;
        }
    } else if (const auto h = std::find_if(drones.begin(), drones.end(),
                                           [&](const Hunter& d) { return d.n == who; });
               h != drones.end()) {
        // Lowers the drone's position to roughly floor level, so that distances and the pulse
        // refer to the ground below it.
        holder = up(h->p, -1.2f);
    }
    hunt(world, holder, holder_vel, dt);

    // Records when the drone positions were last updated; scene carries them forward from this
    // time.
    stamp = now;
    if (now >= next_pulse) {
        const float f = std::min(static_cast<float>(now) / 60000.0f, 1.0f);
        // The gap shrinks from 6000 ms to 3500 ms over the first minute, for example 4750 ms at 30
        // s. The timer advances even while the bounty is loose, so such a pulse is dropped and not
        // postponed.
        next_pulse = saturating_add_u64(now, static_cast<std::uint64_t>(6000.0f - 2500.0f * f));
        if (holder && kind != 0) {
            pulse = {now, *holder};
            world.fx(FxKind::shock, up(*holder, 0.1f), 7.0f, kAmber);
        }
    }

    scores(world);

    // The progress goal is what a single holder would earn by carrying for the entire round.
    const auto target = static_cast<std::uint32_t>(total(world.duration));
    for (const auto& [id, at] : bodies) {
        const auto e = earned.find(id);
        world.progress(id, e == earned.end() ? 0 : static_cast<std::uint32_t>(e->second), target);
        std::string text;
        if (kind == 0) {
            text = "Bounty is loose · centre platform";
        } else if (kind == 1 && who == id) {
            text = fmt::format("You carry the bounty · x{} · stay out of reach", rate(now));
        } else if (holder) {
            // Rounded to steps of five, so 13 shows as 15 and 12 as 10.
            const auto metres =
                static_cast<std::int64_t>(std::round(distance3(at, *holder) / 5.0f)) * 5;
            text =
                fmt::format("{} · {} m{}", kind == 1 ? "Catch the carrier" : "A drone has it",
                            metres, now < saturating_add_u64(since, kShield) ? " · shielded" : "");
        }
        world.hint(id, std::move(text));
    }
}

// Steers one drone for one tick with a limited turn rate, climbing over obstacles as needed.
// Headings are measured from +z towards +x, which is why atan2 takes x first and the sine drives
// x.
void State::fly(Hunter& h, Vec3 target, float min_height, float speed, float turn_rate,
                std::uint64_t now, float dt) const {
    const float gx = target.x - h.p.x;
    const float gz = target.z - h.p.z;
    const float gl = length(gx, gz);
    const float ux = gl < 0.0001f ? 0.0f : gx / gl;
    const float uz = gl < 0.0001f ? 0.0f : gz / gl;
    // A drone at rest has no heading, so it starts out facing the target and loses no time
    // turning.
    const float a0 = h.v.x == 0.0f && h.v.z == 0.0f ? std::atan2(ux, uz) : std::atan2(h.v.x, h.v.z);
    const float a1 = std::atan2(ux, uz);
    // Brings the difference into the range from -pi to pi so that the drone turns the short way.
    // From 3.0 to -3.0 the raw difference is -6; fmod leaves about -2.86, adding a full turn gives
    // 3.43, and the result is a turn of 0.28.
    float delta = std::fmod(a1 - a0 + kPi, kTwoPi);
    if (delta < 0.0f)
        delta += kTwoPi;
    delta -= kPi;
    delta = std::clamp(delta, -turn_rate * dt, turn_rate * dt);
    const float a = a0 + delta;
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const float nx = std::clamp(h.p.x + speed * dt * sa, -29.0f, 29.0f);
    const float nz = std::clamp(h.p.z + speed * dt * ca, -29.0f, 29.0f);
    // Looking 3.5 ahead starts the climb before the drone reaches a block.
    const float ahead = floor_at(turned, h.p.x + 3.5f * sa, h.p.z + 3.5f * ca, now);
    const float ground =
        std::max({floor_at(turned, h.p.x, h.p.z, now), floor_at(turned, nx, nz, now), ahead});
    const float want = std::max(ground + 1.4f, min_height);
    h.p.y = toward(h.p.y, want, 8.0f * dt);
    // Moves sideways only with more than 0.7 clearance over the new spot, otherwise it keeps
    // climbing in place. Next to a 7.0 tower it aims for 8.4 and can cross once above 7.7.
    if (floor_at(turned, nx, nz, now) + 0.7f < h.p.y) {
        h.p.x = nx;
        h.p.z = nz;
    }
    // Kept even when the sideways move was held back, so the next tick turns on from this heading.
    h.v = {speed * sa, 0.0f, speed * ca};
}

// Chooses each drone's behaviour from who holds the bounty: chase a pawn, flee or escort when a
// drone has it, hover when it is loose.
void State::hunt(World& world, std::optional<Vec3> holder, Vec3 holder_vel, float dt) {
    const std::uint64_t now = world.t;
    // Grows from 0 to 1 over the round and raises chase speed from 10.5 to 13 and turn rate from
    // 1.9 to 2.6. The test for 0 also avoids 0 / 0 when the duration is 0.
    const float phi =
        now == 0 ? 0.0f
                 : std::min(static_cast<float>(now) / static_cast<float>(world.duration), 1.0f);
    const auto bodies = world.bodies();
    const auto hover = [&](Hunter& h) {
        h.v = {};
        h.p.y = toward(h.p.y, floor_at(turned, h.p.x, h.p.z, now) + 1.5f, 7.0f * dt);
    };
    for (std::size_t i = 0; i < drones.size(); ++i) {
        Hunter& h = drones[i];
        if (now < h.arrive || now < h.stun) {
            h.v = {};
            continue;
        }
        if (kind == 1) {
            if (holder && reboot <= now) {
                const float speed = 10.5f + 2.5f * phi;
                const float turn_rate = 1.9f + (2.6f - 1.9f) * phi;
                const Vec3 H = *holder;
                // Estimated seconds to reach the carrier, capped at 1.4. The weight below is 0,
                // 0.5 and 1 for the first three drones, so they spread out: with one second of
                // lead and a carrier moving at 6, they aim 0, 3 and 6 ahead of it.
                const float lead = std::min(length(h.p.x - H.x, h.p.z - H.z) / speed, 1.4f);
                const float w = std::min(0.5f * static_cast<float>(i), 1.0f);
                fly(h, {H.x + holder_vel.x * w * lead, H.y, H.z + holder_vel.z * w * lead},
                    H.y + 1.2f, speed, turn_rate, now, dt);
            } else {
                hover(h);
            }
        } else if (kind == 2) {
            if (h.n == who) {
                Vec3 target = h.p;
                std::optional<float> best;
                // Tries twelve points 8 away and keeps the one whose nearest body is farthest.
                // Points over the towers are skipped, while the 3.2 high blocks pass. Ties keep
                // the earlier point, and if all are rejected the drone aims at its own position.
                for (int k = 0; k < 12; ++k) {
                    const float theta = static_cast<float>(k) * kPi / 6.0f;
                    const float x = h.p.x + 8.0f * std::cos(theta);
                    const float z = h.p.z + 8.0f * std::sin(theta);
                    if (std::fabs(x) > 26.0f || std::fabs(z) > 26.0f ||
                        floor_at(turned, x, z, now) > 5.0f)
                        continue;
                    float score = 40.0f;
                    for (const auto& b : bodies)
                        score = std::min(score, length(b.second.x - x, b.second.z - z));
                    if (!best || total_less(*best, score)) {
                        best = score;
                        target = {x, h.p.y, z};
                    }
                }
                fly(h, target, 1.5f, 7.5f, 5.0f, now, dt);
            } else if (holder && length(h.p.x - holder->x, h.p.z - holder->z) > 6.0f) {
                fly(h, *holder, 1.5f, 7.5f, 3.0f, now, dt);
            } else {
                hover(h);
            }
        } else {
            hover(h);
        }
    }
}

// A fallen carrier drops the bounty at the centre, not where it fell. Earnings are kept, and the
// pawn returns to the spawn slot of its index in world.pawns.
void State::fell(World& world, std::uint32_t id) {
    if (kind == 1 && who == id) {
        kind = 0;
        since = world.t;
    }
    for (std::size_t k = 0; k < world.pawns.size(); ++k) {
        if (world.pawns[k].id != id)
            continue;
        const float a = static_cast<float>(k) * kTwoPi / 16.0f + 0.2f;
        world.respawn(id, {9.0f * std::cos(a), 0.1f, 9.0f * std::sin(a)});
        break;
    }
}

void State::timeout(World& world) {
    scores(world);
    // The ids are copied first so that finish is not called while iterating over world.pawns.
    std::vector<std::uint32_t> ids;
    for (const Pawn& p : world.pawns)
        ids.push_back(p.id);
    for (std::uint32_t id : ids)
        world.finish(id);
}

// Builds the picture for time t from State without changing it. Prop ids are grouped in blocks of
// 0x10000, so an index added to a base cannot run into the next group.
void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint32_t i = 0; i < kWalls.size(); ++i) {
        const Box w = turn(kWalls[i], turned);
        if (t < 60800) {
            float y = 1.6f;
            // Sinks by 3.7 over 800 ms, which takes the wall's top edge from 3.2 to -0.5, while
            // alpha fades to 0. The wall is no longer marked solid during this time.
            if (t >= kWallsDown)
                y -= 3.7f * static_cast<float>(t - kWallsDown) / 800.0f;
            Prop& p = props.add(0x10000 + i, shape::wall, {w.cx, y, w.cz}, {w.hx, 1.6f, w.hz});
            if (t < 57000) {
                p.color = kCyan;
                p.solid = true;
            } else if (t < kWallsDown) {
                p.color = kAmber;
                p.solid = true;
                p.emissive = (t / 150) % 2 == 0 ? 2.5f : 1.0f;
            } else {
                p.color = kAmber;
                p.emissive = 1.5f;
                p.alpha = 1.0f - static_cast<float>(t - kWallsDown) / 800.0f;
            }
        }
        if (t >= kWallsDown) {
            Prop& slot =
                props.add(0x20000 + i, shape::tile, {w.cx, -0.16f, w.cz}, {w.hx, 0.2f, w.hz});
            slot.color = kDim;
            slot.emissive = 0.25f;
        }
    }
    for (std::uint32_t k = 0; k < kBlocks.size(); ++k) {
        const Box b = turn(kBlocks[k], turned);
        // Only the uppermost 0.6 is drawn, as a slab whose upper face lies exactly at b.top,
        // matching floor_at.
        Prop& p =
            props.add(0x30000 + k, shape::box, {b.cx, b.top - 0.3f, b.cz}, {b.hx, 0.3f, b.hz});
        p.color = k == 0 ? kAmber : (k < 5 ? kCyan : kViolet);
        p.solid = true;
    }
    const float ph = static_cast<float>(t % 1200) / 1200.0f;
    for (std::uint32_t k = 0; k < kPads.size(); ++k) {
        const auto pad = turn(kPads[k], turned);
        Prop& disc =
            props.add(0x40000 + k, shape::disc, {pad[0], 0.04f, pad[1]}, {1.8f, 0.02f, 1.8f});
        disc.color = kGreen;
        disc.emissive = 2.0f;
        disc.set_fill(ph);
        Prop& column =
            props.add(0x50000 + k, shape::column, {pad[0], 6.0f, pad[1]}, {0.5f, 6.0f, 0.5f});
        column.color = kGreen;
        column.alpha = 0.25f;
        Prop& mark = props.add(0x60000 + k, shape::marker, {pad[0], 1.0f + 5.0f * ph, pad[1]},
                               {0.5f, 0.6f, 0.5f});
        mark.color = kGreen;
        mark.emissive = 2.0f;
        mark.alpha = 1.0f - ph;
    }

    if (kind == 0) {
        // The three holder cases reuse the ids 0x70000 and 0x70001, which works because kind
        // selects just one of them.
        Prop& gem = props.add(0x70000, shape::gem, {0.0f, 4.5f, 0.0f}, {0.45f, 0.45f, 0.45f});
        gem.color = kAmber;
        gem.emissive = 3.5f;
        Prop& beam = props.add(0x70001, shape::column, {0.0f, 13.2f, 0.0f}, {0.7f, 10.0f, 0.7f});
        beam.color = kAmber;
        beam.alpha = 0.35f;
        Prop& ring = props.add(0x70002, shape::ring, {0.0f, 3.25f, 0.0f}, {2.2f, 0.05f, 2.2f});
        ring.color = kAmber;
        ring.emissive = 2.0f;
    } else if (kind == 1) {
        Prop& gem = props.add(0x70000, shape::gem, {}, {0.45f, 0.45f, 0.45f});
        gem.anchor = who;
        gem.color = shield_colour(t, since);
        gem.emissive = 3.5f;
        if (t >= kWallsDown) {
            Prop& beam = props.add(0x70001, shape::column, {}, {0.5f, 9.0f, 0.5f});
            beam.anchor = who;
            beam.color = kAmber;
            beam.alpha = 0.3f;
        }
    }

    for (const Hunter& h : drones) {
        // Masked so that the number stays inside its id block.
        const std::uint32_t n = h.n & 0xffff;
        const Vec3 q = kit::drone_ahead(h.p, h.v, stamp, t, 250);
        // The landing spot is marked for the last 2 s before arrival. A drone due at 5000 shows
        // from 3000, and at 4000 its disc is half filled.
        const std::uint64_t warn = saturating_sub(h.arrive, 2000);
        if (warn <= t && t < h.arrive) {
            const float a = std::min(static_cast<float>(t - warn) / 2000.0f, 1.0f);
            Prop& disc =
                props.add(0x80000 + n, shape::disc, {q.x, 0.04f, q.z}, {2.2f, 0.02f, 2.2f});
            disc.color = kRed;
            disc.set_fill(a);
            disc.emissive = 1.5f + a;
            const float r = 0.4f + 0.5f * a;
            Prop& column = props.add(0x90000 + n, shape::column, {q.x, 11.0f, q.z}, {r, 11.0f, r});
            column.color = kRed;
            column.alpha = 0.3f + 0.3f * a;
        }
        if (t >= h.arrive) {
            const bool resting = t < h.stun || (kind == 1 && t < reboot);
            Prop& body = props.add(0xa0000 + n, shape::drone, q, {0.9f, 0.9f, 0.9f});
            // A motionless drone uses its number as an angle, so idle ones do not all face the
            // same way.
            body.yaw =
                h.v.x == 0.0f && h.v.z == 0.0f ? static_cast<float>(h.n) : std::atan2(h.v.x, h.v.z);
            if (resting) {
                body.color = kDim;
                body.emissive = 0.5f;
            } else if (kind == 2 && who == h.n) {
                body.color = kAmber;
                body.emissive = 3.0f;
            } else if (kind == 1) {
                body.color = kRed;
                body.emissive = 3.0f;
            } else {
                body.color = kViolet;
                body.emissive = 1.5f;
            }
            if (kind == 1 && !resting) {
                Prop& disc =
                    props.add(0xb0000 + n, shape::disc, {q.x, 0.04f, q.z}, {1.5f, 0.02f, 1.5f});
                disc.color = kRed;
                disc.emissive = 1.5f;
            }
        }
        if (kind == 2 && who == h.n) {
            Prop& gem = props.add(0x70000, shape::gem, up(q, 1.3f), {0.45f, 0.45f, 0.45f});
            gem.color = shield_colour(t, since);
            gem.emissive = 3.5f;
            Prop& beam = props.add(0x70001, shape::column, {q.x, 10.0f, q.z}, {0.6f, 10.0f, 0.6f});
            beam.color = kAmber;
            beam.alpha = 0.35f;
        }
    }

    const auto& [p0, at] = pulse;
    // A start time of 0 means that no pulse has happened yet. The ring grows from radius 1 to 15
    // around the position saved at that moment, so it does not follow the carrier.
    if (p0 != 0 && p0 <= t && t < saturating_add_u64(p0, 1500)) {
        const float g = static_cast<float>(t - p0) / 1500.0f;
        const float w = 0.9f - 0.5f * g;
        Prop& column = props.add(0xc0000, shape::column, up(at, 13.0f), {w, 13.0f, w});
        column.color = kAmber;
        column.alpha = 0.5f * (1.0f - g);
        const float r = 1.0f + 14.0f * g;
        Prop& ring = props.add(0xc0001, shape::ring, up(at, 0.05f), {r, 0.05f, r});
        ring.color = kAmber;
        ring.alpha = 1.0f - g;
    }
}

// Suggests where a pawn should go and whether to jump. A carrier gets an escape point, all others
// the bounty's position; an empty Guide is returned for a dazed pawn or when there is nothing to
// flee from or chase.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    if (const auto d = dazed.find(pawn.id); d != dazed.end() && d->second > now)
        return {};
    const Vec3 me = pawn.pos;
    std::optional<Vec3> goal;
    if (kind == 1 && who == pawn.id) {
        std::vector<Vec3> threats;
        for (const Pawn& p : all) {
            if (p.id != pawn.id && p.present && p.out == 0)
                threats.push_back(p.pos);
        }
        for (const Hunter& h : drones) {
            if (h.arrive <= now && h.stun <= now)
                threats.push_back(h.p);
        }
        if (threats.empty())
            return {};
        std::optional<float> best;
        // Staying put is the fallback when all sixteen points lie outside the 27 limit.
        goal = me;
        for (int i = 0; i < 16; ++i) {
            const float theta = static_cast<float>(i) * kTwoPi / 16.0f;
            const Vec3 c{me.x + 9.0f * std::cos(theta), 0.0f, me.z + 9.0f * std::sin(theta)};
            if (std::fabs(c.x) > 27.0f || std::fabs(c.z) > 27.0f)
                continue;
            float h = 60.0f;
            float s = 60.0f;
            for (const Vec3& q : threats) {
                h = std::min(h, ground_distance(q, c));
                s = std::min(s, kit::seg_dist(q, me, c));
            }
            // Rewards distance from the nearest threat at the end point and along the way there,
            // both capped, and slightly penalises points far from the centre. With 10 at the end,
            // 4 along the way and 20 from the centre, the score is 10 + 6 - 1.6 = 14.4.
            const float score =
                std::min(h, 18.0f) + 1.5f * std::min(s, 6.0f) - 0.08f * length(c.x, c.z);
            if (!best || total_less(*best, score)) {
                best = score;
                goal = c;
            }
        }
    } else if (kind == 1) {
        const auto h =
            std::find_if(all.begin(), all.end(), [&](const Pawn& p) { return p.id == who; });
        if (h == all.end() || !h->present || h->out != 0)
            return {};
        goal = h->pos;
    } else if (kind == 0) {
        goal = kLoose;
    } else {
        const auto h =
            std::find_if(drones.begin(), drones.end(), [&](const Hunter& d) { return d.n == who; });
        if (h == drones.end())
            return {};
        goal = up(h->p, -1.2f);
    }

    bool jump = false;
    if (pawn.grounded) {
        const float gd = length(goal->x - me.x, goal->z - me.z);
        Vec3 probe = me;
        if (!(gd < 0.0001f))
            probe = {me.x + (goal->x - me.x) / gd * 3.0f, me.y,
                     me.z + (goal->z - me.z) / gd * 3.0f};
        // Jumps for a standing wall within the next 3 units unless the pawn is already near its
        // top, or for a goal that is well above and close. The goal is set on all paths that get
        // here.
        jump = (now < kWallsDown && me.y < 2.7f && wall_ahead(turned, me, probe, 0.4f)) ||
               (goal->y > me.y + 1.5f && gd < 7.5f);
    }
    return Guide{goal, jump};
}

std::string State::banner(std::uint64_t t) const {
    // Tested first, so the warning about the walls replaces the holder texts for these 3 s.
    if (t >= 57000 && t < kWallsDown)
        return "Cover retracting. Bounty goes to x3.";
    if (kind == 0)
        return "Bounty is loose on the centre platform. First touch takes it.";
    if (kind == 2)
        return fmt::format("A drone has the bounty. Take it back. x{}", rate(t));
    if (t < saturating_add_u64(since, kShield))
        return fmt::format("Bounty taken. Carrier shielded. x{}", rate(t));
    return fmt::format("Bounty x{}. Touch the carrier to take it.", rate(t));
}

}  // namespace kovali_gameplay::show::bounty

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::bounty::State>::check(const State& s) {
    // A larger kind would enter tick's drone branch without earning for anyone, since the code
    // there compares only against 0, 1 and 2.
    if (s.kind > 2)
        return fmt::format("holder kind {} is none of loose, pawn or hunter", s.kind);
    if (!s.pulse.second.finite())
        return std::string("the reveal lies beyond the float range");
    for (const auto& h : s.drones) {
        if (!h.p.finite() || !h.v.finite())
            return fmt::format("hunter {} holds a number beyond the float range", h.n);
    }
    return std::nullopt;
}
