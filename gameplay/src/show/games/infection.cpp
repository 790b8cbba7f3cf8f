/*
 * Runs a round of tag in which carriers and pursuing drones infect clean players while a
 * containment ring shrinks around them. State::start picks the first carriers, then each
 * State::tick sorts bodies into runners and carriers, adjusts and drives the drones, applies
 * touches and ring exposure, scores, and ends the round once nobody is clean. The shared record is
 * the infected map, from player id to the time at which that carrier becomes contagious; later
 * stages of a tick recheck it because the runner list is a snapshot from the tick's start. Scene,
 * hint and banner only read this state, and detour supplies wall avoidance to both drones and
 * player guidance.
 */
#include "kovali/gameplay/show/infection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::infection {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint64_t kRelease = 3000;  // initial carriers' release; no drones before it
// Serves as both the freeze given to a new carrier and the delay before its touch infects, so a
// carrier becomes contagious as its freeze time runs out.
constexpr std::uint64_t kHarmless = 3000;
constexpr std::uint64_t kTouchPause = 1200;
constexpr std::uint64_t kArming = 1500;  // also a drone's rest after a catch
// Exposure outside the ring is a running total in milliseconds, not one unbroken stay; see how
// tick drains it.
constexpr std::uint64_t kAllowance = 1500;
constexpr float kFar = std::numeric_limits<float>::max();
constexpr Vec3 kCentreTop{0.0f, 3.3f, 0.0f};

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

bool contains(const std::map<std::uint32_t, std::uint64_t>& infected, std::uint32_t id) {
    return infected.contains(id);
}

// The nearest point of the list to p on the ground, with its index; the earlier on a tie.
std::optional<std::size_t> nearest_of(std::span<const std::pair<std::uint32_t, Vec3>> list,
                                      Vec3 p) {
    // Stays empty for an empty list, so callers must test the result before indexing with it.
    std::optional<std::size_t> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const float d = ground_distance(list[i].second, p);
        if (!best || total_less(d, best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

float nearest_distance(std::span<const Vec3> points, Vec3 p) {
    // An empty list yields infinity, which hint relies on to take its no-threat branch before any
    // candidate is scored.
    float best = std::numeric_limits<float>::infinity();
    for (const Vec3& q : points)
        best = std::min(best, ground_distance(q, p));
    return best;
}

// Every point moved toward q by up to 2 m on the ground.
std::vector<Vec3> closer(std::span<const Vec3> points, Vec3 q) {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (const Vec3& p : points) {
        const float d = ground_distance(p, q);
        // A point already on q has no direction to move in, and dividing by its distance would be
        // a division by zero.
        if (d < 0.0001f) {
            out.push_back(p);
            continue;
        }
        // The fraction of the way to travel: a point 8 m off moves 2/8 = 0.25 of the gap, while
        // one 1 m off gets 1 and lands on q without overshooting.
        const float s = std::min(d, 2.0f) / d;
        out.push_back({p.x + (q.x - p.x) * s, p.y, p.z + (q.z - p.z) * s});
    }
    return out;
}

// The corners of a wall grown by `m`, in the order (-, -), (+, -), (+, +), (-, +), at height y.
std::array<Vec3, 4> corners(const Box& w, float m, float y) {
    const float x0 = w.cx - w.hx - m;
    const float x1 = w.cx + w.hx + m;
    const float z0 = w.cz - w.hz - m;
    const float z1 = w.cz + w.hz + m;
    return {Vec3{x0, y, z0}, Vec3{x1, y, z0}, Vec3{x1, y, z1}, Vec3{x0, y, z1}};
}

// Drones make up for missing carriers. With none there are 2 after release, 3 from 20 s and 4 from
// 45 s; a single carrier gets 1 drone, then 2 from 20 s; two or more carriers get 1. Without
// runners the quota is 0, which clears the field.
std::uint64_t drone_quota(std::uint64_t now, bool runners, std::size_t carriers) {
    if (now < kRelease || !runners)
        return 0;
    if (carriers == 1)
        return now < 20000 ? 1 : 2;
    if (carriers >= 2)
        return 1;
    return 2 + (now >= 20000 ? 1 : 0) + (now >= 45000 ? 1 : 0);
}

}  // namespace

// Clips the segment against the grown box one axis at a time, ignoring height. Enter and exit are
// fractions along a to b, and the segment hits if some fraction lies inside both strips. From x =
// -5 to 5 against a strip from -1 to 1, the x part gives 0.4 to 0.6. Touching the edge counts as
// crossing.
bool crosses(Vec3 a, Vec3 b, const Box& box, float margin) {
    const float x0 = box.cx - box.hx - margin;
    const float x1 = box.cx + box.hx + margin;
    const float z0 = box.cz - box.hz - margin;
    const float z1 = box.cz + box.hz + margin;
    float enter = 0.0f;
    float exit = 1.0f;
    const float dx = b.x - a.x;
    // A segment with almost no x travel would divide by nearly zero. It stays in or out of the
    // strip for its whole length, so testing one end decides the axis.
    if (std::fabs(dx) < 0.00001f) {
        if (!(x0 <= a.x && a.x <= x1))
            return false;
    } else {
        const float t1 = (x0 - a.x) / dx;
        const float t2 = (x1 - a.x) / dx;
        enter = std::max(std::min(t1, t2), 0.0f);
        exit = std::min(std::max(t1, t2), 1.0f);
        if (enter > exit)
            return false;
    }
    const float dz = b.z - a.z;
    if (std::fabs(dz) < 0.00001f)
        return z0 <= a.z && a.z <= z1;
    const float s1 = (z0 - a.z) / dz;
    const float s2 = (z1 - a.z) / dz;
    // Narrows the x interval rather than starting a new one: being inside each strip at different
    // moments is not a crossing.
    enter = std::max(enter, std::min(s1, s2));
    exit = std::min(exit, std::max(s1, s2));
    return enter <= exit;
}

// Platforms count as obstacles here, whereas detour and blocked look at walls alone. Hint uses
// this stricter test for escape steps.
bool walkable(Vec3 a, Vec3 b) {
    for (const Box& w : kWalls) {
        if (crosses(a, b, w, 0.6f))
            return false;
    }
    for (const Box& p : kPlatforms) {
        if (crosses(a, b, p, 0.6f))
            return false;
    }
    return true;
}

// The comparison is strict, so a point exactly 0.7 m from a wall face is free. Drive_drones calls
// this once per axis to decide which part of a move to drop.
bool blocked(float x, float z) {
    for (const Box& w : kWalls) {
        if (std::fabs(x - w.cx) < w.hx + 0.7f && std::fabs(z - w.cz) < w.hz + 0.7f)
            return true;
    }
    return false;
}

// Returns the next point to head for, not a whole path, so callers ask again as they move. Only
// one wall is considered per call: of those the straight line crosses, the one whose centre is
// nearest to the start.
Vec3 detour(Vec3 from, Vec3 to) {
    const Box* wall = nullptr;
    float wall_d = 0.0f;
    for (const Box& w : kWalls) {
        if (!crosses(from, to, w, 0.7f))
            continue;
        const float d = ground_distance(from, {w.cx, 0.0f, w.cz});
        if (!wall || total_less(d, wall_d)) {
            wall = &w;
            wall_d = d;
        }
    }
    if (!wall)
        return to;
    // Corners stand 1.6 m out while the tests below use a 0.5 m margin, so walking along a side
    // between neighbouring corners does not count as crossing the wall.
    const std::array<Vec3, 4> c = corners(*wall, 1.6f, to.y);
    Vec3 result = to;
    float best = kFar;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Cost kept when neither a direct line nor one further corner reaches the goal, for
        // example when the goal lies within the wall's margin. It is large enough to lose to
        // ordinary routes yet still leaves a candidate.
        float rest = 200.0f;
        Vec3 next = to;
        if (!crosses(c[i], to, *wall, 0.5f)) {
            rest = ground_distance(c[i], to);
        } else {
            std::optional<float> via;
            for (std::size_t j = 0; j < c.size(); ++j) {
                // Skips the corner itself and any second corner whose legs would cut through the
                // wall.
                if (!(ground_distance(c[j], c[i]) > 0.1f) || crosses(c[i], c[j], *wall, 0.5f) ||
                    crosses(c[j], to, *wall, 0.5f))
                    continue;
                const float sum = ground_distance(c[i], c[j]) + ground_distance(c[j], to);
                if (!via || total_less(sum, *via)) {
                    via = sum;
                    next = c[j];
                }
            }
            if (via)
                rest = *via;
        }
        const float d = ground_distance(from, c[i]);
        float cost = rest;
        Vec3 candidate = next;
        // Within 1 m a corner counts as reached, so the answer becomes the leg after it; otherwise
        // a mover would keep aiming at the corner it stands on. Farther away the walk to the
        // corner is added, plus 60 if that walk crosses the wall: 5 m there and 7 m onward cost
        // 12, or 72 when obstructed.
        if (d >= 1.0f) {
            cost = rest + d + (crosses(from, c[i], *wall, 0.5f) ? 60.0f : 0.0f);
            candidate = c[i];
        }
        if (total_less(cost, best)) {
            result = candidate;
            best = cost;
        }
    }
    return result;
}

// Radius of the ring at time t in milliseconds: 41 until 35 s, then a linear shrink to 16 at 76 s.
// At 55.5 s m is 0.5 and the radius 28.5. Tick enforces this value and scene draws it, so the two
// must keep using the same function.
float containment(std::uint64_t t) {
    float m = 0.0f;
    if (t >= 76000)
        m = 1.0f;
    else if (t > 35000)
        m = static_cast<float>(t - 35000) / 41000.0f;
    return 41.0f - 25.0f * m;
}

// Drawing, launch spacing and hint all read a drone's position through here, which relies on
// drive_drones refreshing `at` along with the position. The vertical velocity passed is zero;
// height comes from y alone.
Vec3 Drone::place(std::uint64_t now) const {
    return kit::drone_ahead({pos[0], y, pos[1]}, {vel[0], 0.0f, vel[1]}, at, now, 250);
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
    return ring_spawn(index, 11.0f);
}

void State::start(World& world) {
    std::vector<std::uint32_t> ids;
    for (const Pawn& p : world.pawns)
        ids.push_back(p.id);
    const std::uint64_t n = ids.size();
    // A lone player gets no carrier and faces drones only; 2 to 7 players get one carrier, 8 or
    // more get two.
    const std::uint64_t k = n <= 1 ? 0 : (n <= 7 ? 1 : 2);
    const std::uint64_t first = kit::pick(seed, 1, n);
    for (std::uint64_t i = 0; i < k; ++i) {
        // Places the second carrier half the list from the first. With 9 players and first = 7 the
        // indexes are 7 and (7 + 4) % 9 = 2. Two carriers need at least 8 players, so the indexes
        // cannot coincide.
        const std::uint32_t id = ids[(first + n * i / 2) % n];
        // Initial carriers are left out of `order`, so the end bonus goes only to players infected
        // during play.
        infected[id] = kRelease;
        const Pawn* p = world.pawn(id);
        if (p && p->out == 0) {
            // Centres the carriers on the platform: a single one stands at x = 0, two stand at
            // -1.5 and 1.5.
            const float x = 3.0f * static_cast<float>(i) - 1.5f * static_cast<float>(k - 1);
            world.respawn(id, {x, 3.3f, 0.0f});
            world.freeze(id, kHarmless);
        }
    }
    clean = static_cast<std::uint32_t>(n - k);
}

// Callers must first check that the player is not infected yet. A second call would push back the
// contagious time and add a duplicate to `order`, from which the end bonus is paid.
void State::infect(World& world, std::uint32_t id, std::string_view sentence) {
    const Vec3 p = world.pos(id);
    infected[id] = saturating_add_u64(world.t, kHarmless);
    order.push_back(id);
    world.freeze(id, kHarmless);
    world.fx(FxKind::zap, {p.x, p.y + 1.0f, p.z}, 2.4f, kPink);
    world.hint(id, fmt::format("{} · you are infected", sentence));
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    const Bodies bodies = world.bodies();
    Bodies runners;
    std::vector<Vec3> runner_vel;
    std::size_t carriers = 0;
    for (const auto& b : bodies) {
        if (contains(infected, b.first)) {
            ++carriers;
            continue;
        }
        // Runners and runner_vel are filled in step, because drive_drones uses one index for both.
        runners.push_back(b);
        const Pawn* p = world.pawn(b.first);
        runner_vel.push_back(p ? p->vel : Vec3{});
    }

    // Uses the carrier count from before this tick's infections, so new carriers affect the quota
    // from the next tick.
    const std::uint64_t quota = drone_quota(now, !runners.empty(), carriers);
    // Removes the newest drones first, which keeps the remaining ones in their slots; the slot
    // number sets how far a drone leads its target.
    while (drones.size() > quota) {
        world.fx(FxKind::spark, drones.back().place(now), 2.0f, kPink);
        drones.pop_back();
    }
    while (drones.size() < quota) {
        // Count rises with each launch and is never lowered here, so every launch draws from its
        // own stream number even after drones are removed.
        const float a0 = kTwoPi * kit::unit(seed, 300 + static_cast<std::uint64_t>(count));
        auto score = [&](Vec3 p) {
            const auto near = nearest_of(runners, p);
            float s = near ? ground_distance(runners[*near].second, p) : kFar;
            for (const Drone& d : drones) {
                // Each drone within 8 m costs a candidate 30 m of score, which spreads launches
                // out. Otherwise the point farthest from its nearest runner wins.
                if (ground_distance(d.place(now), p) < 8.0f)
                    s -= 30.0f;
            }
            return s;
        };
        Vec3 best{};
        float best_score = 0.0f;
        // Tries eight points 45 degrees apart on a circle of radius 27, starting at the seeded
        // angle.
        for (int j = 0; j < 8; ++j) {
            const float a = a0 + static_cast<float>(j) * (kPi / 4.0f);
            const Vec3 p{27.0f * std::cos(a), 0.0f, 27.0f * std::sin(a)};
            const float s = score(p);
            // The later candidate wins a tie.
            if (j == 0 || !total_less(s, best_score)) {
                best = p;
                best_score = s;
            }
        }
        ++count;
        drones.push_back(Drone{
            count, {best.x, best.z}, {0.0f, 0.0f}, 4.2f, now, saturating_add_u64(now, kArming), 0});
    }

    for (std::uint32_t id : drive_drones(world, runners, runner_vel)) {
        // Two drones can report the same runner in one tick when there are fewer runners than
        // drones, so the second report has to be dropped.
        if (!contains(infected, id))
            infect(world, id, "Caught by a carrier drone");
    }

    for (const auto& [c, at] : bodies) {
        const auto it = infected.find(c);
        // Also holds back players infected moments ago in this same tick: their time is now +
        // 3000, so infection cannot chain through a crowd at once.
        if (it == infected.end() || now < it->second)
            continue;
        if (const auto r = ready.find(c); r != ready.end() && now < r->second)
            continue;
        const std::pair<std::uint32_t, Vec3>* touched = nullptr;
        float touched_d = 0.0f;
        for (const auto& r : runners) {
            // The runner list predates this tick's drone catches and earlier touches, so its
            // entries may have been infected since.
            if (contains(infected, r.first))
                continue;
            const float d = ground_distance(r.second, at);
            // Written as negated comparisons so that a NaN distance fails the reach test instead
            // of passing it.
            if (!(d <= 1.5f) || !(std::fabs(r.second.y - at.y) <= 2.2f))
                continue;
            if (!touched || total_less(d, touched_d)) {
                touched = &r;
                touched_d = d;
            }
        }
        if (!touched)
            continue;
        // One touch infects one runner, the nearest in reach, and the pause then keeps this
        // carrier from catching another for 1.2 s.
        infect(world, touched->first, "Touched");
        ready[c] = saturating_add_u64(now, kTouchPause);
        ++catches[c];
        world.fx(FxKind::spark, {at.x, at.y + 1.5f, at.z}, 1.6f, kWhite);
    }

    const float ring = containment(now);
    for (const auto& [id, at] : runners) {
        if (contains(infected, id))
            continue;
        std::uint64_t& out = outside_ms[id];
        if (length(at.x, at.z) > ring) {
            out = saturating_add_u64(out, dt);
            if (out >= kAllowance)
                infect(world, id, "Outside containment");
        } else {
            // Exposure drains at half the rate it builds: 1000 ms outside takes about 2000 ms
            // inside to clear. Brief dips back into the ring therefore do not reset the allowance,
            // and the subtraction stops at zero.
            out = saturating_sub(out, dt / 2);
        }
    }

    std::uint32_t counted = 0;
    const std::uint64_t hunting = drones.size() + carriers;
    for (const auto& [id, at] : bodies) {
        const auto it = infected.find(id);
        std::uint64_t& ms = clean_ms[id];
        if (it != infected.end()) {
            if (now >= it->second)
                world.hint(id, fmt::format("INFECTED · catches {} · touch the clean", catches[id]));
        } else {
            // Only clean players accrue time; a carrier's total stays frozen at the moment of
            // infection and keeps counting toward its score.
            ms = saturating_add_u64(ms, dt);
            const Vec3 p = world.pos(id);
            const auto out = outside_ms.find(id);
            if (out != outside_ms.end() && out->second > 0 && length(p.x, p.z) > ring)
                world.hint(id, "OUTSIDE CONTAINMENT · get back inside the ring");
            else
                world.hint(id, fmt::format("CLEAN · {} s · {} hunting", ms / 1000, hunting));
            ++counted;
        }
        const auto b = bonus.find(id);
        // Pays 45 points per 10 s clean, 60 per catch, the bonus and a base of 30. For 25,000 ms
        // that is 90 + 22 = 112, so 142 without catches. Splitting whole and partial blocks keeps
        // the multiplication from overflowing, and the cap of 1000 comes before the cast to
        // signed.
        const std::int64_t earned = static_cast<std::int64_t>(std::min<std::uint64_t>(
                                        ms / 10000 * 45 + ms % 10000 * 45 / 10000, 1000)) +
                                    (b != bonus.end() ? b->second : 0) + 60 * catches[id] + 30;
        world.set_score(id, std::clamp<std::int64_t>(earned, 0, 500));
        world.progress(id,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(ms / 1000, UINT32_MAX)),
                       static_cast<std::uint32_t>(world.duration / 1000));
    }
    clean = counted;

    if (clean == 0 && now > kRelease) {
        // An empty bonus map means nothing has been paid yet, which keeps the award to a single
        // time.
        if (world.pawns.size() >= 2 && bonus.empty()) {
            const std::size_t walk =
                std::min<std::size_t>({2, world.pawns.size() - 1, order.size()});
            for (std::size_t k = 0; k < walk; ++k) {
                const std::uint32_t id = order[order.size() - 1 - k];
                const std::int64_t value = k == 0 ? 150 : 75;
                // Stored as well as added, because tick rebuilds each score from its parts and
                // would otherwise wipe the bonus on a later run.
                bonus[id] = value;
                world.add_score(id, value);
                world.hint(id, k == 0 ? "Last one clean" : "Second to last clean");
            }
        }
        for (std::uint32_t id : world.live())
            world.finish(id);
    }
}

// Advances every drone by one step and returns the runners caught. It does not infect them itself;
// tick does that, so the runner list stays valid for all drones during the loop.
std::vector<std::uint32_t> State::drive_drones(
    World& world, std::span<const std::pair<std::uint32_t, Vec3>> runners,
    std::span<const Vec3> runner_vel) {
    constexpr std::array<float, 4> kLead = {0.0f, 0.7f, 1.2f, 0.35f};
    const std::uint64_t now = world.t;
    const float dts = static_cast<float>(world.dt) / 1000.0f;
    // Rises from 7.5 to 10 over the round, reaching 8.75 at half time. The zero check keeps the
    // first instant from dividing by the duration.
    const float speed =
        7.5f +
        2.5f * (now == 0
                    ? 0.0f
                    : std::min(static_cast<float>(now) / static_cast<float>(world.duration), 1.0f));
    std::vector<std::uint32_t> chased;
    std::vector<std::uint32_t> caught;
    for (std::size_t i = 0; i < drones.size(); ++i) {
        Drone& d = drones[i];
        // Updated even for idle drones, so that place does not project from an old timestamp.
        d.at = now;
        if (now < d.live || now < d.rest || runners.empty()) {
            d.vel = {0.0f, 0.0f};
            continue;
        }
        const Vec3 here{d.pos[0], d.y, d.pos[1]};
        std::optional<std::size_t> target;
        float target_d = 0.0f;
        for (std::size_t r = 0; r < runners.size(); ++r) {
            const std::uint32_t id = runners[r].first;
            // Gives each drone its own quarry while there are enough; once all are taken, the
            // fallback below doubles up on the nearest.
            if (std::find(chased.begin(), chased.end(), id) != chased.end() ||
                std::find(caught.begin(), caught.end(), id) != caught.end())
                continue;
            const float dist = ground_distance(runners[r].second, here);
            if (!target || total_less(dist, target_d)) {
                target = r;
                target_d = dist;
            }
        }
        if (!target)
            target = nearest_of(runners, here);
        const auto& [tid, tp] = runners[*target];
        const Vec3 tv = runner_vel[*target];
        chased.push_back(tid);

        const float dist = ground_distance(here, tp);
        // Seconds of runner movement to aim ahead. The four slots differ so drones approach from
        // different lines, and the lead shrinks inside 12 m: slot 1 at 6 m uses 0.7 * 0.5 = 0.35
        // s.
        const float lead = kLead[i % 4] * std::min(dist / 12.0f, 1.0f);
        const Vec3 aim{std::clamp(tp.x + tv.x * lead, -28.0f, 28.0f), 0.0f,
                       std::clamp(tp.z + tv.z * lead, -28.0f, 28.0f)};
        const Vec3 w = detour(here, aim);
        const float wx = w.x - d.pos[0];
        const float wz = w.z - d.pos[1];
        const float wl = length(wx, wz);
        float desired_x = 0.0f;
        float desired_z = 0.0f;
        if (!(wl < 0.0001f)) {
            desired_x = wx / wl * speed;
            desired_z = wz / wl * speed;
        }
        float dvx = desired_x - d.vel[0];
        float dvz = desired_z - d.vel[1];
        const float dvl = length(dvx, dvz);
        // Limits the velocity change to 16 m/s per second, so a 50 ms step allows 0.8 m/s. Drones
        // swing wide on sharp turns instead of reversing at once.
        const float most = 16.0f * dts;
        if (dvl > most) {
            dvx = dvx / dvl * most;
            dvz = dvz / dvl * most;
        }
        d.vel[0] += dvx;
        d.vel[1] += dvz;

        // The axes move separately so a drone slides along a wall instead of stopping dead. The z
        // test uses the x just settled, so the pair is checked together.
        const float nx = d.pos[0] + d.vel[0] * dts;
        if (blocked(nx, d.pos[1]))
            d.vel[0] = 0.0f;
        else
            d.pos[0] = nx;
        const float nz = d.pos[1] + d.vel[1] * dts;
        if (blocked(d.pos[0], nz))
            d.vel[1] = 0.0f;
        else
            d.pos[1] = nz;

        // Cruises at 4.2 and dives only within 7 m of the runner, changing height by at most 7
        // m/s.
        const float goal = dist < 7.0f ? tp.y + 1.2f : 4.2f;
        d.y += std::clamp(goal - d.y, -7.0f * dts, 7.0f * dts);

        // Height matters as much as ground distance: a drone still at 4.2 above a runner at height
        // 0 is 3.2 from the catch height of 1, so it must descend first.
        if (ground_distance({d.pos[0], 0.0f, d.pos[1]}, tp) < 1.5f &&
            std::fabs(d.y - (tp.y + 1.0f)) < 1.8f) {
            caught.push_back(tid);
            d.rest = saturating_add_u64(now, kArming);
            d.vel = {0.0f, 0.0f};
        }
    }
    return caught;
}

// A carrier that falls is merely put back on the centre top; a clean player is infected as well.
void State::fell(World& world, std::uint32_t id) {
    const Pawn* p = world.pawn(id);
    if (p && p->out == 0)
        world.respawn(id, kCentreTop);
    if (!contains(infected, id))
        infect(world, id, "Left the deck");
}

// Survivors get 500 outright, the same ceiling tick clamps to. Scores are set before anyone is
// finished.
void State::timeout(World& world) {
    const std::vector<std::uint32_t> live = world.live();
    for (std::uint32_t id : live) {
        if (!contains(infected, id)) {
            world.set_score(id, 500);
            world.hint(id, "Clean to the end");
        }
    }
    for (std::uint32_t id : live)
        world.finish(id);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    // Each kind of prop has its own block of 0x10000 ids, and masking with 0xffff below keeps
    // player and drone numbers within their block.
    for (std::uint32_t k = 0; k < kWalls.size(); ++k) {
        const Box& w = kWalls[k];
        Prop& p = props.add(0x10000 + k, shape::wall, {w.cx, 3.0f, w.cz}, {w.hx, 3.0f, w.hz});
        p.solid = true;
        p.color = kDim;
    }
    for (std::uint32_t k = 0; k < kPlatforms.size(); ++k) {
        const Box& b = kPlatforms[k];
        Prop& p = props.add(0x20000 + k, shape::box, {b.cx, 1.6f, b.cz}, {b.hx, 1.6f, b.hz});
        p.solid = true;
        p.color = kCyan;
        p.emissive = 0.9f;
    }
    const float r = containment(t);
    Prop& ring = props.ring(0x30000, 0.0f, 0.0f, 0.0f, r);
    if (t < 35000) {
        ring.color = kDim;
        ring.emissive = 1.5f;
    } else if (t >= 76000) {
        ring.color = kAmber;
        ring.emissive = 1.5f;
    } else {
        ring.color = kAmber;
        ring.emissive = (t / 300) % 2 == 0 ? 3.0f : 1.8f;
    }
    for (const auto& [id, release] : infected) {
        // Carriers that are not yet contagious blink, hidden in every other 120 ms slot; after
        // release the marker is steady.
        if ((t / 120) % 2 == 0 && t < release)
            continue;
        Prop& m = props.orb(0x40000 + (id & 0xffff), {}, 0.28f);
        m.anchor = id;
        m.color = kPink;
        m.emissive = 3.5f;
    }
    for (const Drone& d : drones) {
        const std::uint32_t k = d.n & 0xffff;
        const Vec3 p = d.place(t);
        if (t >= d.live) {
            Prop& g = props.add(0x50000 + k, shape::ring, {p.x, 0.05f, p.z}, {1.5f, 0.05f, 1.5f});
            g.color = kPink;
            g.emissive = 2.0f;
            g.alpha = 0.7f;
        } else {
            // Recovers the launch time from the arming delay, so the disc fills as the drone arms:
            // with live = 6500 the fill starts at 5000 and is 0.5 at 5750.
            const std::uint64_t s0 = saturating_sub(d.live, kArming);
            const float fill =
                t <= s0 ? 0.0f : static_cast<float>(t - s0) / static_cast<float>(d.live - s0);
            Prop& disc =
                props.add(0x50000 + k, shape::disc, {p.x, 0.04f, p.z}, {2.4f, 0.02f, 2.4f});
            disc.color = kPink;
            disc.emissive = 1.5f;
            disc.set_fill(fill);
            // Centre and half-height are both half the drone's height, so the column spans from
            // the floor to the drone.
            Prop& light = props.add(0x60000 + k, shape::column, {p.x, d.y / 2.0f, p.z},
                                    {0.4f, std::fabs(d.y) / 2.0f, 0.4f});
            light.color = kPink;
            light.alpha = 0.45f;
        }
        Prop& body = props.add(0x70000 + k, shape::drone, {p.x, d.y, p.z}, {0.7f, 0.7f, 0.7f});
        body.color = kPink;
        body.emissive = t < d.rest ? 1.0f : 3.0f;
        // Below this speed the direction is mostly noise, so the yaw is left untouched.
        if (length(d.vel[0], d.vel[1]) > 0.5f)
            body.yaw = std::atan2(d.vel[0], d.vel[1]);
    }
}

// Suggests a move for one pawn. Carriers are sent after the nearest clean pawn; clean pawns flee,
// scoring 16 directions by where they and their pursuers would be after two steps.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    const Vec3 me = pawn.pos;
    if (const auto it = infected.find(pawn.id); it != infected.end()) {
        if (now < it->second)
            return {};
        const Pawn* target = kit::nearest_pawn(
            pawn, all, [this](const Pawn& p) { return !contains(infected, p.id); });
        if (!target)
            return {};
        // Jumping is suggested only from the ground, near a target standing clearly higher.
        const bool jump = target->pos.y > me.y + 1.5f && ground_distance(target->pos, me) < 7.0f
                              ? pawn.grounded
                              : false;
        return Guide{detour(me, target->pos), jump};
    }

    std::vector<Vec3> threats;
    std::vector<Vec3> others;
    for (const Pawn& p : all) {
        if (p.out != 0 || !p.present)
            continue;
        if (contains(infected, p.id))
            threats.push_back(p.pos);
        else if (p.id != pawn.id)
            others.push_back(p.pos);
    }
    // Drones that are still arming or resting count as threats too, so runners move off early.
    for (const Drone& d : drones)
        threats.push_back(d.place(now));
    // Keeps 2.5 m inside the ring and never beyond 26, so the shrink starts to matter once the
    // ring is below 28.5; at its final 16 the limit is 13.5.
    const float rs = std::min(containment(now) - 2.5f, 26.0f);
    if (!(nearest_distance(threats, me) <= 22.0f)) {
        if (length(me.x, me.z) > rs)
            return Guide{detour(me, {0.0f, me.y, 0.0f}), false};
        return {};
    }

    // Penalty for bunching up: each other clean pawn within 5 m adds its shortfall, so two at 3 m
    // cost 4, capped at 8.
    auto crowd = [&](Vec3 q) {
        float sum = 0.0f;
        for (const Vec3& o : others)
            sum += std::max(0.0f, 5.0f - ground_distance(q, o));
        return std::min(8.0f, sum);
    };
    // Rates a spot by distance to the nearest threat. With rs = 26, a spot at radius 20 gains 3.6,
    // while one at radius 28 loses 8, so leaving the limit costs far more than depth inside it
    // earns.
    auto place = [&](Vec3 q, std::span<const Vec3> list) {
        const float g = length(q.x, q.z);
        return nearest_distance(list, q) + 0.6f * std::min(std::max(rs - g, 0.0f), 10.0f) -
               4.0f * std::max(g - rs, 0.0f) - crowd(q);
    };
    const float heading = std::atan2(pawn.vel.z, pawn.vel.x);
    const float speed = length(pawn.vel.x, pawn.vel.z);
    // Rotates the fan of directions by a fraction of a step per id, so neighbouring pawns do not
    // all test identical headings.
    const float a = static_cast<float>(pawn.id % 7) / 7.0f;
    // Changes every 5 s and differs by pawn, giving a mild preferred direction that holds long
    // enough not to cause jitter.
    const float u = kit::unit(seed, now / 5000 + 131 * static_cast<std::uint64_t>(pawn.id));
    constexpr std::array<float, 5> kOffsets = {0.0f, -0.8f, 0.8f, -1.6f, 1.6f};

    std::optional<Vec3> goal;
    float best = 0.0f;
    for (int j = 0; j < 16; ++j) {
        const float k = (static_cast<float>(j) + a) * kTwoPi / 16.0f;
        const Vec3 c{me.x + 6.0f * std::cos(k), me.y, me.z + 6.0f * std::sin(k)};
        if (!walkable(me, c))
            continue;
        // Assumes each threat closes 2 m per 6 m step; the second step starts from these moved
        // positions, not the original ones.
        const std::vector<Vec3> t1 = closer(threats, c);
        // Stays at this value if no second step is walkable, which makes a dead end lose to any
        // direction with a way on.
        float look = -kFar;
        for (float o : kOffsets) {
            const Vec3 d{c.x + 6.0f * std::cos(k + o), c.y, c.z + 6.0f * std::sin(k + o)};
            if (walkable(c, d))
                look = std::max(look, place(d, closer(t1, d)));
        }
        // The worse of the two steps counts, so a good first spot cannot hide a bad follow-up. The
        // cosine terms below add small preferences for the current heading and the seeded
        // direction.
        float value = std::min(place(c, t1), look);
        if (speed > 2.0f)
            value += 1.2f * std::cos(k - heading);
        value += 0.8f * std::cos(k - kTwoPi * u);
        if (!goal || total_less(best, value)) {
            goal = c;
            best = value;
        }
    }
    if (!goal)
        return {};
    return Guide{goal, false};
}

std::string State::banner(std::uint64_t t) const {
    if (t < kRelease) {
        // Rounds up to seconds left: at t = 1500 it shows 2, and at 2999 it still shows 1 rather
        // than 0.
        const std::uint64_t c = (kRelease - t) / 1000 + 1;
        if (infected.empty())
            return fmt::format("Carrier drones launch in {} — keep moving", c);
        return fmt::format("Infection releases in {} — get clear of the marked", c);
    }
    const std::string s = fmt::format("{} clean · {} infected · {} drone{}", clean, infected.size(),
                                      drones.size(), drones.size() == 1 ? "" : "s");
    // Covers the same span in which containment is shrinking, so its bounds must change together
    // with that function's.
    if (t >= 35000 && t <= 75999)
        return "CONTAINMENT CLOSING — " + s;
    return s;
}

}  // namespace kovali_gameplay::show::infection

// Returns a message for the first drone holding a NaN or infinite number, and nothing when all are
// finite. One such value would spread through steering and distance tests on later ticks.
std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::infection::State>::check(const State& s) {
    for (const auto& d : s.drones) {
        for (float v : {d.pos[0], d.pos[1], d.vel[0], d.vel[1], d.y}) {
            if (!std::isfinite(v))
                return fmt::format("drone {} holds a number beyond the float range", d.n);
        }
    }
    return std::nullopt;
}
