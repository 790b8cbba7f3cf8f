/*
 * Runs a heist in which players stand at three terminals to break them, avoid moving beams, and
 * return to the lift once the alarm sounds. tick fills the terminal meters, raises the alarm on
 * the third break, lets players cut emitters, pushes back whoever touches a beam, then updates
 * goals and scores. Beam positions are a pure function of time and the alarm moment, so tick and
 * scene compute the same beams without storing them. Terminals, alarm, penalty and hit cooldown
 * are shared by the whole group.
 */
#include "kovali/gameplay/mission/signal_theft.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::signal_theft {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::array<Vec3, 3> kTerminals{{{-15, 0, -4}, {15, 3, 8}, {0, 6, 22}}};
// The index matters: cut[0] silences the three sweeping beams and cut[1] the rotating one.
constexpr std::array<Vec3, 2> kEmitters{{{-21.2f, 2.2f, 0.0f}, {15.0f, 5.9f, 8.0f}}};
constexpr Vec3 kLift{0.0f, 0.0f, -24.0f};
constexpr Vec3 kPivot{15.0f, 3.8f, 8.0f};
constexpr std::uint32_t kHoldMs = 1400;
// Ids from this value upwards are still pushed by beams but add nothing to the penalty.
constexpr std::uint32_t kPenaltyIds = 2000000;

std::uint32_t broken(const std::array<bool, 3>& hacked) {
    return static_cast<std::uint32_t>(std::count(hacked.begin(), hacked.end(), true));
}

// Gives index 0 when every terminal is broken, so callers must first check that one is left.
std::size_t nearest_left(const std::array<bool, 3>& hacked, Vec3 pos) {
    std::size_t best = 0;
    float best_d = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < kTerminals.size(); ++i) {
        const float d = ground_distance(pos, kTerminals[i]);
        if (!hacked[i] && (!any || d < best_d)) {
            best = i;
            best_d = d;
            any = true;
        }
    }
    return best;
}

}  // namespace

Beams beams(std::uint64_t t, std::optional<std::uint64_t> alarm_at) {
    // The slow phase stops growing at the alarm and the faster term takes over from zero, so the
    // beams speed up to 1.7 times their rate (0.289 against 0.17) without jumping.
    const double base = static_cast<double>(alarm_at ? std::min(t, *alarm_at) : t) / 1000.0 * 0.17;
    const double after =
        alarm_at ? static_cast<double>(saturating_sub(t, *alarm_at)) / 1000.0 : 0.0;
    Beams out;
    for (std::size_t k = 0; k < 3; ++k) {
        // The phase runs from 0 to 2 and is folded into a back-and-forth sweep between z = -15 and
        // 16. Phases 0.5 and 1.5 both give z = 0.5, in opposite directions. The 0.12 step keeps
        // the beams 3.72 apart away from the turning points.
        double s = std::fmod(base + 0.12 * static_cast<double>(k) + after * 0.289, 2.0);
        if (s < 0.0)
            s += 2.0;
        const double q = s <= 1.0 ? s : 2.0 - s;
        out.z[k] = static_cast<float>(31.0 * q - 15.0);
    }
    // The free end circles the pivot at radius 4.6, turning at 1.15 radians per second and at 1.75
    // after the alarm.
    const double th = static_cast<double>(t) / 1000.0 * 1.15 + after * 0.6;
    out.end = {static_cast<float>(15.0 + 4.6 * std::cos(th)), kPivot.y,
               static_cast<float>(8.0 + 4.6 * std::sin(th))};
    return out;
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{30.0f, -6.0f, false, false, false, false, true};
}

// Fills rows of four, each row 1.6 further back. Index 5 lands at x = -0.8, z = -25.6.
Vec3 State::spawn(std::uint64_t index) const {
    return {-2.4f + 1.6f * static_cast<float>(index % 4), 0.0f,
            -24.0f - 1.6f * static_cast<float>(index / 4)};
}

// A fall costs no score; the player simply restarts at the lift.
void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, kLift);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const auto dt = static_cast<double>(world.dt);
    const auto bodies = world.bodies();
    for (std::size_t i = 0; i < kTerminals.size(); ++i) {
        if (hacked[i])
            continue;
        const Vec3 term = kTerminals[i];
        // One player is enough, and more do not speed it up. The height test stops someone on the
        // floor below from working a raised terminal.
        const bool attended = std::any_of(bodies.begin(), bodies.end(), [&](const auto& b) {
            return ground_distance(b.second, term) < 2.2f && std::fabs(b.second.y - term.y) < 1.6f;
        });
        // Leaving drains the meter a little more slowly than standing fills it: at dt = 50 the
        // steps are +0.02 and about -0.017.
        progress[i] = kit::meter_step(progress[i], attended ? dt / 2500.0 : -dt / 3000.0);
        if (progress[i] >= 1.0f) {
            hacked[i] = true;
            world.fx(FxKind::spark, term + Vec3{0.0f, 1.4f, 0.0f}, 3.0f, kGreen);
            // Counted after this terminal is marked. Broken terminals are skipped above, so the
            // count reaches 3 once and alarm_at is not moved later.
            if (broken(hacked) == 3) {
                alarm_at = now;
                world.fx(FxKind::shock, kLift, 6.0f, kRed);
            }
        }
    }
    std::vector<std::pair<std::uint32_t, Vec3>> candidates;
    for (std::uint32_t e = 0; e < 2; ++e) {
        // An emitter that is already cut is not offered, so its 6 s cannot be extended while they
        // run.
        if (now >= cut[e])
            candidates.emplace_back(e, kEmitters[e]);
    }
    for (const auto& [pawn, e] : kit::hack(world, links, candidates, 26.0f, kHoldMs)) {
        cut[e] = saturating_add_u64(now, 6000);
        world.fx(FxKind::zap, kEmitters[e], 2.0f, kGreen);
    }
    const Beams at = beams(now, alarm_at);
    for (const auto& [id, pos] : bodies) {
        // The cooldown is shared, so once one body is hit the rest are skipped too. A hit at 10000
        // ms blocks every further hit until 10900.
        if (now < cooldown)
            break;
        std::optional<std::pair<float, float>> dir;
        if (now >= cut[0]) {
            for (const float z : at.z) {
                // The height window is what makes jumping work: above 1.25 the beam passes
                // underneath. The push goes along z, away from the beam.
                if (std::fabs(pos.z - z) < 0.55f && pos.y > -0.5f && pos.y < 1.25f &&
                    std::fabs(pos.x) < 22.0f)
                    dir = std::pair{0.0f, z > pos.z ? -1.0f : 1.0f};
            }
        }
        if (now >= cut[1]) {
            // Projects the body onto the segment from pivot to end and clamps it, giving the
            // nearest point on the beam. The floor on len2 guards the division.
            const Vec3 ab = at.end - kPivot;
            const Vec3 ap = pos - kPivot;
            const float len2 = std::max(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z, 1e-6f);
            const float u =
                std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len2, 0.0f, 1.0f);
            const Vec3 d = pos - (kPivot + ab * u);
            if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 0.6f &&
                std::fabs(pos.y - 3.0f) < 1.25f) {
                const float gx = pos.x - kPivot.x;
                const float gz = pos.z - kPivot.z;
                const float g = std::sqrt(gx * gx + gz * gz);
                // Pushes outwards from the pivot and replaces any direction found by the sweeping
                // beams. Directly at the pivot there is no outward direction, so a fixed one is
                // used.
                dir = g < 0.001f ? std::pair{0.0f, -1.0f} : std::pair{gx / g, gz / g};
            }
        }
        if (!dir)
            continue;
        world.push(id, {9.0f * dir->first, 4.0f, 9.0f * dir->second});
        world.fx(FxKind::zap, pos + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kRed);
        if (id < kPenaltyIds)
            penalty += 30;
        cooldown = now + 900;
    }
    for (const auto& [id, pos] : bodies) {
        const std::uint32_t h = broken(hacked);
        world.progress(id, h, 3);
        world.goal(id, h < 3 ? kTerminals[nearest_left(hacked, pos)] : kLift);
        world.hint(id, alarm_at ? "Alarm. Back to the lift."
                                : "Stand at a terminal to break it. Jump the beams, or hold X on "
                                  "an emitter to cut them.");
        // Interim score: two broken terminals give 160. The finish score below replaces it.
        world.set_score(id, 40 + 60 * std::int64_t{h});
        // The alarm may have been raised earlier in this same tick, so a player already on the
        // lift finishes at once. The radius matches the ring drawn in scene.
        if (alarm_at && ground_distance(pos, kLift) < 2.4f && pos.y < 1.5f) {
            const std::uint64_t left = saturating_sub(world.duration, now);
            world.set_score(id, kit::finish_score(left, world.duration,
                                                  static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                      penalty, std::uint64_t{1} << 32))));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    // Compares with t because the drawn time need not be the latest tick; an earlier t still shows
    // the calm scene.
    const bool alarm = alarm_at && t >= *alarm_at;
    const std::uint32_t lit = alarm ? kRed : kCyan;
    kit::floor(props, 0x10000, {0.0f, 0.0f, 0.0f}, 22.0f, 28.0f, lit);
    kit::walls(props, 0x10001, 0.0f, 0.0f, 22.0f, 28.0f, 0.0f, 11.0f);
    kit::ceiling(props, 0x10005, 0.0f, 0.0f, 22.0f, 28.0f, 11.0f);
    kit::strip(props, 0x20000, {-21.5f, 3.5f, -27.5f}, {-21.5f, 3.5f, 27.5f}, lit);
    kit::strip(props, 0x20004, {-21.5f, 7.5f, -27.5f}, {-21.5f, 7.5f, 27.5f}, kViolet);
    kit::strip(props, 0x20001, {21.5f, 3.5f, -27.5f}, {21.5f, 3.5f, 27.5f}, lit);
    kit::strip(props, 0x20005, {21.5f, 7.5f, -27.5f}, {21.5f, 7.5f, 27.5f}, kViolet);
    Prop& lift = props.add(0x30000, shape::ring, {0.0f, 0.05f, -24.0f}, {2.4f, 0.05f, 2.4f});
    lift.color = alarm ? kGreen : kDim;
    lift.emissive = alarm ? 2.5f : 0.6f;
    if (alarm) {
        Prop& column =
            props.add(0x30001, shape::column, {0.0f, 5.25f, -24.0f}, {1.2f, 5.25f, 1.2f});
        column.color = kGreen;
        column.alpha = 0.3f;
    }
    // The top is at 2.75 + 0.25 = 3, the height of the second terminal. The upper slab likewise
    // tops out at 6 for the third. Moving either means moving its terminal too.
    Prop& raised = props.add(0x40000, shape::box, {15.0f, 2.75f, 8.0f}, {5.0f, 0.25f, 5.0f});
    raised.color = kCyan;
    raised.solid = true;
    kit::block(props, 0x40001, {8.5f, 1.5f, 8.0f}, 1.5f, 2.0f, 1.5f);
    Prop& upper = props.add(0x40002, shape::box, {0.0f, 5.75f, 22.0f}, {7.0f, 0.25f, 3.5f});
    upper.color = kCyan;
    upper.solid = true;
    kit::block(props, 0x40003, {8.5f, 4.6f, 17.0f}, 2.0f, 2.0f, 0.6f);
    for (std::uint32_t k = 0; k < kTerminals.size(); ++k) {
        const Vec3 p = kTerminals[k];
        const std::uint32_t color = hacked[k] ? kGreen : kAmber;
        Prop& console =
            props.add(0x50000 + k, shape::column, p + Vec3{0.0f, 1.3f, 0.0f}, {0.35f, 1.3f, 0.35f});
        console.color = color;
        console.alpha = 0.75f;
        Prop& lamp = props.orb(0x50008 + k, p + Vec3{0.0f, 2.9f, 0.0f}, 0.4f);
        lamp.color = color;
        // The radius of 2.2 equals the attendance radius in tick, so the disc shows exactly where
        // to stand.
        Prop& disc =
            props.add(0x50010 + k, shape::disc, p + Vec3{0.0f, 0.04f, 0.0f}, {2.2f, 0.02f, 2.2f});
        disc.color = kAmber;
        disc.set_fill(progress[k]);
        disc.alpha = 0.55f;
    }
    const Beams at = beams(t, alarm_at);
    // Uses the same cut test as tick, so a beam disappears for just as long as it is harmless.
    if (t >= cut[0]) {
        for (std::uint32_t k = 0; k < 3; ++k)
            props.beam(0x60000 + k, {-21.5f, 0.8f, at.z[k]}, {21.5f, 0.8f, at.z[k]}, 0.09f);
    }
    if (t >= cut[1])
        props.beam(0x60008, kPivot, at.end, 0.09f);
    for (std::uint32_t e = 0; e < 2; ++e) {
        const bool off = t < cut[e];
        Prop& orb = props.orb(0x70000 + e, kEmitters[e], 0.45f);
        orb.color = off ? kDim : kRed;
        orb.emissive = off ? 0.3f : 2.2f;
    }
    kit::draw_links(props, 0x80000, links, kHoldMs);
}

// Picks the first unbroken terminal by index, whereas the goal set in tick is the nearest one.
// Jumping is advised when the target is more than 1 above the pawn, as from the ground floor to
// height 3.
show::Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    for (std::size_t i = 0; i < kTerminals.size(); ++i) {
        if (!hacked[i])
            return {kTerminals[i], kTerminals[i].y > pawn.pos.y + 1.0f};
    }
    return {kLift, false};
}

std::string State::banner(std::uint64_t t) const {
    if (alarm_at && t >= *alarm_at)
        return "ALARM · BACK TO THE LIFT";
    return fmt::format("BREAK THE TERMINALS · {}/3", broken(hacked));
}

}  // namespace kovali_gameplay::mission::signal_theft
