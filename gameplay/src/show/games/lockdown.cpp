/*
 * Runs a freeze-tag round on a square field: hunters and drones freeze runners, free runners thaw
 * them by staying close, and the field shrinks partway through. start() picks the hunters and
 * places the drones; tick() then moves drones, applies touches, works out releases, drops expired
 * timers and writes scores and hints, in that order. These steps share state keyed by pawn id,
 * with timers kept as world times in ms, so a step sees what earlier ones changed. scene(),
 * banner() and hint() are const and work from that state and a given time.
 */
#include "kovali/gameplay/show/lockdown.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::lockdown {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

// Covers two things that must end together: the hold on hunters in start() and the time before
// which touch() freezes nobody.
constexpr std::uint64_t kHunterHold = 3000;
constexpr std::uint64_t kWarmUp = 3000;  // a new drone waits this long
constexpr std::uint64_t kWindUp = 800;
// Counted from the start of the lunge, so the dash itself lasts 1700 - 800 = 900 ms and covers up
// to 17 * 0.9 = 15.3 units.
constexpr std::uint64_t kLungeEnd = 1700;  // wind-up and dash
constexpr std::uint64_t kThirdDrone = 45000;
constexpr float kDash = 17.0f;
constexpr float kPatrol = 7.0f;
constexpr float kHunterTouch = 1.6f;
constexpr float kDroneTouch = 1.8f;
constexpr float kDroneReach = 6.5f;  // runners at this height or above are out of a drone's reach
constexpr float kRescue = 2.0f;
constexpr std::uint64_t kOutside = 1500;
constexpr std::uint32_t kHunterSees = 0x2f6bff;  // a frozen runner's column, to a hunter

// scene() draws these as solid walls, and hint() and around() steer by them, so the picture and
// the advice agree on where the pillars stand.
constexpr std::array<Vec3, 4> kPillars = {Vec3{8.0f, 0.0f, 8.0f}, Vec3{-8.0f, 0.0f, 8.0f},
                                          Vec3{8.0f, 0.0f, -8.0f}, Vec3{-8.0f, 0.0f, -8.0f}};
// Opposite corners come first, so two drones placed at the start stand diagonally across the
// field.
constexpr std::array<std::array<float, 2>, 4> kCorners = {
    {{1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}}};

// The test for 0 keeps a zero duration from giving 0 / 0; a later t over a zero duration gives
// infinity, which min() turns into 1.
float progress(std::uint64_t t, std::uint64_t duration) {
    if (t == 0)
        return 0.0f;
    return std::min(static_cast<float>(t) / static_cast<float>(duration), 1.0f);
}

// A straight ramp from 0 at 30 s to 1 at 80 s: t = 55000 gives 25000 / 50000 = 0.5. The first test
// also keeps the unsigned subtraction from wrapping.
float closing(std::uint64_t t) {
    if (t <= 30000)
        return 0.0f;
    if (t <= 79999)
        return static_cast<float>(t - 30000) / 50000.0f;
    return 1.0f;
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An entry whose time equals now counts as over, in line with the <= of the clean-up in tick().
bool later(const std::map<std::uint32_t, std::uint64_t>& until, std::uint32_t id,
           std::uint64_t now) {
    const auto it = until.find(id);
    return it != until.end() && it->second > now;
}

// The horizontal distance from p to the segment a–b; a segment under 1 mm counts as its start.
float to_segment(Vec3 p, Vec3 a, Vec3 b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    if (std::sqrt(len2) < 0.001f)
        return ground_distance(p, a);
    const float s = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f);
    return ground_distance(p, {a.x + dx * s, 0.0f, a.z + dz * s});
}

// The ms left of a lunge's dash at t: the whole dash during the wind-up.
std::uint64_t dash_left(const Drone& d, std::uint64_t t) {
    // With lunge = 10000, t = 10300 gives 11700 - 10800 = 900 and t = 11200 gives 500; from 11700
    // on the saturating subtraction gives 0.
    return saturating_sub(saturating_add_u64(d.lunge, kLungeEnd),
                          std::max(t, saturating_add_u64(d.lunge, kWindUp)));
}

// lunge stays set after the dash until fly() next handles the drone, so the end time is tested as
// well as the 0 that means no lunge.
bool lunging(const Drone& d, std::uint64_t t) {
    return d.lunge != 0 && t < saturating_add_u64(d.lunge, kLungeEnd);
}

// The mask keeps the index within the 0x10000 ids between one base and the next, so two kinds of
// prop can't share an id.
std::uint32_t block(std::uint32_t base, std::size_t index) {
    return base + static_cast<std::uint32_t>(index & 0xffff);
}

float round_hundredth(float a) {
    return std::round(a * 100.0f) / 100.0f;
}

// The low part of the pawns' prop ids: each id's first roster index, or, for a pawn outside the
// roster (a late joiner), a block of its own. One sorted lookup per drawing keeps a large saved
// roster from costing a search per prop.
class Indices {
  public:
    explicit Indices(const std::vector<std::uint32_t>& roster) {
        for (std::size_t i = 0; i < roster.size(); ++i)
            by_id_.emplace_back(roster[i], static_cast<std::uint32_t>(i & 0xffff));
        // Stable, so a repeated id keeps its lowest roster index in front, where lower_bound finds
        // it.
        std::stable_sort(by_id_.begin(), by_id_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    std::uint32_t of(std::uint32_t id) const {
        const auto it =
            std::lower_bound(by_id_.begin(), by_id_.end(), id,
                             [](const auto& e, std::uint32_t v) { return e.first < v; });
        if (it == by_id_.end() || it->first != id)
            return 0x8000 + (id & 0x7fff);
        return it->second;
    }

  private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_id_;
};

}  // namespace

Vec3 Drone::at(std::uint64_t now) const {
    return kit::drone_ahead({x, 0.0f, z}, {vx, 0.0f, vz}, t, now, 400);
}

// Half the side of the square: 29 up to 30 s, 29 - 9 * 0.5 = 24.5 at 55 s, and 20 from 80 s on.
float field(std::uint64_t t) {
    return 29.0f - 9.0f * closing(t);
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 16.0f);
}

bool State::hunter(std::uint32_t id) const {
    return contains(hunters, id);
}

// The drone appears near a corner but takes no part until from. The number of drones already
// present picks the corner and delays the first lunge, so drones placed together don't strike
// together: at time 0 the first may lunge from 6000 and the second from 7700.
void State::add_drone(std::uint64_t now) {
    const std::size_t j = drones.size();
    const auto& [sx, sz] = kCorners[j % 4];
    Drone d{};
    d.x = 26.0f * sx;
    d.z = 26.0f * sz;
    d.t = now;
    d.from = saturating_add_u64(now, kWarmUp);
    d.rearm = saturating_add_u64(now, saturating_add_u64(6000, 1700ull * j));
    drones.push_back(d);
}

// Keeps the starting order of the pawns in roster, which scene() later turns into prop ids, then
// picks the hunters and adds the first drones.
void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        roster.push_back(p.id);
    const std::uint64_t n = roster.size();
    // A quarter of the players, halves rounded up; nobody under four.
    const std::uint64_t k = n < 4 ? 0 : (n + 2) / 4;
    const std::uint64_t s = kit::pick(seed, 7, n);
    // Spreads the hunters over the pawn list from a seeded offset: n = 10, k = 3 and s = 4 give
    // the indices 4, 7 and 0. k is never above n, so no index comes up twice, and with k = 0 the
    // modulo by n is not reached.
    for (std::uint64_t i = 0; i < k; ++i) {
        const std::uint32_t id = world.pawns[(n * i / k + s) % n].id;
        hunters.push_back(id);
        const float a = static_cast<float>(i) * kTwoPi / static_cast<float>(k);
        world.respawn(id, {3.5f * std::cos(a), 0.1f, 3.5f * std::sin(a)});
        world.freeze(id, kHunterHold);
    }
    add_drone(world.t);
    if (k == 0)
        add_drone(world.t);
}

void State::tick(World& world) {
    if (ended)
        return;
    const std::uint64_t now = world.t;
    // Comparing with the previous tick's time makes this true just on the tick that crosses 45000.
    // field() is then about 26.3, so a corner at 26 still lies inside.
    if (now >= kThirdDrone && hunters.empty() && saturating_sub(now, world.dt) < kThirdDrone)
        add_drone(now);
    // One snapshot of positions serves the whole tick. runners still contains the frozen ones,
    // which fly() and release() skip themselves.
    const Bodies bodies = world.bodies();
    Bodies runners;
    for (const auto& b : bodies) {
        if (!hunter(b.first))
            runners.push_back(b);
    }
    // Drones move first so that touch() tests their new positions; report() comes last so that its
    // counts include this tick's freezes and releases.
    fly(world, runners);
    touch(world, bodies);
    release(world, runners);
    std::erase_if(shield, [&](const auto& e) { return e.second <= now; });
    // touch() and report() ask only whether an entry exists, so expired ones must be removed. As
    // this runs after touch(), a hunter whose recharge ends now can catch again from the next
    // tick.
    std::erase_if(spent, [&](const auto& e) { return e.second <= now; });
    report(world, bodies);
}

// Moves each active drone one step: it holds still, dashes, chases or patrols. Over the round the
// gap between lunges falls from 6500 to 4000 ms and the chase speed rises from 8.5 to 10.5.
void State::fly(World& world, const Bodies& runners) {
    const std::uint64_t now = world.t;
    const float p = progress(now, world.duration);
    const float r = field(now);
    const std::uint64_t interval = saturate_u64(6500.0f - 2500.0f * p);
    const float chase = 8.5f + 2.0f * p;
    const float dt_s = static_cast<float>(world.dt) / 1000.0f;
    std::vector<std::uint32_t> claimed;
    for (std::size_t i = 0; i < drones.size(); ++i) {
        Drone& d = drones[i];
        if (d.from > now)
            continue;
        const Vec3 here{d.x, 0.0f, d.z};
        const std::pair<std::uint32_t, Vec3>* target = nullptr;
        float best = 0.0f;
        for (const auto& runner : runners) {
            if (frozen.contains(runner.first) || later(shield, runner.first, now))
                continue;
            // The surcharge spreads drones over the runners: one at distance 5 that an earlier
            // drone has claimed costs 17, so an unclaimed one at 16 is preferred.
            const float cost = ground_distance(runner.second, here) +
                               (contains(claimed, runner.first) ? 12.0f : 0.0f);
            if (!target || total_less(cost, best)) {
                target = &runner;
                best = cost;
            }
        }
        Vec3 next = here;
        bool moving = true;
        if (d.lunge != 0) {
            if (now < saturating_add_u64(d.lunge, kWindUp)) {
                moving = false;  // winding up: holds still
            } else if (now < saturating_add_u64(d.lunge, kLungeEnd)) {
                // The dash follows the aim fixed when the lunge began and doesn't steer.
                next.x = d.x + std::cos(d.aim) * kDash * static_cast<float>(world.dt) / 1000.0f;
                next.z = d.z + std::sin(d.aim) * kDash * static_cast<float>(world.dt) / 1000.0f;
                moving = false;
            } else {
                // The lunge is over. moving stays true, so the code below clears lunge on this
                // same tick; left set, it would push rearm back again on the next one.
                d.rearm = saturating_add_u64(now, interval);
            }
        }
        if (moving) {
            if (!target) {
                // With no runner to go for, the drone heads for a point on the diagonal towards
                // its own corner.
                const auto& [sx, sz] = kCorners[i % 4];
                next = kit::step_toward(here, {12.0f * sx, 0.0f, 12.0f * sz},
                                        kPatrol * static_cast<float>(world.dt) / 1000.0f);
                d.lunge = 0;
            } else {
                claimed.push_back(target->first);
                const Vec3 to = target->second;
                if (d.rearm <= now && ground_distance(to, here) < 16.0f) {
                    const Pawn* pawn = world.pawn(target->first);
                    const Vec3 v = pawn ? pawn->vel : Vec3{};
                    // Leads the runner by half a second: one at x = 10 moving at 6 along x is
                    // aimed at as if at x = 13. A pawn that isn't found counts as standing still.
                    const float ax = to.x + 0.5f * v.x;
                    const float az = to.z + 0.5f * v.z;
                    d.aim = round_hundredth(std::atan2(az - d.z, ax - d.x));
                    // 0 is free to mean no lunge, because rearm is at least 6000 and so is now.
                    // next is left unchanged, so the drone stands still from this tick on.
                    d.lunge = now;
                    world.fx(FxKind::spark, {d.x, 5.0f, d.z}, 1.5f, kRed);
                } else {
                    next =
                        kit::step_toward(here, to, chase * static_cast<float>(world.dt) / 1000.0f);
                    d.lunge = 0;
                }
            }
        }
        // Applies to dashes as well, so a drone stops at the edge, and the shrinking field pushes
        // it inwards.
        next.x = std::clamp(next.x, -r, r);
        next.z = std::clamp(next.z, -r, r);
        const float s = std::max(dt_s, 0.001f);
        // Taken after clamping and before x and z are overwritten, so Drone::at() works from the
        // move that really happened. The floor on s avoids dividing by a zero dt.
        d.vx = (next.x - d.x) / s;
        d.vz = (next.z - d.z) / s;
        d.x = next.x;
        d.z = next.z;
        d.t = now;
    }
}

// Decides who is frozen on this tick. Frozen runners are skipped, so free_ms, which feeds the time
// score in report(), stands still for them.
void State::touch(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    const float r = field(now);
    for (const auto& [id, pos] : bodies) {
        if (hunter(id) || frozen.contains(id))
            continue;
        free_ms[id] = saturating_add_u64(free_ms[id], world.dt);
        const bool outside = std::fabs(pos.x) > r || std::fabs(pos.z) > r;
        outside_ms[id] = outside ? saturating_add_u64(outside_ms[id], world.dt) : 0;
        // The counters above run before this exit, so the opening hold counts as free time and a
        // shielded runner still adds up time outside.
        if (now < kHunterHold || later(shield, id, now))
            continue;
        std::optional<std::uint32_t> by;
        // The first match in body order gets the catch. spent is filled further down in this loop,
        // so a hunter touching two runners on one tick freezes just one.
        for (const auto& [other, at] : bodies) {
            if (hunter(other) && !spent.contains(other) &&
                ground_distance(at, pos) < kHunterTouch && std::fabs(at.y - pos.y) < 2.5f) {
                by = other;
                break;
            }
        }
        const bool drone =
            pos.y < kDroneReach && std::any_of(drones.begin(), drones.end(), [&](const Drone& d) {
                return d.from <= now && ground_distance(d.at(now), pos) < kDroneTouch;
            });
        // Tested before the other causes, so the hunter gets the credit even if a drone is in
        // reach too.
        if (by) {
            catches[*by] += 1;
            spent[*by] = saturating_add_u64(now, 2500);
        } else if (!drone && !(outside_ms[id] > kOutside)) {
            continue;
        }
        // The spot is stored because release() measures a rescuer's distance from it; the final 0
        // means nobody is in contact yet.
        frozen[id] = Ice{pos.x, pos.z, now, 0};
        world.freeze(id, 2000);
        world.fx(FxKind::zap, {pos.x, pos.y + 1.0f, pos.z}, 2.2f, kWhite);
        outside_ms[id] = 0;
    }
}

// Thaws a runner after 1000 ms of unbroken contact. A lone runner instead thaws unaided 3000 ms
// after being frozen, at most twice a round.
void State::release(World& world, const Bodies& runners) {
    const std::uint64_t now = world.t;
    const bool solo = std::count_if(world.pawns.begin(), world.pawns.end(),
                                    [&](const Pawn& p) { return !hunter(p.id); }) == 1;
    // The ids are copied because the loop erases from frozen.
    std::vector<std::uint32_t> ids;
    for (const auto& entry : frozen)
        ids.push_back(entry.first);
    for (std::uint32_t id : ids) {
        const Pawn* pawn = world.pawn(id);
        // A pawn that is gone or out loses its ice with no shield and no save for anyone.
        if (!pawn || pawn->out != 0) {
            frozen.erase(id);
            continue;
        }
        Ice& ice = frozen.at(id);
        const Vec3 spot{ice.x, 0.0f, ice.z};
        const std::pair<std::uint32_t, Vec3>* rescuer = nullptr;
        float best = 0.0f;
        for (const auto& runner : runners) {
            // frozen is read as it stands, so a runner thawed earlier in this loop can already act
            // as rescuer for a later id.
            if (runner.first == id || frozen.contains(runner.first))
                continue;
            const float d = ground_distance(runner.second, spot);
            if (d < kRescue && runner.second.y < 3.0f && (!rescuer || total_less(d, best))) {
                rescuer = &runner;
                best = d;
            }
        }
        // The start of the current contact. It survives a change of rescuer but drops to 0 once
        // nobody is near: contact from 20000 releases at 21000, and the rescuer nearest at that
        // moment gets the save.
        const std::uint64_t contact = !rescuer ? 0 : (ice.rescue != 0 ? ice.rescue : now);
        const bool self = solo && thaws < 2 && now >= saturating_add_u64(ice.at, 3000);
        if (self || (rescuer && now >= saturating_add_u64(contact, 1000))) {
            // Copied because ice refers into the map and is invalid after the erase.
            const Ice gone = ice;
            frozen.erase(id);
            shield[id] = saturating_add_u64(now, self ? 3000 : 2000);
            world.thaw(id);
            world.fx(FxKind::spark, {gone.x, 1.2f, gone.z}, 2.5f, kGreen);
            if (self)
                ++thaws;
            else
                saves[rescuer->first] += 1;
        } else {
            ice.rescue = contact;
            // Renewed on each tick for as long as the ice lasts.
            world.freeze(id, 1000);
        }
    }
}

// Rebuilds the scores from the counters on each tick, then checks for a full lockdown. The end
// bonuses are added on top, so they must follow the set_score() loop, and ended keeps later ticks
// from overwriting them.
void State::report(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    const float r = field(now);
    const bool solo = std::count_if(world.pawns.begin(), world.pawns.end(),
                                    [&](const Pawn& p) { return !hunter(p.id); }) == 1;
    std::uint64_t total = 0;
    std::uint64_t frozen_n = 0;
    for (const auto& b : bodies) {
        if (hunter(b.first))
            continue;
        ++total;
        frozen_n += frozen.contains(b.first) ? 1 : 0;
    }
    const std::uint64_t duration = std::max<std::uint64_t>(world.duration, 1);
    for (const auto& [id, pos] : bodies) {
        if (hunter(id)) {
            const std::int64_t credit = catches.contains(id) ? catches.at(id) : 0;
            // The catch part is capped: 4 catches give 60 + 240 = 300, and 5 or more give 60 + 280
            // = 340.
            world.set_score(id, 60 + std::min<std::int64_t>(60 * credit, 280));
            world.progress(id, static_cast<std::uint32_t>(frozen_n),
                           static_cast<std::uint32_t>(std::max<std::uint64_t>(total, 1)));
            if (now < kHunterHold)
                world.hint(id, "HUNTER · released in a moment");
            else if (spent.contains(id))
                world.hint(id, fmt::format("HUNTER · {}/{} frozen · recharging", frozen_n, total));
            else
                world.hint(id,
                           fmt::format("HUNTER · {}/{} frozen · touch to freeze", frozen_n, total));
            continue;
        }
        const std::uint64_t free = free_ms.contains(id) ? free_ms.at(id) : 0;
        const std::int64_t saved = saves.contains(id) ? saves.at(id) : 0;
        // Multiplied before dividing, so integer division doesn't cut the ratio to 0. Free for
        // half the round gives 120; with two saves the score is 60 + 120 + 60 = 240.
        const auto time_score =
            static_cast<std::int64_t>(240 * std::min(free, duration) / duration);
        world.set_score(id, std::min<std::int64_t>(60 + time_score + 30 * saved, 400));
        world.progress(id, static_cast<std::uint32_t>(total - frozen_n),
                       static_cast<std::uint32_t>(std::max<std::uint64_t>(total, 1)));
        const auto ice = frozen.find(id);
        std::string text;
        // The first matching case wins, so the frozen texts hide the warning about the field's
        // edge.
        if (ice != frozen.end() && ice->second.rescue == 0 && solo && thaws < 2)
            text = fmt::format("FROZEN · breaking out · {} left", 2 - thaws);
        else if (ice != frozen.end() && ice->second.rescue == 0)
            text = "FROZEN · a free runner must hold contact";
        else if (ice != frozen.end())
            text = "FROZEN · release in progress";
        else if (std::fabs(pos.x) > r || std::fabs(pos.z) > r)
            text = "OUTSIDE THE FIELD · get back in";
        else if (frozen_n == 0)
            text = fmt::format("RUNNER · {}/{} free · stay clear of hunters and drones",
                               total - frozen_n, total);
        else
            text = fmt::format("RUNNER · {}/{} free · hold contact with the frozen to release",
                               total - frozen_n, total);
        world.hint(id, std::move(text));
    }

    // Without the test on total, 0 of 0 would count as a lockdown. A lone runner with thaws left
    // is spared, so in that case the third freeze ends the round.
    if (total > 0 && frozen_n == total && (!solo || thaws >= 2)) {
        ended = true;
        const float p = progress(now, world.duration);
        for (const auto& [id, pos] : bodies) {
            if (!hunter(id)) {
                world.eliminate(id, "LOCKED_DOWN");
                continue;
            }
            const bool credited = catches.contains(id) && catches.at(id) > 0;
            // An earlier lockdown pays more: at half time a hunter with a catch gets 150 + 35 =
            // 185, at the very end 150.
            world.add_score(id, credited ? 150 + saturate_i64((1.0f - p) * 70.0f) : 40);
            world.finish(id);
        }
    }
}

// Pays runners by their state at the end; hunters keep the score that report() last set.
void State::timeout(World& world) {
    const std::vector<std::uint32_t> live = world.live();
    for (std::uint32_t id : live) {
        if (!hunter(id))
            world.add_score(id, frozen.contains(id) ? 40 : 100);
    }
    for (std::uint32_t id : live)
        world.finish(id);
}

std::string State::banner(std::uint64_t t) const {
    // Rounds up: t = 0 shows 3 and t = 2999 shows 1.
    if (t < 3000)
        return fmt::format("Hunters release in {} · runners, spread out", (3999 - t) / 1000);
    if (t >= 30000 && t < 80000)
        return fmt::format("{} frozen · the field is closing", frozen.size());
    if (!frozen.empty())
        return fmt::format("{} frozen · hold contact for a second to release", frozen.size());
    return "Hunters freeze by touch · drones mark their line before they lunge";
}

// A prop's id is a base for its kind plus an index, so an object keeps its id from one drawing to
// the next. Timers are compared with t, because an entry may have run out without tick() having
// removed it yet.
void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    const float r = field(t);
    const bool closing_now = t >= 30000 && t < 80000;
    const std::array<std::pair<Vec3, Vec3>, 4> strips = {{
        {{0.0f, 1.0f, -r}, {r, 1.0f, 0.06f}},
        {{0.0f, 1.0f, r}, {r, 1.0f, 0.06f}},
        {{-r, 1.0f, 0.0f}, {0.06f, 1.0f, r}},
        {{r, 1.0f, 0.0f}, {0.06f, 1.0f, r}},
    }};
    for (std::size_t s = 0; s < strips.size(); ++s) {
        Prop& p = props.add(block(0x10000, s), shape::bar, strips[s].first, strips[s].second);
        p.color = kRed;
        p.alpha = 0.4f;
        p.emissive = closing_now ? 2.0f : 1.0f;
    }
    for (std::size_t s = 0; s < kPillars.size(); ++s) {
        Prop& p = props.add(block(0x20000, s), shape::wall, {kPillars[s].x, 1.5f, kPillars[s].z},
                            {1.5f, 1.5f, 1.5f});
        p.color = kDim;
        p.solid = true;
    }
    const bool hunter_looks = viewer && hunter(*viewer);
    const Indices index(roster);
    for (const auto& [id, ice] : frozen) {
        const std::uint32_t k = index.of(id);
        float f = 0.0f;
        // The share of the 1000 ms contact that is done: rescue = 20000 and t = 20400 give 0.4.
        if (ice.rescue != 0 && t > ice.rescue) {
            f = t < saturating_add_u64(ice.rescue, 1000)
                    ? static_cast<float>(t - ice.rescue) / 1000.0f
                    : 1.0f;
        }
        Prop& column =
            props.add(0x30000 + k, shape::column, {ice.x, 6.0f, ice.z}, {0.7f, 6.0f, 0.7f});
        column.color = hunter_looks ? kHunterSees : kCyan;
        column.alpha = hunter_looks ? 0.2f : 0.45f;
        Prop& disc =
            props.add(0x40000 + k, shape::disc, {ice.x, 0.04f, ice.z}, {kRescue, 0.02f, kRescue});
        disc.color = f > 0.0f ? kGreen : kCyan;
        disc.emissive = 1.5f;
        disc.set_fill(std::min(f, 1.0f));
        Prop& gem = props.add(0x50000 + k, shape::gem, {}, {0.45f, 0.45f, 0.45f});
        gem.anchor = id;
        gem.color = kWhite;
        gem.emissive = 2.0f;
    }
    for (std::uint32_t id : hunters) {
        Prop& p = props.add(0x60000 + index.of(id), shape::marker, {}, {0.3f, 0.45f, 0.3f});
        p.anchor = id;
        const bool recharging = later(spent, id, t);
        p.color = recharging ? kDim : kRed;
        p.emissive = recharging ? 0.5f : 3.0f;
    }
    for (const auto& [id, until] : shield) {
        if (until <= t)
            continue;
        Prop& p = props.add(0x70000 + index.of(id), shape::orb, {}, {0.22f, 0.22f, 0.22f});
        p.anchor = id;
        p.color = kGreen;
        p.emissive = 2.5f;
    }
    for (std::size_t i = 0; i < drones.size(); ++i) {
        const Drone& d = drones[i];
        if (t < d.from) {
            // The moment the drone was added, so w runs from 0 to 1 over its wait.
            const std::uint64_t s0 = saturating_sub(d.from, kWarmUp);
            const float w =
                t <= s0 ? 0.0f : static_cast<float>(t - s0) / static_cast<float>(d.from - s0);
            Prop& light =
                props.add(block(0x80000, i), shape::column, {d.x, 10.0f, d.z}, {0.5f, 10.0f, 0.5f});
            light.color = kRed;
            light.alpha = 0.15f + 0.35f * w;
            Prop& disc =
                props.add(block(0x90000, i), shape::disc, {d.x, 0.04f, d.z}, {1.8f, 0.02f, 1.8f});
            disc.color = kRed;
            disc.set_fill(std::min(w, 1.0f));
            continue;
        }
        const Vec3 at = d.at(t);
        const bool lunge = lunging(d, t);
        Prop& body =
            props.add(block(0xa0000, i), shape::drone, {at.x, 5.0f, at.z}, {1.0f, 1.0f, 1.0f});
        body.color = kRed;
        body.emissive = lunge ? 3.0f : 2.0f;
        // Headings measured from +z toward +x.
        body.yaw = lunge ? std::atan2(std::cos(d.aim), std::sin(d.aim)) : std::atan2(d.vx, d.vz);
        // Light and disc use the same ids as during the wait, so they carry on as the same props
        // once the drone wakes.
        Prop& light =
            props.add(block(0x80000, i), shape::column, {at.x, 2.5f, at.z}, {0.25f, 2.5f, 0.25f});
        light.color = kRed;
        light.alpha = 0.5f;
        Prop& disc =
            props.add(block(0x90000, i), shape::disc, {at.x, 0.04f, at.z}, {1.8f, 0.02f, 1.8f});
        disc.color = kRed;
        disc.emissive = 2.0f;
        disc.fill = lunge ? 1.0f : 0.0f;
        if (!lunge)
            continue;
        // The line starts at the drone and shortens as the dash is used up, so its far end stays
        // put: 15.3 units during the wind-up, 17 * 0.5 = 8.5 with 500 ms left.
        const float len = kDash * static_cast<float>(dash_left(d, t)) / 1000.0f;
        const float u = t >= saturating_add_u64(d.lunge, kWindUp)
                            ? 1.0f
                            : (t <= d.lunge ? 0.0f : static_cast<float>(t - d.lunge) / 800.0f);
        Prop& line =
            props.beam(block(0xb0000, i), {at.x, 0.3f, at.z},
                       {at.x + std::cos(d.aim) * len, 0.3f, at.z + std::sin(d.aim) * len}, 0.35f);
        line.color = kRed;
        line.emissive = 1.0f + u;
        line.alpha = 0.2f + 0.25f * u;
    }
}

// Suggests where a pawn should go. A hunter is led to the nearest runner who is neither frozen nor
// shielded. A runner first flees, then rescues, then returns to the field; an empty guide means no
// advice.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    if (now < pawn.frozen_until || frozen.contains(pawn.id))
        return {};
    const Vec3 me = pawn.pos;
    if (hunter(pawn.id)) {
        const Pawn* target = kit::nearest_pawn(pawn, all, [&](const Pawn& p) {
            return !hunter(p.id) && !frozen.contains(p.id) && !shield.contains(p.id);
        });
        if (!target)
            return {};
        const float lead = ground_distance(target->pos, me) > 6.0f ? 0.25f : 0.0f;
        const Vec3 aim{target->pos.x + target->vel.x * lead, 0.0f,
                       target->pos.z + target->vel.z * lead};
        return Guide{around(me, aim), false};
    }

    // Uses the field one second ahead, less a margin, so goals don't end up outside as it shrinks:
    // at 55000, field(56000) = 24.32 and q = 21.82.
    const float q = field(saturating_add_u64(now, 1000)) - 2.5f;
    std::vector<Vec3> threats;
    for (const Pawn& p : all) {
        if (p.out == 0 && p.present && hunter(p.id))
            threats.push_back(p.pos);
    }
    for (const Drone& d : drones) {
        if (d.from <= saturating_add_u64(now, 500))
            threats.push_back(d.at(now));
    }
    std::vector<std::pair<Vec3, Vec3>> lines;
    for (const Drone& d : drones) {
        if (!lunging(d, now))
            continue;
        const Vec3 a = d.at(now);
        const float len = kDash * static_cast<float>(dash_left(d, now)) / 1000.0f;
        lines.push_back({a, {a.x + std::cos(d.aim) * len, 0.0f, a.z + std::sin(d.aim) * len}});
    }
    // Infinity when there are no threats, which the test for fleeing then reads as no danger.
    auto nearest_threat = [&](Vec3 p) {
        float best = std::numeric_limits<float>::infinity();
        for (const Vec3& t : threats)
            best = std::min(best, ground_distance(t, p));
        return best;
    };
    auto nearest_line = [&](Vec3 p) {
        float best = std::numeric_limits<float>::infinity();
        for (const auto& [a, b] : lines)
            best = std::min(best, to_segment(p, a, b));
        return best;
    };

    const bool flee = nearest_threat(me) < 13.0f || (!lines.empty() && nearest_line(me) < 4.8f);
    if (flee) {
        std::optional<Vec3> winner;
        float best = 0.0f;
        // Tries 12 goals, 30 degrees apart and 7 units away, and keeps the best score; the earlier
        // one wins a tie.
        for (int w = 0; w < 12; ++w) {
            const float a = static_cast<float>(w) * kTwoPi / 12.0f;
            const float ca = std::cos(a);
            const float sa = std::sin(a);
            const Vec3 c{me.x + 7.0f * ca, 0.0f, me.z + 7.0f * sa};
            // The dot product leaves out pillars behind the runner, so one standing against a
            // pillar can still move away from it.
            const bool blocked = std::any_of(kPillars.begin(), kPillars.end(), [&](Vec3 pillar) {
                return ca * (pillar.x - me.x) + sa * (pillar.z - me.z) > 0.0f &&
                       to_segment(pillar, me, c) < 2.4f;
            });
            if (blocked || std::fabs(c.x) > q + 1.0f || std::fabs(c.z) > q + 1.0f)
                continue;
            float clearance = 12.0f;
            if (!threats.empty()) {
                float least = std::numeric_limits<float>::infinity();
                // The room beyond 5 units to the closest threat, capped at 12: a threat 9 away
                // gives 4, and from 17 up distance no longer matters.
                for (const Vec3& t : threats)
                    least = std::min(least, std::max(ground_distance(c, t) - 5.0f, 0.0f));
                clearance = std::min(12.0f, least);
            }
            // Outweighs the largest possible clearance. The last term of the score favours goals
            // halfway between the centre and the limit.
            const float penalty = nearest_line(c) < 3.8f ? -20.0f : 0.0f;
            const float score =
                clearance + penalty - 0.6f * std::fabs(std::sqrt(c.x * c.x + c.z * c.z) - q / 2.0f);
            if (!winner || score > best) {
                winner = c;
                best = score;
            }
        }
        // If all directions are ruled out, the runner's own position is used, moved inside the
        // limit where needed.
        const Vec3 to = winner.value_or(me);
        return Guide{Vec3{std::clamp(to.x, -q, q), 0.0f, std::clamp(to.z, -q, q)}, false};
    }

    std::optional<Vec3> rescue;
    float best = 0.0f;
    for (const auto& [id, ice] : frozen) {
        const Vec3 spot{ice.x, 0.0f, ice.z};
        // With no threats and no lines both tests hold, so any frozen spot qualifies and the
        // nearest one wins.
        const bool safe = std::all_of(threats.begin(), threats.end(),
                                      [&](Vec3 t) { return ground_distance(t, spot) > 8.0f; }) &&
                          std::all_of(lines.begin(), lines.end(), [&](const auto& l) {
                              return to_segment(spot, l.first, l.second) > 3.8f;
                          });
        const float d = ground_distance(spot, me);
        if (safe && (!rescue || total_less(d, best))) {
            rescue = spot;
            best = d;
        }
    }
    if (rescue)
        return Guide{around(me, *rescue), false};
    if (std::fabs(me.x) > q || std::fabs(me.z) > q)
        return Guide{Vec3{std::clamp(me.x, -q, q), 0.0f, std::clamp(me.z, -q, q)}, false};
    return {};
}

// Returns the goal itself, or a waypoint beside the first pillar in table order that blocks the
// way. From (0, 9) to (16, 9) in x and z, the pillar at (8, 8) lies 1 off the line, so the result
// is (8, 11.7).
Vec3 around(Vec3 from, Vec3 to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    for (const Vec3& c : kPillars) {
        // The second test ignores a pillar that lies beyond the goal.
        if (!(to_segment(c, from, to) < 2.5f && len > ground_distance(c, from) - 2.5f))
            continue;
        const float nx = len < 0.0001f ? 0.0f : dx / len;
        const float nz = len < 0.0001f ? 0.0f : dz / len;
        // Pass on the side of the pillar that faces the straight line.
        const float side = (c.z - from.z) * nx > (c.x - from.x) * nz ? -1.0f : 1.0f;
        return {c.x - 3.7f * side * nz, 0.0f, c.z + 3.7f * side * nx};
    }
    return to;
}

}  // namespace kovali_gameplay::show::lockdown
