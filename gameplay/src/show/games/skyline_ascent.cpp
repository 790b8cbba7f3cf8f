/*
 * Runs a climbing race up a spiral of platforms to a summit. Platform positions, phasing and beam
 * angles are pure functions of platform index and show time, so State::tick, which judges the
 * climbers, State::hint, which steers pawns, and State::scene, which draws the props, agree
 * without sharing any moving state. What persists between ticks is the climb map, holding a
 * climber's next target, highest platform and saved gold platform, and immune_until for beam hits.
 * Both are written in tick; hint and fell only read climb.
 */
#include "kovali/gameplay/show/skyline_ascent.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::skyline_ascent {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kSummit = kPlatforms - 1;
// Milliseconds within one phase cycle: a phasing platform is steady below 3000, blinks from 3000
// and is gone from 3800 until the cycle wraps at 5000.
constexpr std::uint64_t kPhase = 5000;
constexpr std::uint64_t kWarnAt = 3000;
constexpr std::uint64_t kGoneAt = 3800;
constexpr std::uint64_t kBeamImmunity = 900;

// Platform 2 starts at phase 1800, so it begins to blink at t = 1200, vanishes at t = 2000 and is
// back at t = 3200.
std::uint64_t phase_value(std::uint64_t i, std::uint64_t t) {
    return (t % kPhase + 900 * i) % kPhase;  // (t + 900 i) mod 5000, without overflow
}

// The point 0.1 m above the top of platform i, where a climber is put back.
Vec3 above(std::uint64_t i) {
    const Platform p = platform(i);
    return {p.top.x, p.top.y + 0.1f, p.top.z};
}

// A climber may overhang the edge by 0.3 m; the summit's 4.3 is its half width of 4.0 plus the
// same margin. The speed limit keeps someone who merely passes this height in a jump or fall from
// counting as standing.
bool standing_on(std::uint64_t i, Vec3 p, float vy) {
    const Platform pl = platform(i);
    const float reach = i == kSummit ? 4.3f : pl.half + 0.3f;
    return std::fabs(p.x - pl.top.x) <= reach && std::fabs(p.z - pl.top.z) <= reach &&
           std::fabs(p.y - pl.top.y) < 0.35f && std::fabs(vy) < 1.0f;
}

}  // namespace

Platform platform(std::uint64_t i) {
    // Indexes past the end also give the summit, so callers need no upper bound check.
    if (i >= kSummit)
        return {{0.0f, 46.4f, 0.0f}, 4.0f};
    const float top = 3.1f * static_cast<float>(i) + 3.0f;
    const float fi = static_cast<float>(i);
    // The spiral tightens as it rises: platform 10 has its top at 34 m, a radius of 11.5 m and a
    // half width of 2.0 m. From index 13 the half width stays at its floor of 1.8 m.
    const float r = 17.0f - 0.55f * fi;
    return {{r * std::cos(0.72f * fi), top, r * std::sin(0.72f * fi)},
            std::max(2.8f - 0.08f * fi, 1.8f)};
}

bool gold(std::uint64_t i) {
    return i % 4 == 0;
}

bool phasing(std::uint64_t i) {
    return i % 4 == 2;
}

// These indexes are all odd, so a swept platform is never gold or phasing, which need even ones.
bool swept(std::uint64_t i) {
    return i == 5 || i == 9 || i == 11 || i == 13;
}

bool present(std::uint64_t i, std::uint64_t t) {
    return !phasing(i) || phase_value(i, t) < kGoneAt;
}

float beam_angle(std::uint64_t i, std::uint64_t t) {
    // The result is in radians. Platform 5 starts at 5 and turns 1.55 per second, a full turn in
    // about 4.05 s.
    const float fi = static_cast<float>(i);
    return (0.05f * fi + 1.3f) * static_cast<float>(t) / 1000.0f + fi;
}

std::pair<Vec3, Vec3> beam_arm(std::uint64_t i, std::uint64_t t) {
    const Platform p = platform(i);
    const float phi = beam_angle(i, t);
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    // The arm runs from 1.2 m off the centre to 1 m past the edge, leaving the middle of the
    // platform uncovered.
    const float reach = p.half + 1.0f;
    const float y = p.top.y + 0.9f;
    return {{p.top.x + 1.2f * c, y, p.top.z + 1.2f * s},
            {p.top.x + reach * c, y, p.top.z + reach * s}};
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t i) const {
    return {22.0f + 1.6f * static_cast<float>(i % 4), 0.1f,
            -6.0f + 1.6f * static_cast<float>(i / 4)};
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const float vy = pawn ? pawn->vel.y : 0.0f;
        // Work on a copy that is stored at the end of the loop body; the summit branch leaves
        // before that store.
        Climb c = climb[id];
        if (p.y < 0.3f && std::fabs(vy) < 1.0f)
            c.next = 0;

        std::optional<std::uint64_t> on;
        // Gone platforms are skipped, so a climber falling through one gets no credit for it.
        for (std::uint64_t i = 0; i < kPlatforms && !on; ++i) {
            if (present(i, now) && standing_on(i, p, vy))
                on = i;
        }
        if (on) {
            const std::uint64_t i = *on;
            c.next = static_cast<std::uint32_t>(std::min(i + 1, kSummit));
            // best and saved hold index + 1, with 0 for none. The score rises from 40 on platform
            // 0 to 300 at the summit, and only a new best scores or saves: touching gold platform
            // 4 after reaching 5 saves nothing.
            if (i >= c.best) {
                if (pawn && pawn->out == 0)
                    world.set_score(id, 40 + static_cast<std::int64_t>(260 * i / kSummit));
                c.best = static_cast<std::uint32_t>(i + 1);
                if (gold(i)) {
                    c.saved = static_cast<std::uint32_t>(i + 1);
                    world.fx(FxKind::spark, {p.x, p.y + 1.0f, p.z}, 2.0f, kAmber);
                }
            }
            if (i == kSummit) {
                kit::finish_race(world, id);
                continue;
            }
            const auto immune = immune_until.find(id);
            // A hit grants 900 ms of immunity, so an arm that stays in contact pushes once and not
            // on every tick.
            if (swept(i) && (immune == immune_until.end() || immune->second <= now)) {
                const auto [a, b] = beam_arm(i, now);
                if (kit::seg_dist(p, a, b) <= 0.55f) {
                    const float phi = beam_angle(i, now);
                    // (-sin, cos) is the tangent in the direction of growing angle, so the push
                    // follows the beam's own motion.
                    world.push(id, {-12.0f * std::sin(phi), 4.0f, 12.0f * std::cos(phi)});
                    world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.5f, kRed);
                    immune_until[id] = now + kBeamImmunity;
                }
            }
        } else if (p.y < 0.5f && c.saved != 0 && c.saved < c.best) {
            // Someone who reached platform 6 after gold platform 4 has best 7 and saved 5, and
            // returns above platform 4. If the saved platform is also the highest one reached,
            // this branch does not run.
            world.respawn(id, above(c.saved - 1));
        }

        climb[id] = c;
        world.progress(id, c.best, static_cast<std::uint32_t>(kPlatforms));
        world.hint(id, c.best == 0
                           ? std::string("Jump to the first platform")
                           : fmt::format("Level {}/{} \xc2\xb7 gold platforms save your climb",
                                         c.best, kPlatforms));
    }
}

void State::fell(World& world, std::uint32_t id) {
    const auto c = climb.find(id);
    if (c != climb.end() && c->second.saved != 0) {
        world.respawn(id, above(c->second.saved - 1));
    } else {
        world.respawn(id, {22.0f, 0.1f, -6.0f});
    }
}

std::string State::banner(std::uint64_t) const {
    return "First to the summit wins \xc2\xb7 violet platforms phase out \xc2\xb7 jump the beams";
}

Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto c = climb.find(pawn.id);
    const std::uint64_t e = c == climb.end() ? 0 : std::min<std::uint64_t>(c->second.next, kSummit);
    // No guidance while the target blinks or is gone, so the pawn is not sent onto a platform
    // about to vanish.
    if (phasing(e) && phase_value(e, t) > kWarnAt - 1)
        return {};
    const Vec3 p = pawn.pos;
    std::optional<std::uint64_t> over;
    for (std::uint64_t i = 0; i < kPlatforms && !over; ++i) {
        const Platform pl = platform(i);
        const float up = p.y - pl.top.y;
        // The height window is 3.0 m tall while platforms below the summit are 3.1 m apart, so
        // their windows do not overlap.
        if (std::fabs(p.x - pl.top.x) <= pl.half && std::fabs(p.z - pl.top.z) <= pl.half &&
            up >= -0.5f && up < 2.5f) {
            over = i;
        }
    }
    // On the ground, or with nothing underneath, head for the target. In the air over a platform,
    // steer to that platform's centre instead, to land on it first.
    if (!over || pawn.grounded) {
        const Vec3 top = platform(e).top;
        const bool jump = top.y - p.y > 0.5f && ground_distance(top, p) < 18.0f;
        return {top, jump};
    }
    return {platform(*over).top, false};
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint32_t i = 0; i < kPlatforms; ++i) {
        const Platform pl = platform(i);
        std::uint32_t color = gold(i) ? kAmber : phasing(i) ? kViolet : kCyan;
        if (i == kSummit)
            color = kGreen;
        Prop& deck = props.add(0x10000 + i, shape::box, {pl.top.x, pl.top.y - 0.3f, pl.top.z},
                               {pl.half, 0.3f, pl.half});
        deck.color = color;
        deck.solid = true;
        if (phasing(i)) {
            const std::uint64_t v = phase_value(i, t);
            // Same limit as present(), so the deck stops being solid at the moment tick stops
            // counting it.
            if (v >= kGoneAt) {
                deck.solid = false;
                deck.alpha = 0.12f;
            } else if (v >= kWarnAt) {
                deck.color = kRed;
                deck.emissive = (t / 120) % 2 == 0 ? 2.5f : 0.3f;
            }
        }
        if (swept(i)) {
            const auto [a, b] = beam_arm(i, t);
            Prop& beam = props.add(0x20000 + i, shape::beam, a, {0.14f, 0.14f, 0.14f});
            beam.to = b;
            beam.color = kRed;
            beam.emissive = 3.0f;
        }
    }
    // Centre height minus half height is 46.4, which stands the column on the summit's top.
    Prop& beacon = props.add(0x30000, shape::column, {0.0f, 55.4f, 0.0f}, {1.4f, 9.0f, 1.4f});
    beacon.color = kGreen;
    beacon.alpha = 0.35f;
    Prop& ring = props.add(0x30001, shape::ring, {0.0f, 46.45f, 0.0f}, {3.2f, 0.05f, 3.2f});
    ring.color = kGreen;
    ring.emissive = 2.0f;
}

}  // namespace kovali_gameplay::show::skyline_ascent
