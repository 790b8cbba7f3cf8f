/*
 * Runs a room where players override four nodes by holding their aim on them, then return to the
 * lift to finish. A tick first turns aiming into completed hacks through the kit, then applies
 * beam hits and seeker strikes, and last sends progress, goals and scores, so a node overridden in
 * a tick already counts in that tick. Sentry angles and seeker positions are computed from the
 * time and stored state by functions that both the tick and the scene call, which keeps the
 * drawing in step with the hits. Node state, heat and the pause between beam hits are shared by
 * the group, not kept per player.
 */
#include "kovali/gameplay/mission/ghost_grid.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::ghost_grid {
namespace {

using namespace kovali_gameplay::show::palette;

// Pairs of x and z. The index doubles as the hack target id and as the slot in done, so the order
// here and the size of done belong together.
constexpr std::array<std::pair<float, float>, 4> kNodes{{{-18, -6}, {18, -6}, {-14, 18}, {14, 18}}};
// Angles are in radians: the beam swings by half to either side of centre. The phase is a fraction
// of the full 6000 ms swing, so 0.35 starts a sentry 2100 ms ahead.
struct Sentry {
    float x, z, centre, half, phase;
};
constexpr std::array<Sentry, 3> kSentries{
    {{0, -4, 0.0f, 1.25f, 0.0f}, {-22, 8, 1.57f, 0.9f, 0.35f}, {22, 8, -1.57f, 0.9f, 0.7f}}};
struct Cover {
    float x, z, hx, hz;
};
constexpr std::array<Cover, 4> kCover{
    {{-9, -12, 3, 0.6f}, {9, -12, 3, 0.6f}, {0, 6, 4, 0.6f}, {0, 20, 3, 0.6f}}};
constexpr Vec3 kLift{0.0f, 0.0f, -22.0f};
// Target ids share one number space: nodes from 0, sentries from 10, seekers from 20. A table that
// outgrows its gap would run into the next range.
constexpr std::uint32_t kSentryIds = 10;
constexpr std::uint32_t kSeekerIds = 20;
constexpr std::uint32_t kNodeHold = 2000;
constexpr std::uint32_t kSentryHold = 1000;
constexpr std::uint32_t kSeekerHold = 900;
constexpr float kBeamLength = 17.0f;
constexpr std::uint64_t kHeat = 35;
constexpr std::uint32_t kPenaltyIds = 2000000;

// Tests the highest range first, because a seeker id such as 21 also passes the sentry test.
std::uint32_t hold_of(std::uint32_t target) {
    if (target >= kSeekerIds)
        return kSeekerHold;
    if (target >= kSentryIds)
        return kSentryHold;
    return kNodeHold;
}

std::uint32_t overridden(const std::array<bool, 4>& done) {
    return static_cast<std::uint32_t>(std::count(done.begin(), done.end(), true));
}

// Angle 0 points along +z and a positive angle turns toward +x, hence sine for x and cosine for z.
Vec3 beam_end(const Sentry& s, float a) {
    return {s.x + kBeamLength * std::sin(a), 0.0f, s.z + kBeamLength * std::cos(a)};
}

// Projects the point onto the segment and clamps the result to its ends, so a point beyond the tip
// is measured to the tip. The floor on the squared length avoids dividing by zero when both ends
// coincide.
float segment_distance(float px, float pz, float ax, float az, float bx, float bz) {
    const float dx = bx - ax;
    const float dz = bz - az;
    const float len2 = std::max(dx * dx + dz * dz, 1e-6f);
    const float u = std::clamp(((px - ax) * dx + (pz - az) * dz) / len2, 0.0f, 1.0f);
    const float ex = px - (ax + u * dx);
    const float ez = pz - (az + u * dz);
    return std::sqrt(ex * ex + ez * ez);
}

}  // namespace

// Extrapolates from the position last stored at s.at, for at most 400 ms. At the chase speed of
// 3.4 that is 1.36 units, so a seeker stops soon if no tick refreshes it. A time before s.at gives
// the stored position, and the clamp keeps it inside the room.
std::array<float, 2> seeker_at(const Seeker& s, std::uint64_t t) {
    const float dt = static_cast<float>(std::min<std::uint64_t>(saturating_sub(t, s.at), 400));
    return {std::clamp(s.p[0] + s.v[0] * dt / 1000.0f, -24.5f, 24.5f),
            std::clamp(s.p[1] + s.v[1] * dt / 1000.0f, -24.5f, 24.5f)};
}

// A triangle wave with a period of 6000 ms. With phase 0 the angle is centre - half at t = 0,
// centre at 1500 and centre + half at 3000, then it runs back. An index past the table wraps
// around.
float sentry_angle(std::uint32_t i, std::uint64_t t) {
    const Sentry& s = kSentries[i % kSentries.size()];
    double ph = std::fmod(2.0 * s.phase + static_cast<double>(t) / 3000.0, 2.0);
    // fmod keeps the sign of its first argument, so a negative phase has to be lifted back into 0
    // to 2.
    if (ph < 0.0)
        ph += 2.0;
    const double tri = ph <= 1.0 ? ph : 2.0 - ph;
    return static_cast<float>((2.0 * tri - 1.0) * s.half + s.centre);
}

State State::make(std::uint64_t) {
    State s{};
    s.seekers[0].p = {-8.0f, 10.0f};
    s.seekers[1].p = {8.0f, 10.0f};
    return s;
}

Stage State::stage() const {
    return Stage{28.0f, -6.0f, false, false, false, false, true};
}

// Fills rows of four, 1.6 apart and centred on x = 0, with each further row 1.6 deeper in -z.
// Index 5 gives x = -0.8 and z = -23.6.
Vec3 State::spawn(std::uint64_t index) const {
    return {1.6f * static_cast<float>(index % 4) - 2.4f, 0.0f,
            -22.0f - 1.6f * static_cast<float>(index / 4)};
}

void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, kLift);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // Overridden nodes, dark sentries and stopped seekers are left out, so aiming at one cannot
    // build up a link, and a link already on it is dropped or moved to another target.
    std::vector<std::pair<std::uint32_t, Vec3>> candidates;
    for (std::uint32_t i = 0; i < kNodes.size(); ++i) {
        if (!done[i])
            candidates.emplace_back(i, Vec3{kNodes[i].first, 2.6f, kNodes[i].second});
    }
    for (std::uint32_t i = 0; i < kSentries.size(); ++i) {
        if (now >= dark[i])
            candidates.emplace_back(kSentryIds + i, Vec3{kSentries[i].x, 3.2f, kSentries[i].z});
    }
    for (std::uint32_t k = 0; k < seekers.size(); ++k) {
        if (now >= seekers[k].still) {
            const auto s = seeker_at(seekers[k], now);
            candidates.emplace_back(kSeekerIds + k, Vec3{s[0], 1.6f, s[1]});
        }
    }
    // The shared hold is the nodes'; sentries and seekers complete sooner.
    std::vector<kit::Hack> hacks = kit::hack(world, links, candidates, 22.0f, kNodeHold);
    // The kit finishes links at 2000 ms, so those that need less are collected here: a sentry link
    // at 1000 ms moves from links to hacks, while a node link at 1000 ms stays. The predicate has
    // a side effect, which works because it runs exactly once per link.
    std::erase_if(links, [&](const kit::Link& link) {
        if (link.ms < hold_of(link.target))
            return false;
        hacks.emplace_back(link.id, link.target);
        return true;
    });
    for (const auto& [pawn, target] : hacks) {
        if (target < kNodes.size()) {
            // Two players can complete the same node in one tick. The second is skipped, so the
            // effects, including the one for the fourth node, are not repeated.
            if (done[target])
                continue;
            done[target] = true;
            world.fx(FxKind::spark, {kNodes[target].first, 2.6f, kNodes[target].second}, 3.0f,
                     kGreen);
            if (overridden(done) == 4)
                world.fx(FxKind::shock, kLift, 6.0f, kGreen);
        } else if (target >= kSentryIds && target < kSentryIds + kSentries.size()) {
            const std::uint32_t i = target - kSentryIds;
            // Saturating keeps a time near the top of the range from wrapping round to a moment
            // already past.
            dark[i] = saturating_add_u64(now, 9000);
            world.fx(FxKind::zap, {kSentries[i].x, 3.2f, kSentries[i].z}, 2.0f, kGreen);
        } else if (target >= kSeekerIds && target < kSeekerIds + seekers.size()) {
            Seeker& s = seekers[target - kSeekerIds];
            // The position must be brought up to now before the velocity and time are overwritten,
            // or the seeker would jump back to where the last tick stored it.
            s.p = seeker_at(s, now);
            s.v = {0.0f, 0.0f};
            s.at = now;
            s.still = saturating_add_u64(now, 6000);
            world.fx(FxKind::zap, {s.p[0], 1.6f, s.p[1]}, 2.0f, kGreen);
        }
    }

    // A snapshot for the rest of the tick: pushes below do not change the positions that later
    // checks read.
    const auto bodies = world.bodies();
    for (const auto& [id, pos] : bodies) {
        // The lull is shared and tested per body, so one beam hit spares everybody, including
        // bodies later in this loop, for 900 ms. Bodies higher than 2.4 are above the beam.
        if (now < lull || pos.y > 2.4f)
            continue;
        for (std::uint32_t i = 0; i < kSentries.size(); ++i) {
            if (now < dark[i])
                continue;
            const Sentry& s = kSentries[i];
            const Vec3 end = beam_end(s, sentry_angle(i, now));
            // Written as a negated less-than so that a NaN distance counts as a miss.
            if (!(segment_distance(pos.x, pos.z, s.x, s.z, end.x, end.z) < 0.7f))
                continue;
            // Cover is tested on the line from the mast to the body, on the ground plane only, so
            // the height of either plays no part.
            const Vec3 from{s.x, 0.0f, s.z};
            const bool covered = std::any_of(kCover.begin(), kCover.end(), [&](const Cover& c) {
                return kit::crosses_box(from, pos, c.x, c.z, c.hx, c.hz);
            });
            if (covered)
                continue;
            const float dx = pos.x - s.x;
            const float dz = pos.z - s.z;
            // The floor avoids dividing by zero for a body exactly on the mast, which is then
            // pushed straight up.
            const float d = std::max(std::sqrt(dx * dx + dz * dz), 0.01f);
            world.push(id, {8.0f * dx / d, 4.0f, 8.0f * dz / d});
            world.fx(FxKind::zap, pos + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kRed);
            // Bodies with ids from 2000000 up are pushed too, but add nothing to the shared heat
            // that lowers the finish score.
            if (id < kPenaltyIds)
                heat += kHeat;
            lull = saturating_add_u64(now, 900);
            break;
        }
    }

    for (Seeker& seeker : seekers) {
        const auto s = seeker_at(seeker, now);
        if (now >= seeker.still && !bodies.empty()) {
            std::size_t near = 0;
            float best = 0.0f;
            for (std::size_t j = 0; j < bodies.size(); ++j) {
                const float dx = bodies[j].second.x - s[0];
                const float dz = bodies[j].second.z - s[1];
                const float d = std::sqrt(dx * dx + dz * dz);
                // The first body seeds the search, and the strict comparison lets the earlier one
                // win a tie.
                if (j == 0 || d < best) {
                    near = j;
                    best = d;
                }
            }
            const auto& [id, pos] = bodies[near];
            const float d = std::max(best, 0.01f);
            const float ux = (pos.x - s[0]) / d;
            const float uz = (pos.z - s[1]) / d;
            // Two timers follow a strike: at 10000 the seeker stands still until 11500, then
            // chases again but cannot strike until after 12500. A dodge prevents the push and the
            // heat, yet still uses up the strike.
            if (best < 2.0f && pos.y < 3.0f && saturating_sub(now, seeker.zap) > 2500) {
                if (!world.dodging(id)) {
                    world.push(id, {7.0f * ux, 3.5f, 7.0f * uz});
                    if (id < kPenaltyIds)
                        heat += kHeat;
                }
                world.fx(FxKind::zap, {s[0], 1.6f, s[1]}, 2.2f, kPink);
                seeker.still = saturating_add_u64(now, 1500);
                seeker.zap = now;
                seeker.v = {0.0f, 0.0f};
            } else if (best < 30.0f) {
                seeker.v = {3.4f * ux, 3.4f * uz};
            } else {
                seeker.v = {0.0f, 0.0f};
            }
        } else {
            seeker.v = {0.0f, 0.0f};
        }
        // Rebases on the position computed before the velocity changed. Otherwise the new velocity
        // would be applied to time already travelled, and the 400 ms limit in seeker_at would soon
        // freeze the seeker.
        seeker.p = s;
        seeker.at = now;
    }

    const std::uint32_t k = overridden(done);
    for (const auto& [id, pos] : bodies) {
        world.progress(id, k, 4);
        if (k < 4) {
            std::size_t near = 0;
            float best = 0.0f;
            bool any = false;
            for (std::size_t i = 0; i < kNodes.size(); ++i) {
                const float d = ground_distance(pos, {kNodes[i].first, 0.0f, kNodes[i].second});
                // With k below 4 at least one node is open, so near is sure to be set to an open
                // one.
                if (!done[i] && (!any || d < best)) {
                    near = i;
                    best = d;
                    any = true;
                }
            }
            world.goal(id, Vec3{kNodes[near].first, 0.0f, kNodes[near].second});
            world.hint(id,
                       "Aim at a node and hold X to override it. X also blinds a sentry or "
                       "stops a seeker.");
        } else {
            world.goal(id, kLift);
            world.hint(id, "All four overridden. Back to the lift.");
        }
        const Pawn* p = world.pawn(id);
        // The running score goes from 40 with no node to 220 with all four. Finishing replaces it
        // below.
        if (p && p->out == 0)
            world.set_score(id, std::min<std::int64_t>(45 * std::int64_t{k}, 460) + 40);
        // The radius equals that of the drawn lift ring. Half the time left and two hits give 375
        // - 70 = 305.
        if (k == 4 && ground_distance(pos, kLift) < 2.4f && pos.y < 1.5f && p && p->out == 0) {
            const std::uint64_t left = saturating_sub(world.duration, now);
            world.set_score(id, kit::finish_score(left, world.duration,
                                                  static_cast<std::int64_t>(
                                                      std::min<std::uint64_t>(heat, 1u << 30))));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const bool all = overridden(done) == 4;
    kit::floor(props, 0x10000, {0.0f, 0.0f, 0.0f}, 26.0f, 26.0f, kGreen);
    // Prop ids must not collide. The walls take four, 0x10001 to 0x10004, which is why the ceiling
    // starts at 0x10005.
    kit::walls(props, 0x10001, 0.0f, 0.0f, 26.0f, 26.0f, 0.0f, 10.0f);
    kit::ceiling(props, 0x10005, 0.0f, 0.0f, 26.0f, 26.0f, 10.0f);
    kit::strip(props, 0x20000, {-25.5f, 3.5f, -25.5f}, {-25.5f, 3.5f, 25.5f}, kGreen);
    kit::strip(props, 0x20004, {-25.5f, 7.0f, -25.5f}, {-25.5f, 7.0f, 25.5f}, kCyan);
    kit::strip(props, 0x20001, {25.5f, 3.5f, -25.5f}, {25.5f, 3.5f, 25.5f}, kGreen);
    kit::strip(props, 0x20005, {25.5f, 7.0f, -25.5f}, {25.5f, 7.0f, 25.5f}, kCyan);
    Prop& lift = props.add(0x30000, shape::ring, {0.0f, 0.05f, -22.0f}, {2.4f, 0.05f, 2.4f});
    lift.color = all ? kGreen : kDim;
    lift.emissive = all ? 2.5f : 0.6f;
    if (all) {
        Prop& light = props.add(0x30001, shape::column, {0.0f, 4.75f, -22.0f}, {1.2f, 4.75f, 1.2f});
        light.color = kGreen;
        light.alpha = 0.3f;
    }
    for (std::uint32_t w = 0; w < kCover.size(); ++w) {
        const Cover& c = kCover[w];
        // A top of 1.6 with a height of 1.6 stands the block on the ground, with the same
        // footprint that shields bodies in the tick.
        kit::block(props, 0x40000 + w, {c.x, 1.6f, c.z}, c.hx, c.hz, 1.6f);
    }
    for (std::uint32_t j = 0; j < kNodes.size(); ++j) {
        const auto [x, z] = kNodes[j];
        Prop& pedestal = props.add(0x50000 + j, shape::column, {x, 1.15f, z}, {0.4f, 1.15f, 0.4f});
        pedestal.color = kDim;
        pedestal.alpha = 0.35f;
        const std::uint32_t color = done[j] ? kGreen : kAmber;
        Prop& node = props.orb(0x50008 + j, {x, 2.6f, z}, 0.55f);
        node.emissive = 2.4f;
        node.color = color;
        Prop& ring = props.add(0x50010 + j, shape::ring, {x, 0.1f, z}, {1.6f, 0.05f, 1.6f});
        ring.color = color;
    }
    for (std::uint32_t i = 0; i < kSentries.size(); ++i) {
        const Sentry& s = kSentries[i];
        const float a = sentry_angle(i, t);
        const bool active = t >= dark[i];
        Prop& mast = props.add(0x60000 + i, shape::column, {s.x, 1.4f, s.z}, {0.3f, 1.4f, 0.3f});
        mast.color = kDim;
        mast.alpha = 0.35f;
        Prop& head = props.add(0x60008 + i, shape::drone, {s.x, 3.2f, s.z}, {0.6f, 0.6f, 0.6f});
        head.yaw = a;
        head.color = active ? kRed : kDim;
        head.emissive = active ? 2.2f : 0.3f;
        if (active) {
            // The same end point as in the hit test, raised to 0.9 for display.
            const Vec3 end = beam_end(s, a);
            props.beam(0x60010 + i, {s.x, 0.9f, s.z}, {end.x, 0.9f, end.z}, 0.09f);
        }
    }
    for (std::uint32_t k = 0; k < seekers.size(); ++k) {
        const auto s = seeker_at(seekers[k], t);
        const bool roaming = t >= seekers[k].still;
        const std::uint32_t color = roaming ? kPink : kDim;
        Prop& body = props.add(0x70000 + k, shape::drone, {s[0], 1.6f, s[1]}, {0.5f, 0.5f, 0.5f});
        body.color = color;
        body.emissive = roaming ? 2.0f : 0.4f;
        // The ring radius of 2 marks the reach of a strike.
        Prop& ring = props.add(0x70008 + k, shape::ring, {s[0], 0.1f, s[1]}, {2.0f, 0.05f, 2.0f});
        ring.color = color;
        ring.alpha = 0.5f;
    }
    // Progress is drawn against the node hold, so a sentry link completes when its orb is about
    // half grown.
    kit::draw_links(props, 0x80000, links, kNodeHold);
}

// Points to a fixed spot on the lift side of the cover block at x = -9, whatever has been
// overridden.
show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {Vec3{-9.0f, 0.0f, -14.0f}, false};
}

std::string State::banner(std::uint64_t) const {
    const std::uint32_t k = overridden(done);
    if (k == 4)
        return "OVERRIDDEN · BACK TO THE LIFT";
    return fmt::format("OVERRIDE THE RELAY NODES · {}/4", k);
}

}  // namespace kovali_gameplay::mission::ghost_grid
