/*
 * Runs a chase over a large round area: a hunter picked by seed goes after the other players, and
 * small groups also face drones. tick() collects the runners once, refreshes the position pings,
 * writes the runners' scores and hints, handles the hunter's catches and then lets chase() move
 * the drones. Both catching steps work on that one list, so they check a runner's out mark before
 * counting a catch. The const methods draw, advise and announce from the same state.
 */
#include "kovali/gameplay/show/manhunt.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::manhunt {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr std::uint64_t kHold = 10000;  // the hunter's hold at the start, and the ping period
// How long a ping lasts, both for the markers in scene() and for the hunter's goal in tick().
constexpr std::uint64_t kGuided = 3000;
constexpr std::uint64_t kDronesMove = 8000;
constexpr float kCatch = 2.0f;
// Past this distance from the centre a runner's hint turns into a warning; the drawn boundary
// stands farther out, at kEdge.
constexpr float kLimit = 235.0f;
constexpr float kEdge = 260.0f;
constexpr std::int64_t kTag = 110;

using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

float ground_length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// The runner nearest to p on the ground; the earlier in the list on a tie.
const std::pair<std::uint32_t, Vec3>* nearest_of(const Bodies& runners, Vec3 p) {
    // Stays null for an empty list; otherwise it points into runners, which must outlive the
    // result.
    const std::pair<std::uint32_t, Vec3>* best = nullptr;
    float best_d = 0.0f;
    for (const auto& r : runners) {
        const float d = ground_distance(r.second, p);
        if (!best || total_less(d, best_d)) {
            best = &r;
            best_d = d;
        }
    }
    return best;
}

// Rises in a straight line from 60 to 400: halfway through it is 170 + 60 = 230. The early returns
// also keep a zero duration away from the division.
std::int64_t runner_score(std::uint64_t now, std::uint64_t duration) {
    if (now == 0)
        return 60;
    if (now >= duration)
        return 400;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(340 * now / duration) + 60, 0, 500);
}

}  // namespace

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{kEdge, -1000.0f, false, true, false, false, false};
}

// A lone player gets three drones and no hunter, two to four players get a hunter and one drone,
// and larger groups get just the hunter.
void State::start(World& world) {
    const std::uint64_t n = world.pawns.size();
    if (n >= 2) {
        const Pawn& picked = world.pawns[kit::pick(seed, 1, n)];
        hunter = picked.id;
        world.freeze(picked.id, kHold);
    }
    const std::uint64_t count = n == 1 ? 3 : (n >= 2 && n <= 4 ? 1 : 0);
    for (std::uint64_t i = 0; i < count; ++i) {
        const float a = kTwoPi * kit::unit(seed, 5 + i);
        drones.push_back({140.0f * std::cos(a), 0.0f, 140.0f * std::sin(a)});
    }
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    Bodies runners = world.bodies();
    std::erase_if(runners, [&](const auto& b) { return hunter && b.first == *hunter; });

    if (now >= kHold) {
        const std::uint64_t s = now - kHold;
        // True when this step reached or crossed a multiple of 10000. With dt = 50, now = 20000
        // compares 10000 / 10000 = 1 with 9950 / 10000 = 0, while 20050 gives 1 twice. s < dt
        // catches the first ping and keeps s - dt from wrapping.
        if (s < dt || s / kHold != (s - dt) / kHold) {
            pings.clear();
            for (const auto& [id, pos] : runners)
                pings.push_back({pos.x, pos.z});
            ping_t = now;
        }
    }

    const std::uint64_t to_ping = (kHold - now % kHold) / 1000;
    for (const auto& [id, pos] : runners) {
        world.set_score(id, runner_score(now, world.duration));
        world.hint(id, ground_length(pos.x, pos.z) > kLimit
                           ? std::string("District limit · turn back")
                           : fmt::format("Stay free · next ping in {} s", to_ping));
    }

    if (hunter) {
        const Pawn* h = world.pawn(*hunter);
        if (h && h->out == 0 && h->present) {
            const Vec3 at = h->pos;
            const bool held = now < h->frozen_until;
            const std::uint64_t held_until = h->frozen_until;
            // A held hunter catches nobody; a free one can catch several runners in one tick.
            if (!held) {
                for (const auto& [id, pos] : runners) {
                    const Pawn* r = world.pawn(id);
                    if (!r || r->out != 0 || !(ground_distance(pos, at) < kCatch))
                        continue;
                    world.eliminate(id, "CAUGHT");
                    ++caught;
                    ++tagged;
                    world.add_score(*hunter, kTag);
                }
            }
            const auto near = kit::nearest(world, at, *hunter);
            // The goal is the nearest pawn's position on this tick, not the spot stored in pings.
            world.goal(*hunter, near && saturating_sub(now, ping_t) < kGuided
                                    ? std::optional(near->pos)
                                    : std::nullopt);
            world.hint(*hunter,
                       now < held_until
                           ? fmt::format("You are the hunter · released in {} s",
                                         saturating_sub(kHold, now) / 1000 + 1)
                           : fmt::format("Hunt · {} free · {} caught", runners.size(), caught));
            // runners dates from the start of the tick, so this holds on a tick that begins with
            // none left, not on that of the last catch. caught > 0 keeps the hunter from finishing
            // if nobody was ever caught.
            if (runners.empty() && caught > 0) {
                // caught includes the drones' catches and tagged doesn't, so 500 takes at least
                // half of them: 3 of 5 is enough (5 <= 6), 2 of 5 is not (5 > 4).
                if (caught <= 2ull * tagged)
                    world.set_score(*hunter, 500);
                world.finish(*hunter);
            }
        } else if (!runners.empty() && drones.empty()) {
            // Without its hunter and without drones nobody is left to hunt the runners.
            for (const auto& [id, pos] : runners) {
                world.set_score(id, 400);
                world.finish(id);
            }
        }
    }

    // chase() depends on both conditions: it uses the nearest runner without a null check and
    // subtracts kDronesMove from now.
    if (now > kDronesMove && !runners.empty())
        chase(world, runners);
}

// Steps each drone towards its nearest runner and eliminates that runner once within kCatch. The
// speed grows from 8 to 11.3 over the time left after kDronesMove, so halfway it is 9.65.
void State::chase(World& world, std::span<const std::pair<std::uint32_t, Vec3>> runners) {
    const std::uint64_t now = world.t;
    // Testing for the end first leaves duration above now, so the divisor can be neither zero nor
    // wrapped.
    const float f = now >= world.duration ? 1.0f
                                          : static_cast<float>(now - kDronesMove) /
                                                static_cast<float>(world.duration - kDronesMove);
    const float speed = 8.0f + (11.3f - 8.0f) * std::min(f, 1.0f);
    const float step = static_cast<float>(world.dt) * speed / 1000.0f;
    const Bodies list(runners.begin(), runners.end());
    for (Vec3& d : drones) {
        const auto* target = nearest_of(list, d);
        d = kit::step_toward(d, target->second, step);
        const Pawn* p = world.pawn(target->first);
        // The list still holds runners caught earlier in this tick; the out test keeps them from
        // being counted twice.
        if (ground_distance(d, target->second) < kCatch && p && p->out == 0) {
            world.fx(FxKind::zap, {target->second.x, 1.5f, target->second.z}, 3.0f, kRed);
            world.eliminate(target->first, "CAUGHT");
            ++caught;
        }
    }
}

// Survivors get 500 in place of their running score; the hunter's score is left as it is.
void State::timeout(World& world) {
    const std::vector<std::uint32_t> live = world.live();
    for (std::uint32_t id : live) {
        if (!hunter || id != *hunter)
            world.set_score(id, 500);
    }
    for (std::uint32_t id : live)
        world.finish(id);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    for (std::uint32_t i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * kTwoPi / 24.0f;
        Prop& p = props.add(0x10000 + i, shape::column,
                            {kEdge * std::cos(a), 35.0f, kEdge * std::sin(a)}, {1.2f, 35.0f, 1.2f});
        p.color = kRed;
        p.alpha = 0.3f;
    }
    if (hunter) {
        Prop& p = props.add(0x20000, shape::marker, {}, {0.4f, 0.5f, 0.4f});
        p.anchor = *hunter;
        p.color = kRed;
        p.emissive = 3.0f;
    }
    // Where there is a hunter, runners don't see the pings; a drawing with no viewer shows them.
    const bool sees_pings = !viewer || !hunter || *viewer == *hunter;
    if (ping_t != 0 && saturating_sub(t, ping_t) < kGuided && sees_pings) {
        // Runs from 0 to 1 as the ping fades: after 1500 ms h is 0.5, so the ring has size 7.5 and
        // alpha 0.5.
        const float h = t > ping_t ? static_cast<float>(t - ping_t) / 3000.0f : 0.0f;
        for (std::size_t j = 0; j < pings.size(); ++j) {
            const auto k = static_cast<std::uint32_t>(j & 0xffff);
            const auto& [x, z] = pings[j];
            Prop& column =
                props.add(0x30000 + k, shape::column, {x, 60.0f, z}, {1.5f, 60.0f, 1.5f});
            column.color = kAmber;
            column.alpha = 0.6f * (1.0f - h);
            const float r = 3.0f + 9.0f * h;
            Prop& ring = props.add(0x40000 + k, shape::ring, {x, 0.15f, z}, {r, 0.05f, r});
            ring.color = kAmber;
            ring.alpha = 1.0f - h;
        }
    }
    for (std::size_t j = 0; j < drones.size(); ++j) {
        const auto k = static_cast<std::uint32_t>(j & 0xffff);
        const Vec3 d = drones[j];
        props.add(0x50000 + k, shape::drone, {d.x, 6.0f, d.z}, {1.1f, 1.1f, 1.1f}).color = kRed;
        Prop& light = props.add(0x60000 + k, shape::column, {d.x, 30.0f, d.z}, {0.5f, 30.0f, 0.5f});
        light.color = kRed;
        light.alpha = 0.4f;
        Prop& disc = props.add(0x70000 + k, shape::disc, {d.x, 0.09f, d.z}, {2.0f, 0.02f, 2.0f});
        disc.color = kRed;
        disc.fill = 1.0f;
    }
}

// Sends the hunter to the nearest pawn and a runner 30 units directly away from the closest
// threat. The hunter counts as a threat even while held.
Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn> all) const {
    if (hunter && pawn.id == *hunter) {
        const Pawn* target = kit::nearest_pawn(pawn, all, [](const Pawn&) { return true; });
        if (!target)
            return {};
        return Guide{target->pos, false};
    }
    std::vector<Vec3> threats(drones.begin(), drones.end());
    if (hunter) {
        const auto h =
            std::find_if(all.begin(), all.end(), [&](const Pawn& p) { return p.id == *hunter; });
        if (h != all.end() && h->out == 0 && h->present)
            threats.push_back(h->pos);
    }
    if (threats.empty())
        return {};
    const Vec3 p = pawn.pos;
    const Vec3* near = nullptr;
    float l = 0.0f;
    for (const Vec3& threat : threats) {
        const float d = ground_distance(threat, p);
        if (!near || total_less(d, l)) {
            near = &threat;
            l = d;
        }
    }
    float ax = 0.0f;
    float az = 0.0f;
    // Right on top of the threat there is no direction to take, so the goal stays at the runner's
    // own position.
    if (!(l < 0.0001f)) {
        ax = (p.x - near->x) / l;
        az = (p.z - near->z) / l;
    }
    Vec3 goal{p.x + 30.0f * ax, 0.0f, p.z + 30.0f * az};
    if (ground_length(goal.x, goal.z) > 220.0f) {
        // Circle inside the district: pulled toward the middle, along the tangent through P.
        const float t = std::max(ground_length(p.x, p.z), 1.0f);
        // From (200, 0) in x and z this gives (160, 30): the 0.8 pulls inwards and the 30 runs
        // along the circle.
        goal = {0.8f * p.x - 30.0f * p.z / t, 0.0f, 30.0f * p.x / t + 0.8f * p.z};
    }
    return Guide{goal, false};
}

std::string State::banner(std::uint64_t t) const {
    // The bound keeps kHold - t above zero, and the + 1 makes the countdown end on 1 instead of 0.
    if (t <= 9999 && hunter)
        return fmt::format("Runners scatter · hunter released in {} s", (kHold - t) / 1000 + 1);
    if (drones.empty())
        return "Hunter is loose · runners pinged every 10 s";
    return "Hunter drones inbound · break away and keep moving";
}

}  // namespace kovali_gameplay::show::manhunt
