/*
 * Runs a survival round around a central pillar with rotating blades and a core that grows in
 * steps. Each Arm stores a speed ramp from which speed, angle and eta are computed for a given
 * time, so no rotation is accumulated per tick. blade_event rewrites those ramps, and tick then
 * tests bodies against the core and the blades and hands hits to toss, which records the hit and a
 * short immunity. scene and hint evaluate the same Arm functions and core_radius, so drawing,
 * guidance and hits agree on where things are.
 */
#include "kovali/gameplay/show/turbine.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::turbine {
namespace {

constexpr std::uint32_t kRed = 0xff2d43;
constexpr std::uint32_t kViolet = 0x8a5cff;
constexpr std::uint32_t kAmber = 0xffb02e;
constexpr std::uint32_t kWhite = 0xeaf6ff;
constexpr std::uint32_t kSteel = 0x2a3442;

// Blades start at this distance from the centre, which matches the half width of the pillar in
// scene.
constexpr float kPillar = 2.2f;
constexpr float kOuterRing = 20.9f;
constexpr std::uint64_t kFirstEvent = 9000;
constexpr std::uint64_t kQuietEnd = 4000;  // no blade events this close to the end
constexpr std::uint64_t kSettle = 3000;    // an arm joins the events this long after it goes live
constexpr std::uint64_t kImmune = 900;
constexpr std::uint64_t kWarn = 3000;
// Base speeds in radians per second, by arm index. Events scale these and not the current speed,
// so repeated events do not compound.
constexpr std::array<float, 3> kBase = {0.55f, 0.42f, 0.9f};

struct Growth {
    std::uint64_t t;
    float r;
};
// Must stay sorted by time, since core_radius stops at the first step not yet begun. Each time
// must be at least kWarn, or the unsigned subtraction in warning wraps.
constexpr std::array<Growth, 3> kGrowth = {{{20000, 9.0f}, {40000, 13.0f}, {55000, 16.5f}}};
constexpr std::uint64_t kGrow = 1500;

// +1 or -1 by the sign bit, so +0 counts as +1.
float sign_of(float v) {
    return std::signbit(v) ? -1.0f : 1.0f;
}

// The growth step whose warning window holds t.
const Growth* warning(std::uint64_t t) {
    for (const Growth& g : kGrowth) {
        if (t >= g.t - kWarn && t < g.t)
            return &g;
    }
    return nullptr;
}

bool low(const Arm& a) {
    return a.kind == 0;
}

}  // namespace

// Goes in a straight line from w0 to w1 over ramp and then stays at w1. Before t0 the elapsed time
// is 0, so the result is w0, and a ramp of 0 skips the division.
float Arm::speed(std::uint64_t t) const {
    const std::uint64_t elapsed = saturating_sub(t, t0);
    if (elapsed < ramp)
        return w0 + (w1 - w0) * static_cast<float>(elapsed) / static_cast<float>(ramp);
    return w1;
}

// The exact integral of speed, with times in seconds. Both branches give the same value at the end
// of the ramp, so a blade does not jump. From 0 to 0.55 over 2.5 s it turns 0.55 * 2.5 / 2 =
// 0.6875 radians.
float Arm::angle(std::uint64_t t) const {
    const float e = static_cast<float>(saturating_sub(t, t0)) / 1000.0f;
    const float r = static_cast<float>(ramp) / 1000.0f;
    if (e < r)
        return a0 + w0 * e + (w1 - w0) * e * e / (2.0f * r);
    return a0 + (w0 + w1) * r / 2.0f + (e - r) * w1;
}

// Seconds until the next blade reaches the direction of point at the present speed, ignoring the
// rest of a ramp. 99 stands for no blade coming: the arm is not live, almost still or has no
// blades.
float Arm::eta(Vec3 point, std::uint64_t t) const {
    const float v = speed(t);
    if (t < on || std::fabs(v) < 0.05f || blades == 0)
        return 99.0f;
    const float h = std::atan2(point.z, point.x) - angle(t);
    const float s = v < 0.0f ? -1.0f : 1.0f;
    float best = 99.0f;
    for (std::uint32_t j = 0; j < blades; ++j) {
        // Multiplying by s measures the gap in the direction of travel, and a negative rest gets a
        // full turn. With a blade at 0, v = -0.5 and the point at 1 radian, the gap is 2 pi - 1 =
        // 5.28, or about 10.6 s.
        float a = std::fmod((h - static_cast<float>(j) * kPi) * s, kTwoPi);
        if (a < 0.0f)
            a += kTwoPi;
        const float time = a / std::fabs(v);
        if (time < best)
            best = time;
    }
    return best;
}

// The radius starts at 5 and moves to each step's value over kGrow. At 20750 it is halfway from 5
// to 9, so 7.
float core_radius(std::uint64_t t) {
    float h = 5.0f;
    for (const Growth& g : kGrowth) {
        if (t >= g.t + kGrow) {
            h = g.r;
        } else if (t > g.t) {
            return h + (g.r - h) * static_cast<float>(t - g.t) / static_cast<float>(kGrow);
        } else {
            break;
        }
    }
    return h;
}

// Distance from the centre to the edge of a square with half side 30 in direction theta, plus 0.5:
// 30.5 along an axis and about 42.9 on the diagonal. The larger of the two terms is at least 0.7,
// so the division is sound.
float blade_reach(float theta) {
    return 30.0f / std::max(std::fabs(std::cos(theta)), std::fabs(std::sin(theta))) + 0.5f;
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    const float dir = kit::unit(seed, 1) < 0.5f ? 1.0f : -1.0f;
    // The first two arms turn against each other. The third has a single low blade and a start
    // time of 38000; until then its speed is 0 and it rests at its initial angle.
    s.arms = {
        Arm{0, 2, 0, 0, kit::unit(seed, 10) * kTwoPi, 0.0f, kBase[0] * dir, 2500},
        Arm{1, 2, 0, 0, kit::unit(seed, 11) * kTwoPi, 0.0f, -kBase[1] * dir, 2500},
        Arm{0, 1, 38000, 38000, kit::unit(seed, 12) * kTwoPi, 0.0f, -kBase[2] * dir, 2500},
    };
    s.next = kFirstEvent;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    // Steps of 5 sixteenths of a turn spread neighbouring indices apart, and the first 16 indices
    // still get 16 different places.
    const float a = static_cast<float>(index) * kTwoPi * 0.0625f * 5.0f;
    return {14.0f * std::cos(a), 0.1f, 14.0f * std::sin(a)};
}

// Odd events reverse one random arm, even ones speed up all eligible arms. p is the share of the
// show that has passed; the gap to the next event shrinks with it, for example 7000 - 1250 = 5750
// at p = 0.5.
void State::blade_event(World& world, float p) {
    const std::uint64_t clock = world.t;
    next = saturating_add_u64(clock, saturate_u64(7000.0f - 2500.0f * p));
    ++events;
    std::vector<std::size_t> eligible;
    for (std::size_t k = 0; k < arms.size(); ++k) {
        if (clock >= saturating_add_u64(arms[k].on, kSettle))
            eligible.push_back(k);
    }
    const float f = 1.0f + 1.1f * p;
    // Starts a new ramp at the present moment without a jump. Speed and angle must be read before
    // the fields change, because both are computed from them. The angle is reduced to one turn to
    // keep float precision.
    auto rebase = [&](std::size_t k, float w1, std::uint64_t ramp) {
        Arm& a = arms[k];
        const float v = a.speed(clock);
        a.a0 = std::fmod(a.angle(clock), kTwoPi);
        a.w0 = v;
        a.w1 = w1;
        a.t0 = clock;
        a.ramp = ramp;
    };
    auto base = [](std::size_t k) { return k < kBase.size() ? kBase[k] : 0.0f; };
    if (events % 2 == 1) {
        if (!eligible.empty()) {
            const float n = static_cast<float>(eligible.size());
            // The cap keeps the index in range should the product reach the list size.
            const std::size_t i = std::min<std::size_t>(
                static_cast<std::size_t>(std::floor(n * kit::unit(seed, 50ull + events))),
                eligible.size() - 1);
            const std::size_t k = eligible[i];
            rebase(k, -sign_of(arms[k].speed(clock)) * f * base(k), 2400);
        }
        notice = {1, saturating_add_u64(clock, 2400)};
    } else {
        for (std::size_t k : eligible)
            rebase(k, sign_of(arms[k].speed(clock)) * f * base(k), 1500);
        notice = {2, saturating_add_u64(clock, 2000)};
    }
}

// Throws a body outward at 32, plus 8 sideways along the blade's travel; side 0 gives no sideways
// part. At (10, 0) with side 1 the push is (32, 6, 8).
void State::toss(World& world, std::uint32_t id, Vec3 pos, float side, std::uint32_t color) {
    const float d = std::sqrt(pos.x * pos.x + pos.z * pos.z);
    float f = 1.0f;
    float g = 0.0f;
    if (!(d < 1e-4f)) {
        f = pos.x / d;
        g = pos.z / d;
        // If d overflows to infinity both quotients become 0, so the direction falls back to the x
        // axis, as it does at the centre.
        if (f == 0.0f && g == 0.0f) {
            f = 1.0f;
            g = 0.0f;
        }
    }
    world.push(id, {32.0f * f - 8.0f * side * g, 6.0f, 8.0f * side * f + 32.0f * g});
    world.fx(FxKind::zap, {pos.x, pos.y + 1.0f, pos.z}, 2.2f, color);
    ++hits[id];
    immune[id] = saturating_add_u64(world.t, kImmune);
}

void State::tick(World& world) {
    const std::uint64_t clock = world.t;
    // Testing the clock first also covers a duration of 0, which would otherwise divide 0 by 0.
    const float p =
        clock >= world.duration
            ? 1.0f
            : std::min(static_cast<float>(clock) / static_cast<float>(world.duration), 1.0f);
    if (saturating_add_u64(clock, kQuietEnd) < world.duration && clock >= next)
        blade_event(world, p);

    const float core = core_radius(clock);
    const float dt = static_cast<float>(world.dt);
    for (const auto& [id, pos] : world.bodies()) {
        // A body hit a moment ago is skipped for both core and blades, so one pass does not count
        // as several hits.
        if (const auto it = immune.find(id); it != immune.end() && it->second > clock)
            continue;
        const float d = std::sqrt(pos.x * pos.x + pos.z * pos.z);
        // The core is tested first, and a body it throws is not tested against the blades in the
        // same tick.
        if (d < core && pos.y < 7.0f) {
            toss(world, id, pos, 0.0f, kAmber);
            continue;
        }
        bool thrown = false;
        for (const Arm& a : arms) {
            if (thrown)
                break;
            if (clock < a.on || a.blades == 0)
                continue;
            // Low blades catch what is below 1.0, high ones the band from 0.5 to 2.75. A body on
            // the floor is therefore under the high blades, and a jump clears the low ones.
            const bool reach = low(a) ? pos.y < 1.0f : (0.5f < pos.y && pos.y < 2.75f);
            if (!reach)
                continue;
            const float v = a.speed(clock);
            // Widens the hit distance by half the arc the blade covers in one tick at this radius,
            // so a fast blade does not skip over a body. At 1.1 rad/s, radius 20 and a dt of 50
            // the arc is 1.1, giving 0.5 + 0.55 = 1.05.
            const float tol = 0.5f + 0.5f * std::fabs(v) * d * dt / 1000.0f;
            const float angle = a.angle(clock);
            for (std::uint32_t j = 0; j < a.blades; ++j) {
                const float th = angle + static_cast<float>(j) * kPi;
                const float c = std::cos(th);
                const float s = std::sin(th);
                const float l = blade_reach(th);
                const float dist =
                    kit::seg_dist(pos, {kPillar * c, 0.0f, kPillar * s}, {l * c, 0.0f, l * s});
                if (tol > dist) {
                    toss(world, id, pos, sign_of(v), low(a) ? kRed : kViolet);
                    thrown = true;
                    break;
                }
            }
        }
    }

    // Refreshes hints when the clock enters a new 300 ms slot. The first test keeps clock - dt
    // from wrapping.
    if (clock < world.dt || clock / 300 != (clock - world.dt) / 300) {
        for (const auto& [id, pos] : world.bodies()) {
            const auto it = hits.find(id);
            const std::uint32_t n = it == hits.end() ? 0 : it->second;
            if (clock < kFirstEvent) {
                world.hint(id, "Red blade: jump \xc2\xb7 violet blade: stay down");
            } else if (std::sqrt(pos.x * pos.x + pos.z * pos.z) > kOuterRing) {
                world.hint(id,
                           fmt::format("Hits {} \xc2\xb7 outer ring: one hit throws you off", n));
            } else {
                world.hint(id, fmt::format("Hits {} \xc2\xb7 the core is growing behind you", n));
            }
        }
    }
    kit::score_survivors(world);
    kit::last_standing(world);
}

void State::timeout(World& world) {
    for (std::uint32_t id : world.live()) {
        const auto it = hits.find(id);
        const std::uint32_t n = it == hits.end() ? 0 : it->second;
        // Each hit costs 25 up to four, so survivors get between 400 and 500; two hits give 450.
        world.set_score(id, 500 - 25 * static_cast<std::int64_t>(std::min<std::uint32_t>(n, 4)));
        world.finish(id);
    }
}

Guide State::hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn>) const {
    const Growth* w = warning(clock);
    // Aims 3.5 outside the core, using the coming radius during a warning and otherwise the one
    // 1500 ahead. As growth takes 1500, the target stays at 9 + 3.5 = 12.5 when the warning ends
    // and the growth begins.
    const float ring = (w ? w->r : core_radius(saturating_add_u64(clock, 1500))) + 3.5f;
    const Vec3 q = pawn.pos;
    const float d = std::sqrt(q.x * q.x + q.z * q.z);
    float ux = 0.0f;
    float uz = 0.0f;
    if (!(d < 1e-4f)) {
        ux = q.x / d;
        uz = q.z / d;
    }
    Guide guide;
    if (std::fabs(d - ring) > 1.0f) {
        guide.goal =
            ux == 0.0f && uz == 0.0f ? Vec3{ring, 0.0f, 0.0f} : Vec3{ring * ux, 0.0f, ring * uz};
    }
    float lo = 99.0f;
    float hi = 99.0f;
    for (const Arm& a : arms) {
        const float e = a.eta(q, clock);
        if (low(a))
            lo = std::min(lo, e);
        else if (a.kind == 1)
            hi = std::min(hi, e);
    }
    auto within = [](float x, float a, float b) { return a <= x && x < b; };
    const bool imminent = within(hi, -0.05f, 0.45f);
    const bool later = within(hi, 1.6f, 2.15f);
    // A low blade is close, so jump, unless a high blade would arrive before it.
    if (within(lo, 0.15f, 0.45f)) {
        guide.jump = imminent || later ? lo < hi : true;
    } else if (within(lo, 0.45f, 1.75f) && !imminent && !later) {
        // When a high blade arrives relative to a jump made 0.3 s before the low one. If that
        // falls in a bad window, jump now instead: lo = 1.0 and hi = 1.0 give 0.3, which does.
        const float k = hi - (lo - 0.3f);
        guide.jump = within(k, -0.05f, 0.45f) || within(k, 1.6f, 2.15f);
    }
    return guide;
}

std::string State::banner(std::uint64_t t) const {
    // Checked first, so it also covers the warning for the growth step at 40000, which has no text
    // of its own below.
    if (t >= 35000 && t <= 40499)
        return "THIRD BLADE ONLINE \xc2\xb7 low and fast";
    if ((t >= 17000 && t <= 19999) || (t >= 52000 && t <= 54999))
        return "CORE EXPANDING \xc2\xb7 move out past the amber ring";
    if (t < notice.second && notice.first == 1)
        return "REVERSAL \xc2\xb7 the white blade is turning back";
    if (t < notice.second)
        return "Blades accelerating";
    return "Jump red \xc2\xb7 stay down for violet \xc2\xb7 keep off the rim";
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    Prop& pillar = props.add(0x10000, shape::wall, {0.0f, 3.5f, 0.0f}, {2.2f, 3.5f, 2.2f});
    pillar.color = kSteel;
    pillar.solid = true;
    Prop& beacon = props.add(0x10001, shape::column, {0.0f, 14.5f, 0.0f}, {1.1f, 7.5f, 1.1f});
    beacon.color = kRed;
    beacon.alpha = 0.4f;
    const float h = core_radius(t);
    Prop& core = props.add(0x10002, shape::disc, {0.0f, 0.04f, 0.0f}, {h, 0.02f, h});
    core.color = kRed;
    core.emissive = 1.6f;
    core.alpha = 0.4f;
    core.fill = 1.0f;
    Prop& edge = props.add(0x10003, shape::ring, {0.0f, 0.05f, 0.0f}, {h, 0.05f, h});
    edge.color = kRed;
    edge.emissive = 3.0f;
    if (const Growth* w = warning(t)) {
        const float n = w->r;
        const float f = static_cast<float>(t - (w->t - kWarn)) / static_cast<float>(kWarn);
        Prop& disc = props.add(0x10004, shape::disc, {0.0f, 0.07f, 0.0f}, {n, 0.02f, n});
        disc.color = kAmber;
        disc.alpha = 0.22f;
        disc.fill = std::min(1.0f, f);
        Prop& ring = props.add(0x10005, shape::ring, {0.0f, 0.08f, 0.0f}, {n, 0.05f, n});
        ring.color = kAmber;
        ring.emissive = (t / 160) % 2 == 0 ? 3.0f : 1.0f;
    }
    Prop& outer =
        props.add(0x10006, shape::ring, {0.0f, 0.05f, 0.0f}, {kOuterRing, 0.05f, kOuterRing});
    outer.color = kAmber;
    outer.emissive = 0.8f;
    outer.alpha = 0.3f;

    for (std::size_t k = 0; k < arms.size(); ++k) {
        const Arm& a = arms[k];
        // An arm shows up faintly 3000 before it goes live. The addition is on this side so that
        // an arm with on = 0 does not wrap.
        if (saturating_add_u64(t, 3000) < a.on)
            continue;
        const bool faint = t < a.on;
        // Opposite signs of the old and new speed mark a reversal, and the flicker lasts as long
        // as the ramp.
        const bool reversing =
            a.t0 <= t && t < saturating_add_u64(a.t0, a.ramp) && a.w0 * a.w1 < 0.0f;
        const std::uint32_t c =
            reversing && (t / 110) % 2 == 0 ? kWhite : (low(a) ? kRed : kViolet);
        const float y = low(a) ? 0.7f : 2.4f;
        const float r = low(a) ? 0.2f : 0.26f;
        const float angle = a.angle(t);
        for (std::uint32_t j = 0; j < a.blades; ++j) {
            const float th = angle + static_cast<float>(j) * kPi;
            const float cs = std::cos(th);
            const float sn = std::sin(th);
            const float l = blade_reach(th);
            // Eight ids per arm and four per blade, with offsets 0 to 2 in use. More than two
            // blades on an arm would run into the ids of the next one.
            const auto b = static_cast<std::uint32_t>(0x20000 + 8 * k + 4 * j);
            Prop& blade = props.beam(b, {kPillar * cs, y, kPillar * sn}, {l * cs, y, l * sn}, r);
            blade.color = c;
            blade.emissive = faint ? 1.0f : 3.0f;
            blade.alpha = faint ? 0.3f : 1.0f;
            if (low(a)) {
                Prop& line = props.beam(b + 1, {kPillar * cs, 0.25f, kPillar * sn},
                                        {l * cs, 0.25f, l * sn}, 0.08f);
                line.color = c;
                line.alpha = faint ? 0.25f : 0.8f;
            }
            Prop& tip = props.orb(b + 2, {l * cs, y, l * sn}, 0.5f);
            tip.color = c;
            tip.alpha = faint ? 0.3f : 1.0f;
        }
        Prop& hub = props.add(static_cast<std::uint32_t>(0x30000 + k), shape::ring,
                              {0.0f, y + 0.05f, 0.0f}, {3.52f, 0.05f, 3.52f});
        hub.color = c;
        hub.emissive = 2.0f;
        hub.alpha = faint ? 0.3f : 0.9f;
    }
}

}  // namespace kovali_gameplay::show::turbine

// Accepts a state only with three arms of kind 0 or 1. Another kind would be hit-tested as a high
// blade in tick but ignored by hint.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::turbine::State>::check(const State& s) {
    if (s.arms.size() != 3)
        return fmt::format("{} arms", s.arms.size());
    for (const auto& a : s.arms) {
        if (a.kind > 1)
            return fmt::format("arm kind {}", a.kind);
    }
    return std::nullopt;
}
