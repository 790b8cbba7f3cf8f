/*
 * Runs a knockout round on a floor that fails from the outside in, where sprinting pawns shove
 * each other and drones charge along marked lanes. start picks the drone count from the number of
 * pawns, then each tick settles pawn against pawn before stepping the drones one by one on the
 * same snapshot of bodies. Both stages share the stunned and cooldown maps, so a hit landed early
 * in a tick already shields or disarms that pawn later in it. The floor curve and the shove force
 * depend on time alone, which lets hint, banner and scene work from const state between ticks.
 */
#include "kovali/gameplay/show/knockout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::knockout {
namespace {

using namespace kovali_gameplay::show::palette;

using Flat = std::array<float, 2>;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr const char* kHitText = "Hit \xc2\xb7 no control until you land";
constexpr float kContact = 1.3f;
// Least speed along the line towards the other body that counts as a shove. Running past a rival
// at an angle may stay below it even when the pawn itself is faster.
constexpr float kSprint = 9.0f;
// Used both ways: a charging drone hits bodies within this ground distance, and a sprinting pawn
// must be closer than this to knock the drone.
constexpr float kDroneReach = 1.7f;
constexpr float kLongestLane = 20.400002f;  // the f32 one step above 20.4
// Equals the last ring radius, 7, plus the 1.5 that drop_time takes off a cell's distance. Cells
// with their centre inside this stay up for good.
constexpr float kFinalFloor = 8.5f;

float length(Flat a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1]);
}

float flat_distance(Flat a, Vec3 b) {
    return length({a[0] - b.x, a[1] - b.z});
}

// An id without a pawn yields zero velocity, so it has no closing speed and cannot shove anything.
Vec3 velocity(const World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    return p ? p->vel : Vec3{};
}

// Game progress: 0 at the start, 1 from the duration on.
float progress(std::uint64_t t, std::uint64_t duration) {
    // Testing zero first makes a zero duration give 0 at the start and 1 afterwards, so the
    // division is not reached with a zero divisor.
    if (t == 0)
        return 0.0f;
    if (t >= duration)
        return 1.0f;
    return static_cast<float>(t) / static_cast<float>(duration);
}

std::uint64_t after(std::uint64_t t, float ms) {
    return saturating_add_u64(t, saturate_u64(ms));
}

// The fraction of a mode's span that has run at t.
float span_done(std::uint64_t t, std::uint64_t since, std::uint64_t until) {
    // The two early returns keep the unsigned subtraction from wrapping and the divisor above
    // zero, even if until is not later than since.
    if (t <= since)
        return 0.0f;
    if (t >= until)
        return 1.0f;
    return static_cast<float>(t - since) / static_cast<float>(until - since);
}

}  // namespace

// The collapse runs from 6000 to 60000 ms. At 33000 this gives 27000 / 54000 = 0.5.
float floor_progress(std::uint64_t t) {
    if (t <= 6000)
        return 0.0f;
    if (t >= 60000)
        return 1.0f;
    return static_cast<float>(t - 6000) / 54000.0f;
}

// Shrinks from 26 to 7. Halfway through the collapse, at 33000 ms, it is 26 - 9.5 = 16.5.
float ring_radius(std::uint64_t t) {
    return 26.0f - 19.0f * std::min(1.0f, floor_progress(t));
}

// Grows from 18 to 34 over the first minute, counted from time zero and not from the start of the
// collapse. At 30000 ms it is 26.
float shove_force(std::uint64_t t) {
    if (t >= 60000)
        return 34.0f;
    return 18.0f + 16.0f * static_cast<float>(t) / 60000.0f;
}

// Cells lie in rows of 16 with a pitch of 3.5, centred on the origin. Index 0 sits at (-26.25,
// -26.25) and index 17, one step along both axes, at (-22.75, -22.75).
Vec3 cell_center(std::size_t i) {
    return {(static_cast<float>(i % 16) + 0.5f) * 3.5f - 28.0f, 0.0f,
            (static_cast<float>(i / 16) + 0.5f) * 3.5f - 28.0f};
}

// Inverse of ring_radius, so the two must change together. A cell whose centre is 18 out has e =
// 16.5 and drops at 6000 + 9.5 / 19 * 54000 = 33000, just when the ring radius is 16.5. No value
// means the cell does not drop.
std::optional<std::uint64_t> drop_time(std::size_t i) {
    const float e = ground_distance(cell_center(i), Vec3{}) - 1.5f;
    if (e <= 7.0f)
        return std::nullopt;
    if (e >= 26.0f)
        return 6000;
    return 6000 + saturate_u64((26.0f - e) / 19.0f * 54000.0f);
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, false, false, false, false, false};
}

// Successive indices are 5/16 of a turn apart, or 112.5 degrees, which keeps neighbours in the
// order well separated. As 5 and 16 share no factor, the first 16 indices get distinct places and
// index 16 returns to the first.
Vec3 State::spawn(std::uint64_t index) const {
    const float a = static_cast<float>(index) * kTwoPi * 0.0625f * 5.0f;
    return {14.0f * std::cos(a), 0.1f, 14.0f * std::sin(a)};
}

// The stored time is the first moment of regained control, hence the strict compare. Lapsed
// entries may stay in the map, since the time decides and not their presence.
bool State::is_stunned(std::uint32_t id, std::uint64_t t) const {
    const auto s = stunned.find(id);
    return s != stunned.end() && t < s->second;
}

// A cooling pawn can still be hit, but it counts as motionless when shoves are judged and it
// cannot knock a drone.
bool State::cooling(std::uint32_t id, std::uint64_t t) const {
    const auto c = cooldown.find(id);
    return c != cooldown.end() && t < c->second;
}

// Appends to the drone list, so it expects a fresh state on which it has not run yet.
void State::start(World& world) {
    const std::size_t n = world.pawns.size();
    // Fewer pawns get more drones: up to 2 pawns face three, 3 or 4 face two, 5 or 6 face one, and
    // 7 or more face none.
    const std::size_t count = n < 3 ? 3 : n <= 4 ? 2 : n <= 6 ? 1 : 0;
    const float u = kit::unit(seed, 3);
    for (std::size_t j = 0; j < count; ++j) {
        const float angle = 6.0f * u + static_cast<float>(j) * kTwoPi / static_cast<float>(count);
        Bumper b{};
        b.n = static_cast<std::uint32_t>(j + 1);
        b.p = {3.0f * std::cos(angle), 3.0f * std::sin(angle)};
        b.mode = mode::down;
        b.since = world.t;
        // Drones begin down and come in staggered, leaving that mode 1, 19 and 37 seconds after
        // the start. This first position is replaced when the arrival begins.
        b.until = saturating_add_u64(world.t, 1000 + 18000 * j);
        drones.push_back(b);
    }
    // The counter is a single byte, so larger fields are capped at 255 instead of wrapping.
    left = static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
}

// Visits each pair of bodies once. Positions come from the tick's snapshot, while velocities are
// looked up in the world for each pair, and the stuns and cooldowns written for one pair count for
// the pairs after it.
void State::shove_pawns(World& world, const Bodies& bodies) {
    const std::uint64_t t = world.t;
    const float force = shove_force(t);
    for (std::size_t ia = 1; ia < bodies.size(); ++ia) {
        for (std::size_t ib = 0; ib < ia; ++ib) {
            const auto& [a, pa] = bodies[ia];
            const auto& [b, pb] = bodies[ib];
            const float d = ground_distance(pa, pb);
            // The comparisons are negated so that a distance or height that is not a number skips
            // the pair.
            if (!(d <= kContact) || !(std::fabs(pa.y - pb.y) <= 1.6f))
                continue;
            // For bodies on the same spot the direction stays zero, both closing speeds become
            // zero, and the pair is dropped by the sprint test below.
            Flat dir{0.0f, 0.0f};
            if (!(d < 0.0001f))
                dir = {(pb.x - pa.x) / d, (pb.z - pa.z) / d};
            const Vec3 va = velocity(world, a);
            const Vec3 vb = velocity(world, b);
            // sa is how fast a closes on b and sb how fast b closes on a, so a pawn running away
            // has a negative value. Cooldown forces zero, which keeps a pawn that was just hit
            // from counting as an attacker while it is flung about.
            const float sa = cooling(a, t) ? 0.0f : dir[0] * va.x + dir[1] * va.z;
            const float sb = cooling(b, t) ? 0.0f : -(dir[0] * vb.x + dir[1] * vb.z);
            const float larger = sb > sa ? sb : sa;  // a speed that is not a number loses
            if (!(larger >= kSprint))
                continue;
            const Vec3 mid{(pa.x + pb.x) / 2.0f, pa.y, (pa.z + pb.z) / 2.0f};
            // Nearly equal closing speeds are a clash with no winner: 10 against 9.2 throws both
            // back along the line between them at 70 percent force, while 10 against 8 makes the
            // faster one the attacker.
            if (std::fabs(sa - sb) < 1.5f) {
                if (is_stunned(a, t) || is_stunned(b, t))
                    continue;
                const float f = force * 0.7f;
                world.push(a, {-dir[0] * f, 5.0f, -dir[1] * f});
                world.push(b, {dir[0] * f, 5.0f, dir[1] * f});
                for (const std::uint32_t id : {a, b}) {
                    world.freeze(id, 600);
                    // The cooldown outlasts the stun by 300 ms, so neither pawn can shove again
                    // the moment it regains control.
                    stunned[id] = saturating_add_u64(t, 600);
                    cooldown[id] = saturating_add_u64(t, 900);
                }
                world.fx(FxKind::shock, {mid.x, mid.y + 1.0f, mid.z}, 3.0f, kWhite);
                continue;
            }
            const bool a_attacks = sa > sb;
            const std::uint32_t attacker = a_attacks ? a : b;
            const std::uint32_t victim = a_attacks ? b : a;
            // A stunned pawn cannot be hit again, which stops a group from keeping one victim out
            // of control with back-to-back shoves.
            if (is_stunned(victim, t))
                continue;
            const Vec3 vel = a_attacks ? va : vb;
            const float speed = std::max(0.01f, std::sqrt(vel.x * vel.x + vel.z * vel.z));
            // The victim flies along the attacker's direction of travel, not along the line
            // between the bodies, so the angle of the run steers the throw. The attacker recoils
            // the opposite way.
            const Flat u{vel.x / speed, vel.z / speed};
            world.push(victim, {u[0] * force, 5.0f, u[1] * force});
            world.push(attacker, {-3.0f * u[0], 0.0f, -3.0f * u[1]});
            world.freeze(victim, 900);
            stunned[victim] = saturating_add_u64(t, 900);
            cooldown[victim] = saturating_add_u64(t, 1100);
            cooldown[attacker] = saturating_add_u64(t, 900);
            world.fx(FxKind::blast, {mid.x, mid.y + 1.0f, mid.z}, 2.5f, kAmber);
            world.fx(FxKind::shock, {mid.x, mid.y + 0.1f, mid.z}, 3.0f, kAmber);
            world.hint(victim, kHitText);
        }
    }
}

// Applies a drone hit with the same stun and cooldown as a lost shove. It does not test for an
// earlier hit, so the caller must first rule out stunned pawns and those already in the drone's
// hits.
void State::strike(World& world, std::uint32_t id, Vec3 at, Vec3 impulse) {
    const std::uint64_t t = world.t;
    world.freeze(id, 900);
    stunned[id] = saturating_add_u64(t, 900);
    cooldown[id] = saturating_add_u64(t, 1100);
    world.push(id, impulse);
    world.fx(FxKind::blast, {at.x, at.y + 1.0f, at.z}, 2.5f, kRed);
    world.hint(id, kHitText);
}

void State::step_drone(World& world, std::size_t k, const Bodies& bodies) {
    const std::uint64_t t = world.t;
    const float dt_s = static_cast<float>(world.dt) / 1000.0f;
    const float force = shove_force(t);
    const float radius = ring_radius(t);
    const float p_show = std::min(1.0f, progress(t, world.duration));
    // All changes go to this copy, so every exit has to store it back into the list. p0 keeps the
    // position before the step, from which the velocity is derived at the end.
    Bumper dr = drones[k];
    const Flat p0 = dr.p;

    // The drone with list index k chases the k-th nearest body.
    std::optional<std::pair<std::uint32_t, Vec3>> target;
    float target_d = 0.0f;
    if (!bodies.empty()) {
        std::vector<std::pair<float, std::size_t>> by_distance;
        by_distance.reserve(bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i)
            by_distance.emplace_back(flat_distance(p0, bodies[i].second), i);
        std::stable_sort(by_distance.begin(), by_distance.end(),
                         [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
        // Gives the drones different targets while there are enough bodies, then wraps round: with
        // 2 bodies, index 2 goes back to the nearest. The stable sort settles equal distances by
        // body order.
        const auto& chosen = by_distance[k % by_distance.size()];
        target = bodies[chosen.second];
        target_d = chosen.first;
    }

    // since and until must be set together with the mode, because scene derives its fill and fade
    // animations from that span.
    const auto set_mode = [&](std::uint8_t m, std::uint64_t until) {
        dr.mode = m;
        dr.since = t;
        dr.until = until;
    };
    bool shoves = true;  // whether pawns may shove the drone this step
    switch (dr.mode) {
        case mode::down:
            dr.v = {0.0f, 0.0f};
            if (t >= dr.until) {
                // The landing angle depends on the seed, the current tenth of a second and the
                // drone number, so it is reproducible. The radius of 2.5 lies well inside the
                // smallest floor, and any kick left from the last knockout is cleared.
                const float angle = kTwoPi * kit::unit(seed, t / 100 + dr.n);
                dr.p = {2.5f * std::cos(angle), 2.5f * std::sin(angle)};
                dr.kick = {0.0f, 0.0f};
                set_mode(mode::arriving, saturating_add_u64(t, 2000));
            }
            drones[k] = dr;
            return;
        case mode::arriving:
            if (t < dr.until) {
                dr.v = {0.0f, 0.0f};
                drones[k] = dr;
                return;
            }
            set_mode(mode::recovering, saturating_add_u64(t, 600));
            break;
        case mode::recovering:
            // Without a body to chase the drone stays here past its time and starts stalking on
            // the first step that has one. Stalking shortens from 1500 to 700 ms as the show goes
            // on.
            if (target && t >= dr.until)
                set_mode(mode::stalking, after(t, 1500.0f - 800.0f * p_show));
            break;
        case mode::stalking:
            if (target) {
                const Vec3 at = target->second;
                Flat dir{0.0f, 0.0f};
                if (!(target_d < 0.0001f))
                    dir = {(at.x - p0[0]) / target_d, (at.z - p0[1]) / target_d};
                // Keeps the drone between 5 and 9 from its target: it closes in at 6 per second,
                // backs off at 4, and holds still in between.
                const float s = target_d > 9.0f ? 6.0f : target_d < 5.0f ? -4.0f : 0.0f;
                dr.p = {dr.p[0] + dir[0] * s * dt_s, dr.p[1] + dir[1] * s * dt_s};
                if (t >= dr.until) {
                    if (target_d < 0.0001f || (dir[0] == 0.0f && dir[1] == 0.0f))
                        dir = {1.0f, 0.0f};
                    // The lane runs 7 past the target and its end is fixed now, so a pawn can step
                    // aside while the drone aims. A target 8 away gives a lane of 15, and one 15
                    // away is capped at 20.4.
                    const float lane = std::min(target_d + 7.0f, kLongestLane);
                    dr.to = {p0[0] + dir[0] * lane, p0[1] + dir[1] * lane};
                    const float rc = std::max(3.0f, radius - 1.0f);
                    const float reach = length(dr.to);
                    if (reach > rc) {
                        const float from = length(p0);
                        // Shortens a lane that would end beyond the floor's rim. With rc 15.5, a
                        // drone 5 from the centre and a lane of 15 straight out, cut is 10.5 / 15
                        // = 0.7 and the charge ends at 15.5. For slanted lanes this is an
                        // approximation, and the lower bound keeps some lane even at the rim.
                        const float cut = std::clamp(
                            std::max(0.0f, rc - from) / std::max(0.01f, reach - from), 0.15f, 1.0f);
                        dr.to = {p0[0] + dir[0] * lane * cut, p0[1] + dir[1] * lane * cut};
                    }
                    set_mode(mode::aiming, after(t, 1000.0f - 250.0f * p_show));
                    // hits allows one strike per pawn and charge, so it must be emptied before the
                    // next charge.
                    dr.hits.clear();
                }
            }
            break;
        case mode::aiming:
            if (t >= dr.until) {
                set_mode(mode::charging, saturating_add_u64(t, 1400));
                // An aiming drone can still be knocked off its lane, but from the step that starts
                // the charge it cannot, until the charge ends.
                shoves = false;
            }
            break;
        case mode::charging: {
            // The charge covers 17 per second, or 0.85 in a step of 50 ms.
            const float step = static_cast<float>(world.dt) * 17.0f / 1000.0f;
            const Flat gap{dr.to[0] - p0[0], dr.to[1] - p0[1]};
            const float rem = length(gap);
            // Snapping to the end avoids overshooting it and also covers a remaining distance of
            // zero, which the other branch could not divide by.
            if (rem <= step) {
                dr.p = dr.to;
            } else {
                dr.p = {p0[0] + gap[0] / rem * step, p0[1] + gap[1] / rem * step};
            }
            if (!bodies.empty()) {
                Vec3 impulse{0.0f, 5.0f, 0.0f};
                if (!(rem < 0.0001f)) {
                    impulse.x = std::clamp(gap[0] / rem * force, -40.0f, 40.0f);
                    impulse.z = std::clamp(gap[1] / rem * force, -40.0f, 40.0f);
                }
                for (const auto& [id, pos] : bodies) {
                    // Tested at the position after the move. A pawn skipped for being stunned is
                    // not added to hits, so the same charge can still strike it once the stun
                    // lapses.
                    if (!(flat_distance(dr.p, pos) <= kDroneReach) ||
                        std::find(dr.hits.begin(), dr.hits.end(), id) != dr.hits.end() ||
                        is_stunned(id, t)) {
                        continue;
                    }
                    dr.hits.push_back(id);
                    strike(world, id, pos, impulse);
                }
            }
            // At 17 per second the 1400 ms limit allows 23.8, more than the longest lane of 20.4,
            // so a charge normally ends by arriving. The pause afterwards shrinks from 1100 to 600
            // ms over the show.
            if (step >= rem || t >= dr.until) {
                set_mode(mode::recovering, after(t, 1100.0f - 500.0f * p_show));
            } else {
                shoves = false;
            }
            break;
        }
        default:
            break;  // a mode from outside the rules' cycle only moves
    }

    if (shoves) {
        for (const auto& [id, pos] : bodies) {
            const Vec3 vel = velocity(world, id);
            const float e = flat_distance(dr.p, pos);
            Flat u{0.0f, 0.0f};
            if (!(e < 0.0001f))
                u = {(dr.p[0] - pos.x) / e, (dr.p[1] - pos.z) / e};
            // Only speed towards the drone counts, so brushing past does nothing. A pawn struck by
            // this drone earlier in the step is already cooling and cannot knock it in return.
            if (e < kDroneReach && u[0] * vel.x + u[1] * vel.z >= kSprint && pos.y < 2.6f &&
                !cooling(id, t)) {
                cooldown[id] = saturating_add_u64(t, 900);
                const float w = std::max(0.01f, std::sqrt(vel.x * vel.x + vel.z * vel.z));
                dr.kick = {vel.x / w * force * 0.9f, vel.z / w * force * 0.9f};
                // Being knocked replaces whatever mode the drone was in, which cancels an aimed
                // charge. If several pawns hit in one step, the last one sets the kick.
                set_mode(mode::recovering, saturating_add_u64(t, 1500));
                world.push(id, {-4.0f * vel.x / w, 0.0f, -4.0f * vel.z / w});
                world.fx(FxKind::blast, {dr.p[0], 1.4f, dr.p[1]}, 2.5f, kCyan);
            }
        }
    }

    dr.p = {dr.p[0] + dr.kick[0] * dt_s, dr.p[1] + dr.kick[1] * dt_s};
    // A step of 50 ms keeps 0.825 of the kick. The lower bound matters for steps above about 286
    // ms, where the factor would turn negative and reverse the kick.
    const float decay = std::max(0.0f, 1.0f - 3.5f * dt_s);
    dr.kick = {dr.kick[0] * decay, dr.kick[1] * decay};
    const float off = length(dr.p);
    // A drone leaves the floor 2 beyond the ring radius, but only for a while: it is down for 5
    // seconds and then arrives again near the centre.
    if (off > radius + 2.0f) {
        world.fx(FxKind::blast, {dr.p[0], 0.5f, dr.p[1]}, 4.0f, kCyan);
        world.fx(FxKind::out, {dr.p[0], 1.5f, dr.p[1]}, 2.0f, kCyan);
        set_mode(mode::down, saturating_add_u64(t, 5000));
        dr.v = {0.0f, 0.0f};
        drones[k] = dr;
        return;
    }
    const float keep = std::max(2.0f, radius - 1.0f);
    // Drones are pulled inside the shrinking rim, except while a kick is acting, as that must be
    // able to carry them over the edge, and while charging, as the lane was already limited.
    if (dr.kick[0] == 0.0f && dr.kick[1] == 0.0f && dr.mode != mode::charging && off > keep)
        dr.p = {dr.p[0] / off * keep, dr.p[1] / off * keep};
    if (dr.mode == mode::down || dr.mode == mode::arriving) {
        dr.v = {0.0f, 0.0f};
    } else {
        // The velocity is measured from the real displacement, kick and rim correction included,
        // so scene can extend it. The floor of one millisecond avoids dividing by zero when dt is
        // 0.
        const float over = std::max(dt_s, 0.001f);
        dr.v = {(dr.p[0] - p0[0]) / over, (dr.p[1] - p0[1]) / over};
    }
    drones[k] = dr;
}

void State::tick(World& world) {
    const std::uint64_t t = world.t;
    const Bodies bodies = world.bodies();
    // Pawn shoves go first, so a pawn stunned by a rival in this tick is passed over by a charging
    // drone.
    shove_pawns(world, bodies);
    for (std::size_t k = 0; k < drones.size(); ++k)
        step_drone(world, k, bodies);
    stamp = t;
    left = static_cast<std::uint8_t>(std::min<std::size_t>(
        255, static_cast<std::size_t>(std::count_if(world.pawns.begin(), world.pawns.end(),
                                                    [](const Pawn& p) { return p.out == 0; }))));
    // Warns against the radius 3 seconds ahead, which gives a pawn time to move before the floor
    // goes. Stunned pawns are skipped so that the hit message is not overwritten.
    const float soon = ring_radius(saturating_add_u64(t, 3000));
    for (const auto& [id, pos] : world.bodies()) {
        if (is_stunned(id, t))
            continue;
        if (ground_distance(pos, Vec3{}) > soon) {
            world.hint(id, "Floor failing under you \xc2\xb7 move in");
        } else {
            world.hint(id, fmt::format("Sprint into rivals to shove \xc2\xb7 {} left", left));
        }
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

// Suggests where a pawn should go, first match wins: nothing while stunned, the centre when near
// the failing edge or too high up, a sidestep out of a drone's lane, a run at a target, and
// otherwise a circling path.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const {
    if (is_stunned(pawn.id, t))
        return {};
    const Vec3 q = pawn.pos;
    const Vec3 centre{};
    // Looks 3.5 seconds ahead and keeps 1.5 from the rim. This gives 24.5 at the start and 5.5
    // once the floor has stopped shrinking.
    const float m = std::max(3.0f, ring_radius(saturating_add_u64(t, 3500)) - 1.5f);
    const float d = ground_distance(q, centre);
    if (d > m || q.y > 1.0f)
        return {centre, false};

    for (const Bumper& dr : drones) {
        if (dr.mode != mode::aiming && dr.mode != mode::charging)
            continue;
        const Vec3 from{dr.p[0], 0.0f, dr.p[1]};
        const Vec3 to{dr.to[0], 0.0f, dr.to[1]};
        if (!(kit::seg_dist(q, from, to) <= 3.0f))
            continue;
        const Flat lane{to.x - from.x, to.z - from.z};
        const float len = length(lane);
        Flat u{0.0f, 0.0f};
        if (!(len < 0.0001f))
            u = {lane[0] / len, lane[1] / len};
        const Flat o{-u[1], u[0]};
        // Picks the side of the lane the pawn is already on, so that the sidestep of 6 leads away
        // from it and not across. The other side is tried only if the first would end beyond m,
        // and the centre is the last resort.
        const float side = (q.x - from.x) * o[0] + (q.z - from.z) * o[1] < 0.0f ? -1.0f : 1.0f;
        const Vec3 step{6.0f * side * o[0], 0.0f, 6.0f * side * o[1]};
        const Vec3 first{q.x + step.x, 0.0f, q.z + step.z};
        if (!(ground_distance(first, centre) > m))
            return {first, false};
        const Vec3 second{q.x - step.x, 0.0f, q.z - step.z};
        if (!(ground_distance(second, centre) > m))
            return {second, false};
        return {centre, false};
    }

    std::optional<Vec3> target;
    const Pawn* rival = kit::nearest_pawn(pawn, all, [&](const Pawn& p) {
        // Keeps rivals that are at most about 1 nearer the centre than the pawn, because running
        // at them pushes them outward. For a pawn 10 out, a rival at 9.5 qualifies and one at 8.5
        // does not.
        return ground_distance(p.pos, centre) + 1.0f > d && p.pos.y < 1.5f;
    });
    // Changes only every 4 seconds and differs by pawn id, so the choice between rival and drone
    // does not flicker from call to call.
    const float w = kit::unit(seed ^ (static_cast<std::uint64_t>(pawn.id) << 16), t / 4000);
    if (rival && w < 0.6f && ground_distance(rival->pos, q) < 14.0f) {
        target = rival->pos;
    } else {
        float best = 0.0f;
        for (const Bumper& dr : drones) {
            // Only drones without an active lane are worth attacking, and the nearest within 10 is
            // taken.
            if (dr.mode != mode::stalking && dr.mode != mode::recovering)
                continue;
            const Vec3 at{dr.p[0], 0.0f, dr.p[1]};
            const float e = ground_distance(at, q);
            if (e <= 10.0f && (!target || e < best)) {
                target = at;
                best = e;
            }
        }
    }
    if (target) {
        const float e = ground_distance(*target, q);
        Vec3 aim{target->x, 0.0f, target->z};
        if (!(e < 0.0001f)) {
            // Aims 3 beyond the target so that the pawn runs through it at full speed: a target 6
            // away gives a point 9 away. The point is dropped if it lies too far past m.
            aim.x += 3.0f * (target->x - q.x) / e;
            aim.z += 3.0f * (target->z - q.z) / e;
        }
        if (ground_distance(aim, centre) < m + 2.0f)
            return {aim, false};
    }
    const float r = std::min(9.0f, std::max(2.5f, 0.55f * m));
    // Stays about 0.7 radians ahead of the pawn's present angle, so following it leads round the
    // centre. The parity of the seed sets the direction for all pawns alike.
    const float angle = std::atan2(q.z, q.x) + (seed % 2 == 0 ? 0.7f : -0.7f);
    return {Vec3{r * std::cos(angle), 0.0f, r * std::sin(angle)}, false};
}

std::string State::banner(std::uint64_t t) const {
    if (t < 6000) {
        // Rounds the remaining seconds up: 6 at time 0, 2 at 4999 ms, and 1 from 5000 until the
        // collapse begins.
        return fmt::format("Sprint into rivals to shove them. The floor starts failing in {} s.",
                           (6999 - t) / 1000);
    }
    if (t < 60000)
        return fmt::format("The floor is failing from the outside. {} left.", left);
    return fmt::format("Final floor. Hits at full force. {} left.", left);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    const float q = floor_progress(t);
    // The warning time before a cell drops shrinks from 2600 to 1600 ms as the collapse advances.
    const std::uint64_t lead = saturate_u64(2600.0f - 1000.0f * std::min(1.0f, q));
    for (std::size_t i = 0; i < kCells; ++i) {
        const Vec3 c = cell_center(i);
        // Matches the outer limit in drop_time, 26 + 1.5. Cells beyond it, such as the grid's
        // corners, are not drawn at all.
        if (ground_distance(c, Vec3{}) > 27.5f)
            continue;
        // Prop ids depend on the cell or drone number alone, so a prop keeps its id from one call
        // to the next. Each kind has its own base, and the drone number is masked to 16 bits to
        // stay within its range.
        const auto id = static_cast<std::uint32_t>(0x10000 + i);
        const auto g = drop_time(i);
        if (!g) {
            Prop& tile = props.tile(id, c, 1.7f, 1.7f);
            tile.color = kWhite;
            tile.emissive = 0.5f;
            continue;
        }
        if (saturating_add_u64(t, lead) < *g) {
            Prop& tile = props.tile(id, c, 1.7f, 1.7f);
            tile.emissive = 0.25f;
        } else if (t < *g) {
            // This branch is reached only when t plus lead is at least the drop time, so t is not
            // before start and the subtraction cannot wrap.
            const std::uint64_t start = saturating_sub(*g, lead);
            const float f =
                t == start ? 0.0f : static_cast<float>(t - start) / static_cast<float>(*g - start);
            // The last 40 percent of the warning turns red and blinks twice as fast. With a lead
            // of 2600 ms that is the final 1040 ms.
            const bool late = f > 0.6f;
            const std::uint64_t period = late ? 100 : 200;
            Prop& tile = props.tile(id, c, 1.7f, 1.7f);
            tile.color = late ? kRed : kAmber;
            tile.emissive = (t / period) % 2 == 0 ? 2.5f : 0.75f;
        } else if (t < *g + 700) {
            // The tile falls with the square of time and fades out over 700 ms: halfway it is at
            // -3.7 with alpha 0.5. After that the cell adds no prop.
            const float h = static_cast<float>(t - *g) / 700.0f;
            Prop& tile =
                props.add(id, shape::tile, {c.x, -14.0f * h * h - 0.2f, c.z}, {1.7f, 0.2f, 1.7f});
            tile.color = kRed;
            tile.emissive = 1.5f * (1.0f - h);
            tile.alpha = 1.0f - h;
        }
    }
    // Adding back the 1.5 from drop_time makes the ring cross a cell's centre at the moment that
    // cell drops. It comes to rest on the white final mark.
    const float edge = ring_radius(t) + 1.5f;
    Prop& ring = props.add(0x20000, shape::ring, {0.0f, 0.15f, 0.0f}, {edge, 0.05f, edge});
    ring.color = kRed;
    ring.emissive = 2.5f;
    Prop& mark =
        props.add(0x20001, shape::ring, {0.0f, 0.15f, 0.0f}, {kFinalFloor, 0.05f, kFinalFloor});
    mark.color = kWhite;
    mark.alpha = 0.5f;

    // Extends drone motion from the last tick, for at most 250 ms so that a late tick does not
    // send drones far off. A time before stamp gives zero, as the unsigned difference would wrap.
    const float ext =
        t < stamp ? 0.0f : static_cast<float>(std::min<std::uint64_t>(250, t - stamp)) / 1000.0f;
    for (const Bumper& dr : drones) {
        const std::uint32_t n = dr.n & 0xffff;
        const Vec3 pd{dr.p[0] + dr.v[0] * ext, 1.4f, dr.p[1] + dr.v[1] * ext};
        // Measured from the z axis towards x, so the sine gives x and the cosine gives z. The
        // charging trail relies on this to start 4 behind the drone.
        const float yaw = std::atan2(dr.to[0] - dr.p[0], dr.to[1] - dr.p[1]);
        const float f = span_done(t, dr.since, dr.until);
        const auto body = [&](std::uint32_t color, float emissive, float heading) {
            Prop& p = props.add(0x50000 + n, shape::drone, pd, {1.1f, 1.1f, 1.1f});
            p.color = color;
            p.emissive = emissive;
            p.yaw = heading;
        };
        const auto disc = [&](std::uint32_t id, Vec3 at, float r) -> Prop& {
            Prop& p = props.add(id, shape::disc, {at.x, 0.04f, at.z}, {r, 0.02f, r});
            p.color = kRed;
            return p;
        };
        switch (dr.mode) {
            case mode::aiming: {
                body((t / 90) % 2 == 1 ? kRed : kWhite, 4.5f, yaw);
                const float w = 0.5f + 0.5f * f;
                Prop& beam = props.add(0x60000 + n, shape::beam, pd, {w, w, w});
                beam.to = {dr.to[0], 1.4f, dr.to[1]};
                beam.color = kRed;
                beam.emissive = 3.0f;
                beam.alpha = 0.2f + 0.25f * f;
                Prop& spot = disc(0x70000 + n, {dr.to[0], 0.0f, dr.to[1]}, 1.7f);
                spot.emissive = 2.0f;
                spot.set_fill(std::min(1.0f, f));
                break;
            }
            case mode::charging: {
                body(kRed, 5.0f, yaw);
                Prop& trail =
                    props.add(0x60000 + n, shape::beam,
                              {pd.x - 4.0f * std::sin(yaw), 1.4f, pd.z - 4.0f * std::cos(yaw)},
                              {0.35f, 0.35f, 0.35f});
                trail.to = pd;
                trail.color = kRed;
                trail.emissive = 4.0f;
                disc(0x70000 + n, pd, 1.7f).emissive = 2.5f;
                break;
            }
            case mode::down:
                break;
            case mode::arriving: {
                Prop& pad = disc(0x30000 + n, pd, 2.2f);
                // The pad fills over the arrival span and so shows when the drone will land. The
                // drone itself is not drawn until the next mode.
                pad.set_fill(std::min(1.0f, f));
                pad.emissive = 1.5f + f;
                const float cw = 0.4f + 0.5f * f;
                Prop& column =
                    props.add(0x40000 + n, shape::column, {pd.x, 11.0f, pd.z}, {cw, 11.0f, cw});
                column.color = kRed;
                column.alpha = 0.3f + 0.3f * f;
                break;
            }
            default: {  // stalking, recovering, and any mode from outside the cycle
                body(kAmber, 2.0f, static_cast<float>(dr.n));
                Prop& spot = disc(0x70000 + n, pd, 1.7f);
                spot.color = kAmber;
                spot.emissive = 1.0f;
                break;
            }
        }
    }
}

}  // namespace kovali_gameplay::show::knockout

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::knockout::State>::check(const State& s) {
    // Only the drone count is checked, and returned text says why the state is refused. start
    // creates at most three drones. Mode values are not looked at here; step_drone and scene have
    // default branches for unknown ones.
    if (s.drones.size() > kovali_gameplay::show::knockout::kMaxDrones)
        return fmt::format("{} drones", s.drones.size());
    return std::nullopt;
}
