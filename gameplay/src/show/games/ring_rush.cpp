/*
 * Runs a race up a chain of platforms with a hoop over each gap and optional gold hoops to the
 * side. Course turns the fixed route, a mirror flag and a phase into hoop positions for a given
 * time, and tick, hint and scene all ask it, so play, guidance and drawing agree. tick compares a
 * player's chest position with the one from the tick before to find hoops flown through. The
 * resulting progress, a next-hoop number and a gold bit mask, also picks the platform for a
 * respawn. Whatever respawns a player must drop the stored chest position as well.
 */
#include "kovali/gameplay/show/ring_rush.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::ring_rush {
namespace {

using namespace kovali_gameplay::show::palette;

// Centre of a platform's top, and half the side of its square.
struct Stop {
    float x, y, z, r;
};

// The route as laid out unmirrored: the start marker, eleven platforms, the finish.
constexpr std::array<Stop, kRings + 1> kRoute = {{{-23.0f, 0.0f, 23.0f, 3.0f},
                                                  {-10.0f, 2.5f, 23.0f, 3.2f},
                                                  {4.0f, 5.0f, 23.0f, 3.2f},
                                                  {18.0f, 7.5f, 21.0f, 3.0f},
                                                  {23.0f, 10.0f, 7.0f, 3.0f},
                                                  {9.0f, 12.5f, 3.0f, 2.8f},
                                                  {-7.0f, 12.5f, 3.0f, 2.8f},
                                                  {-20.0f, 9.5f, 5.0f, 2.8f},
                                                  {-23.0f, 12.0f, -8.0f, 2.6f},
                                                  {-10.0f, 14.5f, -13.0f, 2.6f},
                                                  {3.0f, 17.0f, -15.0f, 2.6f},
                                                  {16.0f, 19.5f, -17.0f, 2.6f},
                                                  {25.0f, 22.0f, -7.0f, 3.5f}}};

// Gold hoop k hangs over the leg that leaves stop kGoldLeg[k]; the sign in kGoldSide picks the
// side of the path.
constexpr std::size_t kGoldLeg[kGold] = {2, 5, 8};
constexpr float kGoldSide[kGold] = {-1.0f, 1.0f, -1.0f};
// Both pass radii are 0.15 wider than the hoops scene draws, 2.2 and 1.6, so a chest that just
// grazes the rim still counts.
constexpr float kRingRadius = 2.35f;
constexpr float kGoldRadius = 1.75f;
constexpr float kTeleport = 5.0f;  // a chest that moved this far since the last tick passes nothing
constexpr std::uint64_t kPars[3] = {30000, 42000, 55000};

// A moving ring's sine at t, with the period in seconds and its own offset.
float sway(std::uint64_t t, float period, float offset, float phase) {
    return std::sin(kTwoPi * static_cast<float>(t) / 1000.0f / period + offset + phase);
}

float length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

// An index past the finish gives the finish, which lets hop ask for leg + 1 without a bound check.
// Mirroring negates x alone.
Point Course::point(std::size_t i) const {
    const Stop& s = kRoute[std::min<std::size_t>(i, kRings)];
    return {{flip ? -s.x : s.x, s.y, s.z}, s.r};
}

// Unit direction from one stop to the next on the ground plane, and how far it is from the centre
// to the platform's edge that way. Two stops at the same spot give a zero direction instead of a
// division by zero.
Hop Course::hop(std::size_t leg) const {
    const Point a = point(leg);
    const Point b = point(leg + 1);
    const float ex = b.top.x - a.top.x;
    const float ez = b.top.z - a.top.z;
    const float len = std::sqrt(ex * ex + ez * ez);
    float dx = 0.0f;
    float dz = 0.0f;
    if (!(len < 0.0001f)) {
        dx = ex / len;
        dz = ez / len;
    }
    // The platform is square, so the larger component decides which edge is met first. On leg 4,
    // from (23, 7) to (9, 3), dx is about -0.96 and the reach is 3.0 / 0.96, roughly 3.12.
    return {dx, dz, a.r / std::max({std::fabs(dx), std::fabs(dz), 0.01f})};
}

// The hoop hangs lead past the platform's edge, rise above its top and side across the path. Ring
// 0 on an unmirrored course has x = -23 + 3 + 3.2 = -16.8, y = 3 and z = 23. Rings 7 to 10 depend
// on t, so callers must pass the moment they mean.
Hoop Course::ring(std::size_t i, std::uint64_t t) const {
    float lead = 3.2f;
    float rise = 3.0f;
    float side = 0.0f;
    switch (i) {
        case 4:
            side = 2.0f;
            break;
        case 5:
            lead = 5.2f;
            rise = 4.4f;
            break;
        case 6:
            lead = 3.5f;
            rise = 0.2f;
            break;
        case 7:
            side = 4.0f * sway(t, 4.4f, 11.9f, phase);
            break;
        case 8:
            side = 5.0f * sway(t, 3.6f, 13.6f, phase);
            break;
        case 9:
            // Swings between 0.2 and 6.6 above the platform, which is why hint has a wait for
            // height.
            rise = 3.4f + 3.2f * sway(t, 3.2f, 15.3f, phase);
            break;
        case 10:
            side = 5.0f * sway(t, 2.8f, 17.0f, phase);
            break;
        case 11:
            rise = 3.4f;
            break;
        default:
            break;
    }
    // Mirrored courses hang their rings on the mirrored side, as the gold rings.
    if (flip)
        side = -side;
    const Point p = point(i);
    const Hop h = hop(i);
    return {{p.top.x + h.dx * (h.reach + lead) + h.dz * side, p.top.y + rise,
             p.top.z + h.dz * (h.reach + lead) - h.dx * side},
            h.dx,
            h.dz};
}

// A mirrored leg has -dx but the same dz, so the sideways vector (dz, -dx) comes out as (dz, dx).
// Flipping the sign of the side turns it into (-dz, -dx), the true mirror image.
Hoop Course::gold(std::size_t k) const {
    const std::size_t leg = kGoldLeg[k];
    const float s = flip ? -kGoldSide[k] : kGoldSide[k];
    const Point p = point(leg);
    const Hop h = hop(leg);
    return {{p.top.x + (h.reach + 7.0f) * h.dx + 5.0f * s * h.dz, p.top.y + 4.4f,
             p.top.z + (h.reach + 7.0f) * h.dz - 5.0f * s * h.dx},
            h.dx,
            h.dz};
}

// Tests the straight move from c0 to c against the hoop's upright plane, in either direction.
// Exactly on the plane counts as the far side, so a move that stops there passes once and the next
// move onward does not pass again.
bool passes(Vec3 c0, Vec3 c, const Hoop& target, float r) {
    const Vec3 q = target.centre;
    const float d0 = (c0.x - q.x) * target.dx + (c0.z - q.z) * target.dz;
    const float d1 = (c.x - q.x) * target.dx + (c.z - q.z) * target.dz;
    if ((d0 < 0.0f) == (d1 < 0.0f) || !(std::fabs(d0 - d1) >= 0.000001f))
        return false;
    // Share of the move done when it meets the plane: d0 = -1 and d1 = 3 give 0.25. The check
    // above keeps the divisor away from zero.
    const float f = d0 / (d0 - d1);
    const Vec3 x{c0.x + (c.x - c0.x) * f, c0.y + (c.y - c0.y) * f, c0.z + (c.z - c0.z) * f};
    return length({x.x - q.x, x.y - q.y, x.z - q.z}) <= r;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.course = {seed % 2 == 1, kit::unit(seed, 1) * kTwoPi};
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return {(course.flip ? 21.0f : -25.0f) - 1.5f * static_cast<float>(i / 4), 0.1f,
            20.6f + 1.6f * static_cast<float>(i % 4)};
}

void State::start(World& world) {
    const std::uint64_t n = std::max<std::uint64_t>(world.pawns.size(), 1);
    // Par times stand in for missing rivals up to a field of four: one pawn races three pars, four
    // or more race none.
    pars = n <= 4 ? 4 - n : 0;
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const std::uint64_t rivals = std::min<std::uint64_t>(pars, 3);
    // Pars already beaten by the clock, counted as finishers ahead. With three rivals at t =
    // 45000, 30000 and 42000 have gone by, so this is 2.
    const auto passed = static_cast<std::uint64_t>(
        std::count_if(kPars, kPars + rivals, [t](std::uint64_t par) { return t > par; }));
    for (const auto& [id, pos] : world.bodies()) {
        // A copy, so the changes below last only because it is written back to prog further down.
        auto [ring, gold] = prog.contains(id) ? prog[id] : std::pair<std::uint8_t, std::uint8_t>{};
        const Vec3 chest{pos.x, pos.y + 0.85f, pos.z};
        if (const auto it = last.find(id); it != last.end()) {
            // The stored position is replaced even when the jump turns out too long, so the next
            // tick measures from the new place.
            const Vec3 c0 = std::exchange(it->second, chest);
            if (length({chest.x - c0.x, chest.y - c0.y, chest.z - c0.z}) < kTeleport) {
                // Gold hoops can be taken at any point of the race and in any order; the bit stops
                // a second award.
                for (std::size_t k = 0; k < kGold; ++k) {
                    const Hoop g = course.gold(k);
                    if ((gold & (1u << k)) == 0 && passes(c0, chest, g, kGoldRadius)) {
                        gold = static_cast<std::uint8_t>(gold | (1u << k));
                        world.fx(FxKind::spark, g.centre, 3.0f, kAmber);
                    }
                }
                // At most one ring per tick, and only the next one, which keeps the order.
                if (ring < kRings) {
                    const Hoop h = course.ring(ring, t);
                    if (passes(c0, chest, h, kRingRadius)) {
                        ++ring;
                        world.fx(FxKind::spark, h.centre, 3.5f, kGreen);
                    }
                }
            }
        } else {
            last.emplace(id, chest);
        }
        prog[id] = {ring, gold};
        world.progress(id, ring, kRings);
        const int m = std::popcount(static_cast<unsigned>(gold & 7u));
        if (ring < kRings) {
            world.set_score(id, ring == 0 && gold == 0 ? 0 : 40 + 260 * ring / kRings + 15 * m);
            const Pawn* pawn = world.pawn(id);
            // Standing on the ground after the first ring means a missed platform. The speed check
            // lets a falling player land first, and ring > 0 spares those still at the start,
            // which lies at ground height.
            if (pos.y < 0.6f && ring > 0 && pawn && std::fabs(pawn->vel.y) < 1.0f) {
                const Vec3 top = course.point(ring).top;
                world.respawn(id, {top.x, top.y + 0.1f, top.z});
                world.freeze(id, 600);
                // Without a stored position the next tick just records one, so the trip back to
                // the platform cannot count as flying through a hoop.
                last.erase(id);
            }
            std::string par;
            for (std::uint64_t k = 0; k < rivals; ++k) {
                if (t <= kPars[k]) {
                    // Rounds up to whole seconds: 17999 ms left reads as 18.
                    par = fmt::format(" \xc2\xb7 {} s to par", (kPars[k] - t + 999) / 1000);
                    break;
                }
            }
            world.hint(id, fmt::format("Ring {}/{} \xc2\xb7 gold {}/{}{}", ring + 1, kRings, m,
                                       kGold, par));
            continue;
        }
        const auto finished = static_cast<std::uint64_t>(std::count_if(
            world.pawns.begin(), world.pawns.end(), [](const Pawn& p) { return p.out == 1; }));
        // Place counts pawns already out with 1 plus the pars that have passed; gold then adds 15
        // each, with the total held to 0..500.
        const std::int64_t race =
            kit::race_score(finished + passed, saturating_sub(world.duration, t), world.duration);
        world.set_score(id, std::clamp<std::int64_t>(saturating_add(race, 15 * m), 0, 500));
        world.finish(id);
    }
}

// Puts the player back on the platform behind the next ring, or on the first spawn spot when no
// ring has been passed.
void State::fell(World& world, std::uint32_t id) {
    const auto it = prog.find(id);
    const std::uint8_t r = it == prog.end() ? 0 : it->second.first;
    if (r > 0) {
        const Vec3 top = course.point(r).top;
        world.respawn(id, {top.x, top.y + 0.1f, top.z});
    } else {
        world.respawn(id, {course.flip ? 21.0f : -25.0f, 0.1f, 20.6f});
    }
    last.erase(id);
}

// Steers in stages: reach the platform, walk to the take-off spot, wait for the hoop and the
// player's own pause, then jump. An empty Guide means stand still, or that the race is done.
Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const auto it = prog.find(pawn.id);
    const std::size_t b = it == prog.end() ? 0 : it->second.first;
    if (b >= kRings)
        return {};
    const Vec3 q = pawn.pos;
    const Point p = course.point(b);
    const Vec3 top = p.top;
    const bool on = b > 0
                        ? std::fabs(q.x - top.x) <= p.r + 0.3f &&
                              std::fabs(q.z - top.z) <= p.r + 0.3f && std::fabs(q.y - top.y) < 0.4f
                        : q.y < 0.6f;
    // Aims at where the hoop will be 250 ms from now, since a jump takes time to get there.
    const Hoop h = course.ring(b, saturating_add_u64(clock, 250));
    const Vec3 through{h.centre.x + 1.5f * h.dx, h.centre.y, h.centre.z + 1.5f * h.dz};
    if (!on) {
        // Above this height the flight can still make the hoop. The low ring allows 2.5 below the
        // platform, as its route is a drop.
        const float floor = b == kLowRing ? top.y - 2.5f : top.y + 0.3f;
        const float plane = (q.x - h.centre.x) * h.dx + (q.z - h.centre.z) * h.dz;
        if (q.y > floor && -6.0f <= plane && plane < 0.6f)
            return {through, false};  // keep flying through
        return {top, false};
    }
    if (b == kLowRing)
        return {through, false};  // run off the edge and drop through
    float rx = h.centre.x - 3.1f * h.dx;
    float rz = h.centre.z - 3.1f * h.dz;
    if (b > 0) {
        // Keeps the take-off spot half a unit inside the edge. From platform 1 the ideal x is -3.6
        // - 3.1 = -6.7, which is pulled back to -10 + 2.7 = -7.3.
        const float m = p.r - 0.5f;
        rx = std::clamp(rx, top.x - m, top.x + m);
        rz = std::clamp(rz, top.z - m, top.z + m);
    }
    if (ground_distance(q, {rx, 0.0f, rz}) > 0.8f)
        return {Vec3{rx, top.y, rz}, false};
    // Goes on only while the hoop is 1.4 to 4.8 above the platform.
    if (std::fabs(h.centre.y - top.y - 3.1f) > 1.7f)
        return {};  // wait for a bobbing ring
    const std::uint64_t id = pawn.id;
    // The pause depends on the id: id 1 waits 2 * 220 = 440 ms of each 1500, id 2 waits 880 and id
    // 5 none.
    if ((clock + 371 * id) % 1500 < (7 * id) % 5 * 220)
        return {};  // each player hesitates a little in every second and a half
    return {through, pawn.grounded};
}

std::string State::banner(std::uint64_t) const {
    return "Every ring in order \xc2\xb7 run off the edge for the low ring \xc2\xb7 gold is a "
           "bonus";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::optional<std::pair<std::uint8_t, std::uint8_t>> mine;
    if (viewer) {
        if (const auto it = prog.find(*viewer); it != prog.end())
            mine = it->second;
    }
    const float side = course.flip ? -1.0f : 1.0f;
    Prop& start =
        props.add(0x10000, shape::ring, {-23.0f * side, 0.05f, 23.0f}, {3.0f, 0.05f, 3.0f});
    start.color = kGreen;
    start.emissive = 1.5f;
    for (std::uint32_t i = 1; i < kRings; ++i) {
        const Point p = course.point(i);
        // The centre sits 0.3 below the top and the half height is 0.3, so the solid surface
        // matches the height that hint and the respawns use.
        Prop& platform = props.add(0x10000 + i, shape::box, {p.top.x, p.top.y - 0.3f, p.top.z},
                                   {p.r, 0.3f, p.r});
        platform.solid = true;
    }
    Prop& finish = props.add(0x1000c, shape::box, {25.0f * side, 21.7f, -7.0f}, {3.5f, 0.3f, 3.5f});
    finish.color = kGreen;
    finish.solid = true;
    for (std::uint32_t i = 0; i < kRings; ++i) {
        const Point p = course.point(i);
        const Hop h = course.hop(i);
        Prop& arrow = props.add(
            0x20000 + i, shape::streak,
            {p.top.x + h.dx * (h.reach - 1.6f), p.top.y + 0.12f, p.top.z + h.dz * (h.reach - 1.6f)},
            {1.3f, 0.05f, 1.3f});
        arrow.yaw = std::atan2(h.dx, h.dz);
        arrow.color = mine && mine->first == i ? kGreen : kCyan;
        arrow.emissive = 1.5f;
    }
    for (std::uint32_t i = 0; i < kRings; ++i) {
        const Hoop h = course.ring(i, t);
        Prop& hoop = props.add(0x30000 + i, shape::hoop, h.centre, {2.2f, 2.2f, 2.2f});
        hoop.yaw = std::atan2(h.dx, h.dz);
        if (!mine) {
            hoop.emissive = 1.6f;
            continue;
        }
        const std::uint32_t next = mine->first;
        if (i < next) {
            hoop.color = kDim;
            hoop.emissive = 0.4f;
            hoop.alpha = 0.3f;
        } else if (i == next) {
            hoop.color = kGreen;
            hoop.emissive = 3.5f;
            // Spans 2.2 to 11.2 above the hoop's centre, so it starts at the rim and leaves the
            // opening clear.
            Prop& beacon =
                props.add(0x40000, shape::column, {h.centre.x, h.centre.y + 6.7f, h.centre.z},
                          {0.3f, 4.5f, 0.3f});
            beacon.color = kGreen;
            beacon.alpha = 0.35f;
            Prop& orb = props.orb(0x40001, h.centre, 0.25f);
            orb.color = kGreen;
        } else {
            hoop.alpha = 0.7f;
            hoop.emissive = i == next + 1 ? 1.6f : 0.9f;
        }
    }
    for (std::uint32_t k = 0; k < kGold; ++k) {
        const Hoop g = course.gold(k);
        Prop& gold = props.add(0x50000 + k, shape::hoop, g.centre, {1.6f, 1.6f, 1.6f});
        gold.yaw = std::atan2(g.dx, g.dz);
        gold.color = kAmber;
        if (mine && (mine->second & (1u << k)) != 0) {
            gold.emissive = 0.4f;
            gold.alpha = 0.25f;
            continue;
        }
        gold.emissive = 2.8f;
        props.gem(0x60000 + k, g.centre);
    }
    Prop& beacon =
        props.add(0x70000, shape::column, {25.0f * side, 30.0f, -7.0f}, {1.2f, 8.0f, 1.2f});
    beacon.color = kGreen;
    beacon.alpha = 0.35f;
}

}  // namespace kovali_gameplay::show::ring_rush
