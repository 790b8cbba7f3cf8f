/*
 * Runs a stealth round in which pawns gather four cores under three patrolling watchers and then
 * reach a door. Patrol poses are a pure function of time, so tick() and scene() each derive them
 * through watcher() instead of storing them. A tick applies hacks first, then takes the bodies one
 * by one through core pickup, sight test, exposure meter, goal and score. Cores, strikes and
 * blinding times are shared by the whole group, while the exposure meter is kept per pawn id.
 * scene() draws from that state without changing it.
 */
#include "kovali/gameplay/mission/blackout_run.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::blackout_run {
namespace {

using namespace kovali_gameplay::show::palette;

// A straight leg from (ax, az) to (bx, bz). Speed is in units per second and phase in leg lengths,
// so 0.9 starts the watcher nine tenths of the way to b. The two ends must differ, because
// watcher() divides by the length of the leg.
struct Patrol {
    float ax, az, bx, bz, speed, phase;
};
constexpr std::array<Patrol, 3> kPatrols{
    {{-10, 0, 20, 0, 4.0f, 0.9f}, {-18, -15, 24, -15, 4.5f, 0.2f}, {24, 15, -18, 15, 4.5f, 0.6f}}};
constexpr std::array<Vec3, 4> kCores{{{-16, 0, 0}, {0, 0, -15}, {0, 0, 15}, {16, 0, 0}}};
constexpr std::array<std::pair<float, float>, 6> kShelves{
    {{-16, -8}, {0, -8}, {16, -8}, {-16, 8}, {0, 8}, {16, 8}}};
constexpr Vec3 kStart{-26.0f, 0.0f, 0.0f};
constexpr Vec3 kDoor{26.0f, 0.0f, 0.0f};
constexpr float kHeight = 2.4f;
constexpr float kRange = 12.0f;
// Cosine of the cone's half angle, about 30 degrees. The cone edges in scene() are built from
// 0.866 and 0.5, the cosine and sine of the same angle, so all three change together.
constexpr float kCone = 0.866f;
constexpr std::uint32_t kHoldMs = 1200;

std::uint32_t taken(const std::array<bool, 4>& cores) {
    return static_cast<std::uint32_t>(std::count(cores.begin(), cores.end(), true));
}

}  // namespace

// The index wraps, so 3 gives the first patrol again.
Watch watcher(std::uint32_t i, std::uint64_t t) {
    const Patrol& w = kPatrols[i % kPatrols.size()];
    const float dx = w.bx - w.ax;
    const float dz = w.bz - w.az;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Progress counts leg lengths modulo 2: 0 to 1 is the way out, 1 to 2 the way back. For the
    // first patrol (30 units at speed 4), t = 7500 gives 7.5 * 4 / 30 + 0.9 = 1.9, which folds to
    // q = 0.1, so the watcher is at x = -7 and heading back toward a.
    double s = std::fmod(static_cast<double>(t) / 1000.0 * w.speed / len + w.phase, 2.0);
    if (s < 0.0)
        s += 2.0;
    const auto q = static_cast<float>(s <= 1.0 ? s : 2.0 - s);
    const float sign = s <= 1.0 ? 1.0f : -1.0f;
    return {{w.ax + q * dx, kHeight, w.az + q * dz}, sign * dx / len, sign * dz / len};
}

// Checks run from cheap to costly: height, start zone, range, angle, and last the shelves. A pawn
// is seen only if it passes through all of them.
bool sees(std::uint32_t i, std::uint64_t t, Vec3 pos) {
    if (pos.y > kHeight)
        return false;
    // Nobody is seen within 5 units of the start, so a pawn put back there after a strike is not
    // caught again on the spot.
    if (ground_distance(pos, kStart) < 5.0f)
        return false;
    const Watch w = watcher(i, t);
    const float dx = pos.x - w.pos.x;
    const float dz = pos.z - w.pos.z;
    const float r = std::sqrt(dx * dx + dz * dz);
    if (r > kRange)
        return false;
    // Practically on top of the watcher there is no usable direction, and the division by r below
    // could be by zero.
    if (r < 0.01f)
        return true;
    // Facing is a unit vector, so this quotient is the cosine of the angle between it and the
    // pawn. A smaller cosine means a wider angle, hence outside the cone.
    if ((w.fx * dx + w.fz * dz) / r < kCone)
        return false;
    return std::none_of(kShelves.begin(), kShelves.end(), [&](const auto& shelf) {
        // These half sizes equal the ones scene() gives to the shelf blocks. Change both, or the
        // cover players see will differ from the cover that counts.
        return kit::crosses_box(w.pos, pos, shelf.first, shelf.second, 4.0f, 1.5f);
    });
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{32.0f, -6.0f, false, false, false, false, true};
}

// Fills rows of four, 1.6 apart, each row further behind the start. Index 5 lands at x = -27.6, z
// = -0.8.
Vec3 State::spawn(std::uint64_t index) const {
    return {-26.0f - 1.6f * static_cast<float>(index / 4), 0.0f,
            -2.4f + 1.6f * static_cast<float>(index % 4)};
}

void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, kStart);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // The loop below only ever sets flags to true, so last tick's alerts must be cleared first.
    alert = {};
    std::vector<std::pair<std::uint32_t, Vec3>> candidates;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // A blinded watcher is no candidate, so its blinding can't be extended until it has run
        // out.
        if (now >= blind[i])
            candidates.emplace_back(i, watcher(i, now).pos);
    }
    for (const auto& [pawn, i] : kit::hack(world, links, candidates, 16.0f, kHoldMs)) {
        // The id handed to kit::hack is the patrol index, which is why the result can index blind
        // directly. Since this happens before the sight tests, a watcher blinded in this tick no
        // longer sees anyone in it.
        blind[i] = saturating_add_u64(now, 8000);
        world.fx(FxKind::zap, watcher(i, now).pos, 2.0f, kGreen);
    }
    for (const auto& [id, pos] : world.bodies()) {
        for (std::size_t k = 0; k < kCores.size(); ++k) {
            // The 1.7 radius matches the ring scene() draws around the core. The first body in the
            // list to qualify takes it for everybody.
            if (!cores[k] && ground_distance(pos, kCores[k]) < 1.7f && pos.y < 2.0f) {
                cores[k] = true;
                world.fx(FxKind::spark, {kCores[k].x, 1.2f, kCores[k].z}, 2.5f, kAmber);
            }
        }
        bool seen = false;
        for (std::uint32_t i = 0; i < 3; ++i) {
            if (now >= blind[i] && sees(i, now, pos)) {
                alert[i] = true;
                seen = true;
            }
        }
        const auto dt = static_cast<double>(world.dt);
        float& m = meter[id];
        // Exposure rises 2.5 times as fast as it fades: a dt of 30 adds 0.05 when seen and takes
        // off 0.02 when not. Being seen by several watchers at once adds no more than being seen
        // by one.
        m = kit::meter_step(m, seen ? dt / 600.0 : -dt / 1500.0);
        if (m >= 1.0f) {
            m = 0.0f;
            ++strikes;
            world.fx(FxKind::zap, pos + Vec3{0.0f, 1.0f, 0.0f}, 2.5f, kRed);
            // The count belongs to the group. The first two catches send the caught pawn back to
            // the start; from the third on, whoever is caught is eliminated and gets no goal, hint
            // or score update in this tick.
            if (strikes > 2) {
                world.eliminate(id, "CAUGHT");
                continue;
            }
            world.respawn(id, kStart);
        }
        // Counted inside the body loop so that a core this pawn has just lifted is already
        // included.
        const std::uint32_t c = taken(cores);
        world.progress(id, c, 4);
        if (c < 4) {
            std::size_t best = 0;
            float best_d = 0.0f;
            bool any = false;
            for (std::size_t k = 0; k < kCores.size(); ++k) {
                const float d = ground_distance(pos, kCores[k]);
                // Picks the nearest core still in place; on equal distances the lower index stays.
                // With c below 4 at least one core is left, so best is a real choice and not just
                // its initial 0.
                if (!cores[k] && (!any || d < best_d)) {
                    best = k;
                    best_d = d;
                    any = true;
                }
            }
            world.goal(id, kCores[best]);
        } else {
            world.goal(id, kDoor);
        }
        if (m > 0.05f)
            world.hint(id, fmt::format("Seen {}%. Break the line of sight.",
                                       static_cast<int>(std::floor(m * 100.0f))));
        else if (c == 4)
            world.hint(id, "All four. The far door is open.");
        else
            world.hint(id, "Keep out of the cones. Hold X on a drone to blind it.");
        // Running score, for example 140 with two cores. Finishing replaces it with one based on
        // the time left, with 60 per group strike passed as the penalty.
        world.set_score(id, 40 + 50 * std::int64_t{c});
        if (c == 4 && ground_distance(pos, kDoor) < 2.4f && pos.y < 2.0f) {
            const std::uint64_t left = saturating_sub(world.duration, now);
            world.set_score(id, kit::finish_score(left, world.duration,
                                                  60 * static_cast<std::int64_t>(strikes)));
            world.finish(id);
        }
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    kit::floor(props, 0x10000, {0.0f, 0.0f, 0.0f}, 30.0f, 22.0f, kViolet);
    kit::walls(props, 0x10001, 0.0f, 0.0f, 30.0f, 22.0f, 0.0f, 9.0f);
    kit::ceiling(props, 0x10005, 0.0f, 0.0f, 30.0f, 22.0f, 9.0f);
    kit::strip(props, 0x20000, {-29.5f, 4.0f, -21.5f}, {29.5f, 4.0f, -21.5f}, kViolet);
    kit::strip(props, 0x20001, {-29.5f, 4.0f, 21.5f}, {29.5f, 4.0f, 21.5f}, kViolet);
    for (std::uint32_t k = 0; k < kShelves.size(); ++k) {
        const auto [x, z] = kShelves[k];
        kit::block(props, 0x30000 + k, {x, 3.0f, z}, 4.0f, 1.5f, 3.0f);
    }
    for (std::uint32_t k = 0; k < kShelves.size(); ++k) {
        const auto [x, z] = kShelves[k];
        kit::strip(props, 0x30064 + k, {x - 4.0f, 3.05f, z}, {x + 4.0f, 3.05f, z}, kCyan);
    }
    for (std::uint32_t k = 0; k < kCores.size(); ++k) {
        if (cores[k])
            continue;
        props.gem(0x40000 + k, {kCores[k].x, 1.2f, kCores[k].z});
        Prop& ring = props.add(0x40064 + k, shape::ring, {kCores[k].x, 0.05f, kCores[k].z},
                               {1.7f, 0.05f, 1.7f});
        ring.color = kAmber;
    }
    Prop& pad = props.add(0x50000, shape::ring, {-26.0f, 0.05f, 0.0f}, {2.2f, 0.05f, 2.2f});
    pad.color = kDim;
    pad.emissive = 0.6f;
    const bool open = taken(cores) == 4;
    Prop& door = props.add(0x50001, shape::ring, {26.0f, 0.05f, 0.0f}, {2.4f, 0.05f, 2.4f});
    door.color = open ? kGreen : kDim;
    door.emissive = open ? 2.5f : 0.6f;
    if (open) {
        Prop& column = props.add(0x50002, shape::column, {26.0f, 4.25f, 0.0f}, {1.2f, 4.25f, 1.2f});
        column.color = kGreen;
        column.alpha = 0.3f;
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Watch w = watcher(i, t);
        // The exact opposite of the test in tick(), so a watcher looks blinded for just as long as
        // it is blind.
        const bool blinded = t < blind[i];
        const std::uint32_t color = blinded ? kDim : alert[i] ? kRed : kAmber;
        Prop& body =
            props.add(0x60000 + i, shape::drone, {w.pos.x, kHeight, w.pos.z}, {0.7f, 0.7f, 0.7f});
        body.color = color;
        // Yaw 0 points along +z, hence x comes first in atan2.
        body.yaw = std::atan2(w.fx, w.fz);
        body.emissive = blinded ? 0.4f : 2.0f;
        if (blinded) {
            Prop& ring =
                props.add(0x60028 + i, shape::ring, {w.pos.x, 0.15f, w.pos.z}, {1.4f, 0.05f, 1.4f});
            ring.color = kGreen;
            ring.emissive = 2.0f;
            continue;
        }
        const Vec3 p{w.pos.x, 0.12f, w.pos.z};
        // The cone's far corners are the facing turned 30 degrees each way and scaled by the
        // range. Facing (1, 0) puts them about 10.39 ahead and 6 to either side.
        const Vec3 e1{p.x + kRange * (w.fx * 0.866f - w.fz * 0.5f), 0.12f,
                      p.z + kRange * (w.fz * 0.866f + w.fx * 0.5f)};
        const Vec3 e2{p.x + kRange * (w.fx * 0.866f + w.fz * 0.5f), 0.12f,
                      p.z + kRange * (w.fz * 0.866f - w.fx * 0.5f)};
        const std::array<std::pair<Vec3, Vec3>, 3> edges{{{p, e1}, {p, e2}, {e1, e2}}};
        for (std::uint32_t j = 0; j < 3; ++j) {
            // Ids must stay distinct within 0x60000: bodies use offsets 0 to 2, edges 10 to 12, 20
            // to 22 and 30 to 32, and blinded rings start at 0x28, which is 40.
            Prop& edge =
                props.add(0x6000a + 10 * j + i, shape::beam, edges[j].first, {0.05f, 0.05f, 0.05f});
            edge.to = edges[j].second;
            edge.color = color;
            edge.emissive = 1.2f;
            edge.alpha = 0.35f;
        }
    }
    kit::draw_links(props, 0x70000, links, kHoldMs);
}

show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {};
}

std::string State::banner(std::uint64_t) const {
    const std::string part = fmt::format("STRIKES {}/{}", strikes, 3);
    const std::uint32_t c = taken(cores);
    if (c == 4)
        return fmt::format("REACH THE FAR DOOR · {}", part);
    return fmt::format("DATA CORES {}/{} · {}", c, 4, part);
}

}  // namespace kovali_gameplay::mission::blackout_run
