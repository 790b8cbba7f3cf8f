/*
 * Runs a lap race round a square ring of slabs, with gates to pass in order and rotating arms that
 * knock players aside. The constant tables describe the course, and small lookups turn wrapped
 * indices into places on it. State holds what changes, keyed by player id: gates passed, a missed
 * flag, the end of knock immunity and the next guide point. tick and fell write it; hint, banner
 * and scene only read it. Arms and phasing slabs store nothing: they are functions of time, so the
 * hit test, the look-ahead and the drawing agree.
 */
#include "kovali/gameplay/show/circuit.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::circuit {
namespace {

using namespace kovali_gameplay::show::palette;

// Both immunities are milliseconds on the world.t clock. Without the first, an arm still
// overlapping a player would push again on the next tick.
constexpr std::uint64_t kKnockImmunity = 800;
constexpr std::uint64_t kRespawnImmunity = 600;
constexpr float kArmReach = 0.55f;

// Columns: centre x and z, floor height, half extents in x and z, and the index of the kGuide
// point inside the gate. Even entries stand mid-side and odd ones on corners; scene relies on that
// parity.
constexpr Gate kGateTable[kGates] = {
    {7.0f, 24.0f, 3.0f, 2.5f, 3.5f, 1},    {24.0f, 24.0f, 3.0f, 4.5f, 4.5f, 2},
    {24.0f, 0.0f, 3.0f, 3.5f, 2.5f, 5},    {24.0f, -24.0f, 3.0f, 4.5f, 4.5f, 8},
    {-6.0f, -24.0f, 3.0f, 2.5f, 3.5f, 11}, {-24.0f, -24.0f, 3.0f, 4.5f, 4.5f, 13},
    {-24.0f, 0.0f, 9.0f, 3.5f, 2.5f, 16},  {-24.0f, 24.0f, 3.0f, 4.5f, 4.5f, 18},
};
// The side each gate stands on, for its facing.
constexpr std::uint64_t kGateSide[kGates] = {0, 1, 1, 2, 2, 3, 3, 0};

// Stops beside the arms lie just out of reach. (6, -25.5) is 8.14 from the pivot at (12, -20),
// whose arm is 7.5 long, leaving 0.64 against kArmReach of 0.55. Moving a point or lengthening an
// arm can break this. Gate entries refer to these points by index.
constexpr GuidePoint kGuide[kGuidePoints] = {
    {{-11.8f, 3.0f, 24.0f}, false},  {{6.0f, 3.0f, 24.0f}, true},
    {{24.0f, 3.0f, 24.0f}, false},   {{22.2f, 3.0f, 18.5f}, false},
    {{22.2f, 3.0f, 3.5f}, false},    {{24.0f, 3.0f, 0.0f}, false},
    {{25.8f, 3.0f, -4.0f}, false},   {{25.8f, 3.0f, -17.0f}, false},
    {{24.0f, 3.0f, -24.0f}, false},  {{18.0f, 3.0f, -25.5f}, false},
    {{6.0f, 3.0f, -25.5f}, false},   {{-6.0f, 3.0f, -25.5f}, false},
    {{-18.0f, 3.0f, -25.5f}, false}, {{-24.0f, 3.0f, -24.0f}, false},
    {{-24.0f, 3.0f, -13.5f}, false}, {{-24.0f, 6.0f, -8.0f}, true},
    {{-24.0f, 9.0f, 0.0f}, true},    {{-24.0f, 9.0f, 3.5f}, false},
    {{-24.0f, 3.0f, 24.0f}, true},
};

constexpr Sweeper kSweeperTable[kSweepers] = {
    {19.8f, 11.0f, 5.0f, 1.0f, 0.0f, false},   {28.2f, -11.0f, 5.0f, -1.0f, 2.0f, false},
    {12.0f, -20.0f, 7.5f, 1.0f, 1.0f, false},  {0.0f, -20.0f, 7.5f, -1.0f, 3.0f, true},
    {-12.0f, -20.0f, 7.5f, 1.0f, 4.5f, false},
};

// A slab in the coordinates of rim: from and to run along the side, and a positive offset moves it
// outward. top is the walking surface, with thick measured down from it.
struct Slab {
    std::uint64_t side;
    float from;
    float to;
    float offset;
    float half_width;
    float top;
    float thick;
    std::uint64_t group;  // 0 fixed, else its phasing group
};
// The first four are the corner tiles. Side 0 has a 15-unit gap from 13 to 28, with only a phasing
// slab, set 5.5 outward, inside it.
constexpr Slab kSlabs[] = {
    {0, -4.5f, 4.5f, 0.0f, 4.5f, 3.0f, 0.8f, 0},  {1, -4.5f, 4.5f, 0.0f, 4.5f, 3.0f, 0.8f, 0},
    {2, -4.5f, 4.5f, 0.0f, 4.5f, 3.0f, 0.8f, 0},  {3, -4.5f, 4.5f, 0.0f, 4.5f, 3.0f, 0.8f, 0},
    {0, 4.5f, 13.0f, 0.0f, 3.0f, 3.0f, 0.6f, 0},  {0, 18.0f, 23.0f, 5.5f, 2.0f, 3.0f, 0.6f, 1},
    {0, 28.0f, 43.5f, 0.0f, 3.0f, 3.0f, 0.6f, 0}, {1, 4.5f, 21.0f, -1.8f, 0.7f, 3.0f, 0.6f, 0},
    {1, 21.0f, 27.0f, 0.0f, 3.0f, 3.0f, 0.6f, 0}, {1, 27.0f, 43.5f, 1.8f, 0.7f, 3.0f, 0.6f, 0},
    {2, 4.5f, 43.5f, 0.0f, 3.0f, 3.0f, 0.6f, 0},  {3, 4.5f, 12.0f, 0.0f, 3.0f, 3.0f, 0.6f, 0},
    {3, 13.0f, 19.0f, 0.0f, 3.0f, 6.0f, 3.6f, 0}, {3, 20.0f, 29.0f, 0.0f, 3.0f, 9.0f, 6.6f, 0},
    {3, 30.0f, 36.0f, 0.0f, 2.5f, 6.0f, 0.6f, 2},
};

// Direction of travel of each side, (x, z).
constexpr float kSideDir[4][2] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}};

// Gates passed so far, 0 for an unknown id, without inserting an entry. The count modulo kGates is
// the index of the gate due next.
std::uint32_t owed(const std::map<std::uint32_t, std::uint8_t>& gates, std::uint32_t id) {
    const auto it = gates.find(id);
    return it == gates.end() ? 0 : it->second;
}

}  // namespace

// Maps a distance along a side to world space, starting at that side's first corner. Side 1, along
// 4.5, offset -1.8 gives x 22.2, z 19.5.
Vec3 rim(std::uint64_t side, float along, float offset, float y) {
    switch (side % 4) {
        case 0:
            return {along - 24.0f, y, 24.0f + offset};
        case 1:
            return {24.0f + offset, y, 24.0f - along};
        case 2:
            return {24.0f - along, y, -24.0f - offset};
        default:
            return {-24.0f - offset, y, along - 24.0f};
    }
}

const Gate& gate(std::uint64_t g) {
    return kGateTable[g % kGates];
}

// The box starts half a unit below the gate's floor and reaches 6.5 above it, so a player can pass
// in mid-jump.
bool inside(std::uint64_t g, Vec3 p) {
    const Gate& gt = gate(g);
    return std::fabs(p.x - gt.x) <= gt.tx && std::fabs(p.z - gt.z) <= gt.tz && p.y >= gt.h - 0.5f &&
           p.y < gt.h + 6.5f;
}

const GuidePoint& guide_point(std::uint64_t i) {
    return kGuide[i % kGuidePoints];
}

const Sweeper& sweeper(std::uint64_t j) {
    return kSweeperTable[j % kSweepers];
}

// Closed form of a spin that speeds up: the rate is 1.2 + 0.012 s radians per second, so 1.2 at
// the start and 1.92 after a minute. Taking t as input lets hint ask about future moments.
float sweeper_angle(std::uint64_t j, std::uint64_t t) {
    const Sweeper& w = sweeper(j);
    const float s = static_cast<float>(t) / 1000.0f;
    return w.sign * (1.2f * s + 0.006f * s * s) + w.phase;
}

Vec3 sweeper_tip(std::uint64_t j, std::uint64_t t) {
    const Sweeper& w = sweeper(j);
    const float a = sweeper_angle(j, t);
    return {w.x + w.length * std::cos(a), 0.0f, w.z + w.length * std::sin(a)};
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{30.0f, -4.0f, false, false, false, false, false};
}

// Fills a 4 by 4 grid on the first corner tile, 0.1 above its surface; index 5 gives (-24.9, 3.1,
// 23.1). Indices from 16 on reuse the same places.
Vec3 State::spawn(std::uint64_t i) const {
    return {-26.7f + 1.8f * static_cast<float>(i % 4), 3.1f,
            21.3f + 1.8f * static_cast<float>((i / 4) % 4)};
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    for (const auto& [id, p] : world.bodies()) {
        const Pawn* pawn = world.pawn(id);
        const std::uint32_t a = owed(gates, id);
        const std::uint32_t g = a % kGates;
        if (inside(g, p)) {
            // The count is stored in eight bits, so it stops at 255 instead of wrapping to 0.
            const std::uint32_t passed = std::min<std::uint32_t>(a + 1, 255);
            gates[id] = static_cast<std::uint8_t>(passed);
            missed[id] = false;
            world.fx(FxKind::spark, {p.x, p.y + 1.2f, p.z}, g == 7 ? 3.0f : 1.8f, kGreen);
            if (passed == kTotal) {
                world.progress(id, kTotal, kTotal);
                kit::finish_race(world, id);
                continue;
            }
            // Integer division: 12 gates give 40 + 130 = 170, and one gate gives 40 + 10 = 50.
            world.set_score(id, std::min<std::int64_t>(500, 40 + 260 * std::int64_t{passed} / 24));
        } else if (inside((a + 1) % kGates, p) && pawn && pawn->grounded) {
            // Set by standing in the gate after the one due; flying through it does not count. The
            // flag stays, even through a fall, until the due gate is passed.
            missed[id] = true;
        }
        // Read again because the count may just have risen; a still holds the old value.
        const std::uint32_t s = owed(gates, id);
        if (pawn && pawn->out == 0 && pawn->score <= 39)
            world.set_score(id, 40);

        const auto immune = immune_until.find(id);
        if (immune == immune_until.end() || now >= immune->second) {
            for (std::uint64_t j = 0; j < kSweepers; ++j) {
                const Sweeper& w = sweeper(j);
                const float dy = p.y - 3.0f;
                // Height above the main floor decides the hit. A low arm is cleared by being at
                // least 1.3 up, while a high arm misses anyone below 1.2 and so punishes jumping.
                const bool level = w.high ? dy >= 1.2f && dy < 5.6f : dy >= -0.3f && dy < 1.3f;
                if (!level)
                    continue;
                const Vec3 base{w.x, 0.0f, w.z};
                const Vec3 tip = sweeper_tip(j, now);
                if (!(kit::seg_dist(p, base, tip) < kArmReach))
                    continue;
                const float ux = tip.x - base.x;
                const float uz = tip.z - base.z;
                const float len = std::max(std::sqrt(ux * ux + uz * uz), 0.01f);
                // Pushes along the arm's motion, at right angles to it. An arm pointing along +x
                // with sign 1 gives (0, 4, 11); sign -1 flips the horizontal part.
                world.push(id, {-uz / len * w.sign * 11.0f, 4.0f, ux / len * w.sign * 11.0f});
                world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 1.6f, w.high ? kPink : kRed);
                immune_until[id] = now + kKnockImmunity;
                // One arm per tick is enough, as the immunity just set was tested before this
                // loop.
                break;
            }
        }

        // A new player gets an entry at point 0 here.
        std::uint64_t& i = line[id];
        const GuidePoint& next = guide_point(i);
        // Little vertical speed stands for having landed, so flying past a point does not advance
        // the line.
        const bool slow = !pawn || std::fabs(pawn->vel.y) < 1.0f;
        if (ground_distance(p, next.at) < 1.2f && std::fabs(p.y - next.at.y) < 0.4f && slow)
            i = (i + 1) % kGuidePoints;

        world.progress(id, s, kTotal);
        const auto miss = missed.find(id);
        if (miss != missed.end() && miss->second) {
            world.hint(id, fmt::format("GATE MISSED \xc2\xb7 go back for gate {}", s % kGates + 1));
        } else if (s == kTotal - 1) {
            world.hint(id, "Final gate");
        } else {
            world.hint(id, fmt::format("Lap {}/{} \xc2\xb7 gate {}/{}",
                                       std::min<std::uint32_t>(s / kGates, 2) + 1, kLaps,
                                       s % kGates + 1, kGates));
        }
    }
}

// Puts the player back at the last gate passed, keeping the count. With 7 passed that is gate 6,
// at height 9.1, and the guide line resumes at point 17, just after that gate's own.
void State::fell(World& world, std::uint32_t id) {
    const std::uint32_t a = owed(gates, id);
    if (a > 0) {
        const Gate& last = gate((a - 1) % kGates);
        world.respawn(id, {last.x, last.h + 0.1f, last.z});
        line[id] = (last.guide + 1) % kGuidePoints;
    } else {
        world.respawn(id, spawn(0));
        line[id] = 0;
    }
    immune_until[id] = saturating_add_u64(world.t, kRespawnImmunity);
}

// Steers towards the next guide point, c, or holds at the previous one, b, when leaving would be
// badly timed.
Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const auto it = line.find(pawn.id);
    const std::uint64_t i = it == line.end() ? 0 : it->second;
    const GuidePoint& c = guide_point(i);
    // Adding kGuidePoints - 1 steps back one point without unsigned underflow when i is 0.
    const GuidePoint& b = guide_point(i + kGuidePoints - 1);
    const Vec3 p = pawn.pos;
    const bool near = ground_distance(p, b.at) < 1.5f && std::fabs(p.y - b.at.y) < 0.5f;
    if (c.jump) {
        // Still airborne around b: come down there before starting the jump.
        if (near && !pawn.grounded)
            return {b.at, false};
        return {c.at, ground_distance(p, c.at) >= 1.5f};
    }
    // Once away from b the run is committed, and arms are no longer checked.
    if (!near)
        return {c.at, false};
    // Probe the straight run to the next point for an arm sweeping across it; wait if one does.
    const float d = ground_distance(p, c.at);
    float ux = 0.0f;
    float uz = 0.0f;
    if (!(d < 0.0001f)) {
        ux = (c.at.x - p.x) / d;
        uz = (c.at.z - p.z) / d;
    }
    // Varies with the id, 1.3, 1.65 or 2.0, so players waiting at one point do not all leave at
    // the same moment.
    const float clearance = 1.3f + 0.35f * static_cast<float>(pawn.id % 3);
    // Looks 1.4 seconds ahead in 50 ms steps, moving the probe 0.6 per step, or 12 units a second.
    // After reaching c the probe stays there for the remaining steps. High and low arms block
    // alike.
    for (std::uint64_t k = 0; k <= 28; ++k) {
        const std::uint64_t tk = saturating_add_u64(t, 50 * k);
        const float run = std::min(d, 0.6f * static_cast<float>(k));
        const Vec3 probe{p.x + ux * run, p.y, p.z + uz * run};
        for (std::uint64_t j = 0; j < kSweepers; ++j) {
            const Sweeper& w = sweeper(j);
            if (kit::seg_dist(probe, {w.x, 0.0f, w.z}, sweeper_tip(j, tk)) < clearance)
                return {b.at, false};
        }
    }
    return {c.at, false};
}

std::string State::banner(std::uint64_t t) const {
    std::uint32_t m = 0;
    for (const auto& [id, n] : gates)
        m = std::max<std::uint32_t>(m, n);
    // Capped at lap 3, since a leader with 24 gates would otherwise show lap 4.
    const std::uint32_t lap = std::min<std::uint32_t>(m / kGates, 2) + 1;
    if (t < kPhasingFrom)
        return fmt::format("Leader on lap {}/{} \xc2\xb7 take every gate in order", lap, kLaps);
    return fmt::format(
        "Leader on lap {}/{} \xc2\xb7 violet slabs are phasing \xc2\xb7 sweepers faster", lap,
        kLaps);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    std::uint32_t k = 0;
    for (const Slab& s : kSlabs) {
        const float len = (s.to - s.from) / 2.0f;
        // The centre sits half a thickness below top, which keeps the walking surface at top.
        const Vec3 c = rim(s.side, (s.from + s.to) / 2.0f, s.offset, s.top - s.thick / 2.0f);
        const Vec3 half = s.side % 2 == 0 ? Vec3{len, s.thick / 2.0f, s.half_width}
                                          : Vec3{s.half_width, s.thick / 2.0f, len};
        Prop& slab = props.add(0x10000 + k++, shape::box, c, half);
        slab.solid = true;
        slab.color = s.group ? kViolet : kCyan;
        if (s.group && t >= kPhasingFrom) {
            // A 5-second cycle per group: 3.2 s normal, 0.8 s flashing red, 1 s not solid. Group 1
            // is gone while t % 5000 is 1900 to 2899, group 2 from 4800 round to 799, so the two
            // never vanish together.
            const std::uint64_t e = (t % 5000 + 2100 * s.group) % 5000;
            if (e >= 4000) {
                slab.solid = false;
                slab.alpha = 0.12f;
            } else if (e >= 3200) {
                slab.color = kRed;
                slab.emissive = (t / 120) % 2 == 0 ? 2.5f : 0.3f;
            }
        }
    }

    struct Arrow {
        Vec3 at;
        float yaw;
    };
    const Arrow arrows[] = {{{-22.0f, 3.06f, 24.0f}, kPi / 2.0f},
                            {{24.0f, 3.06f, 22.0f}, kPi},
                            {{22.0f, 3.06f, -24.0f}, -kPi / 2.0f},
                            {{-24.0f, 3.06f, -22.0f}, 0.0f}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& arrow = props.add(0x20000 + i, shape::streak, arrows[i].at, {1.6f, 0.05f, 1.6f});
        arrow.yaw = arrows[i].yaw;
        arrow.emissive = 1.5f;
        arrow.alpha = 0.7f;
    }

    for (std::uint32_t j = 0; j < kSweepers; ++j) {
        const Sweeper& w = sweeper(j);
        const Vec3 tip = sweeper_tip(j, t);
        const std::uint32_t color = w.high ? kPink : kRed;
        Prop& post = props.add(0x30000 + j, shape::column, {w.x, w.high ? 2.8f : 1.05f, w.z},
                               {0.25f, w.high ? 4.8f : 3.05f, 0.25f});
        post.color = color;
        post.alpha = 0.6f;
        const float heights[2] = {w.high ? 5.6f : 3.9f, 7.4f};
        for (std::uint32_t n = 0; n < (w.high ? 2u : 1u); ++n) {
            // Two ids are set aside per sweeper, so the second beam of a high arm cannot clash
            // with the next sweeper's.
            Prop& arm = props.beam(0x40000 + 2 * j + n, {w.x, heights[n], w.z},
                                   {tip.x, heights[n], tip.z}, 0.14f);
            arm.color = color;
        }
    }

    // Stays empty without a viewer, and an empty optional equals no index, so no gate is lit.
    std::optional<std::uint32_t> lit;
    std::uint32_t viewer_gates = 0;
    if (viewer) {
        viewer_gates = owed(gates, *viewer);
        lit = viewer_gates % kGates;
    }
    for (std::uint32_t g = 0; g < kGates; ++g) {
        const Gate& gt = gate(g);
        const std::uint64_t side = kGateSide[g];
        float dx = kSideDir[side][0];
        float dz = kSideDir[side][1];
        // Corner gates face the diagonal between the side just run and the next. Gate 1 adds (1,
        // 0) to (0, -1), a yaw of 135 degrees.
        if (g % 2 == 1) {
            dx += kSideDir[(side + 3) % 4][0];
            dz += kSideDir[(side + 3) % 4][1];
        }
        Prop& ring =
            props.add(0x50000 + g, shape::hoop, {gt.x, gt.h + 2.9f, gt.z}, {2.9f, 2.9f, 2.9f});
        ring.yaw = std::atan2(dx, dz);
        if (lit == g) {
            const std::uint32_t color = viewer_gates == kTotal - 1 ? kAmber : kGreen;
            ring.color = color;
            ring.emissive = 3.0f;
            Prop& light = props.add(0x60000 + g, shape::column, {gt.x, gt.h + 11.0f, gt.z},
                                    {0.7f, 11.0f, 0.7f});
            light.color = color;
            light.alpha = 0.4f;
        } else {
            ring.emissive = 0.6f;
            ring.alpha = 0.35f;
        }
    }
}

}  // namespace kovali_gameplay::show::circuit
