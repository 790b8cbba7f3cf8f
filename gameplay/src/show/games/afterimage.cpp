/*
 * Runs a round in which pawns leave wall-like trails and go out by touching a trail, crossing the
 * shrinking boundary, falling or letting their signal run down. State::tick drives it: phantoms
 * move, pawn trails grow, pawns are checked, trails of those who are out are dropped, and scores
 * are written. Pawns and phantoms share one trail map, where keys from kPhantomKey upward belong
 * to phantoms. start must fill trails, signal and limit before the first tick. hint, banner and
 * scene are const and read what the last tick left.
 */
#include "kovali/gameplay/show/afterimage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::afterimage {
namespace {

using namespace kovali_gameplay::show::palette;

// How long the entry marker shows before a phantom appears; scene divides by the same 1500 written
// out, so the two must change together.
constexpr std::uint64_t kEnterMs = 1500;
constexpr std::uint64_t kReenter = 3500;  // plus the entry wait: back 5 s after a crash
constexpr float kSpeed = 10.0f;           // phantoms, m/s
constexpr float kAloft = 1.5f;            // trails pass below this height
constexpr std::uint32_t kSlotColours[6] = {kPink, kAmber, kViolet, kGreen, 0x2f6bff, kWhite};

float ground(Spot a, Spot b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Clamping u to 0..1 makes points beyond an end measure to that end. A segment shorter than about
// a millimetre keeps u at 0, which avoids dividing by nearly zero.
float segment_distance(Spot p, Spot a, Spot b) {
    const float sx = b.x - a.x;
    const float sz = b.z - a.z;
    const float len2 = sx * sx + sz * sz;
    float u = 0.0f;
    if (len2 >= 0.000001f)
        u = std::clamp(((p.x - a.x) * sx + (p.z - a.z) * sz) / len2, 0.0f, 1.0f);
    return ground(p, {a.x + sx * u, a.z + sz * u});
}

Spot flat(Vec3 v) {
    return {v.x, v.z};
}

std::int64_t signed_ms(std::uint64_t t) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(t, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

// Extrapolates along heading a from the position stored at time t. The step is capped at 500 ms,
// or 5 m, so a late update can't carry the phantom far; a T before t gives the stored position.
Spot Phantom::at(std::uint64_t T) const {
    const float d =
        static_cast<float>(std::min<std::uint64_t>(saturating_sub(T, t), 500)) * kSpeed / 1000.0f;
    return {x + d * std::cos(a), z + d * std::sin(a)};
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.duration = 80000;
    s.limit = 24;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    return ring_spawn(index, 14.0f);
}

// Puts phantom i into its waiting state; run_phantoms switches it on once back is reached. The
// spot is fixed now so that scene can mark it during the wait.
void State::enter(std::size_t i, std::uint64_t T) {
    Phantom& ph = phantoms[i];
    const std::uint64_t back = saturating_add_u64(T, kEnterMs);
    // Uses the boundary at the moment of entry, since it may shrink during the wait. At 29 the
    // radius is held to 22; at the final 17 it is 14.5.
    const float r = std::min(boundary(back) - 2.5f, 22.0f);
    const float phi = kTwoPi * kit::unit(seed, T ^ (std::uint64_t{i} * 977));
    ph.x = r * std::cos(phi);
    ph.z = r * std::sin(phi);
    ph.a = phi + kPi + 0.5f;
    ph.back = back;
    ph.on = false;
}

void State::start(World& world) {
    const std::uint64_t n = world.pawns.size();
    duration = world.duration;
    solo = n == 1;
    // Phantoms fill the field up to four runners: one pawn gets three, three pawns get one. The
    // test guards the unsigned subtraction when there are more than four.
    const std::uint64_t m = n <= 4 ? 4 - n : 0;
    const std::uint64_t runners = n + m + 2;
    // Shares about 400 trail points among the runners, with two places spare for the phantoms tick
    // adds in a solo round. One pawn gives 400 / 6 = 66, cut to 40; 20 pawns give 400 / 22 = 18.
    limit = std::clamp<std::uint64_t>(runners > 400 ? 0 : 400 / runners, 16, 40);
    for (std::size_t j = 0; j < world.pawns.size(); ++j) {
        const std::uint32_t id = world.pawns[j].id;
        trails[id] = Trail{static_cast<std::uint8_t>(j), 0, {}, {}};
        signal[id] = 1.0f;
    }
    if (n <= 3) {
        for (std::uint64_t i = 0; i < m; ++i) {
            phantoms.push_back(Phantom{});
            enter(phantoms.size() - 1, world.t + 400 * i);
        }
    }
}

// Steps phantoms in index order and changes the trail map as it goes, so a later phantom meets the
// grown or removed trail of an earlier one in the same tick.
void State::run_phantoms(World& world, std::uint64_t phantom_life) {
    const std::uint64_t now = world.t;
    const float b = boundary(now);
    const auto bodies = world.bodies();
    const std::size_t count = phantoms.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The key comes from the index, so phantoms must not be removed or reordered while their
        // trails exist.
        const auto key = static_cast<std::uint32_t>(kPhantomKey + i);
        Phantom& ph = phantoms[i];
        if (!ph.on) {
            if (now < ph.back)
                continue;
            ph.on = true;
            ph.t = now;
            Trail fresh{static_cast<std::uint8_t>(16 + i), 0, {}, {}};
            fresh.track({ph.x, ph.z}, now, phantom_life, limit);
            trails[key] = std::move(fresh);
            world.fx(FxKind::spark, {ph.x, 1.0f, ph.z}, 2.5f, kRed);
            continue;
        }
        const Spot p0 = ph.at(saturating_sub(now, world.dt));
        const Spot p1 = ph.at(now);
        // Passing its own key as viewer leaves the newest metres of its trail out of the walls;
        // otherwise the phantom would crash into its own tail.
        const auto w = walls(trails, duration, now, key);
        const auto hit = touched(w, p0, p1);
        if (std::fabs(p1.x) > b || hit || std::fabs(p1.z) > b) {
            if (hit && *hit < kPhantomKey)
                ++cuts[*hit];
            world.fx(FxKind::blast, {p1.x, 1.0f, p1.z}, 2.5f, kRed);
            trails.erase(key);
            enter(i, saturating_add_u64(now, kReenter));
            continue;
        }
        std::optional<Spot> chase;
        const Pawn* nearest = nullptr;
        float nearest_d = 0.0f;
        for (const Pawn& pawn : world.pawns) {
            if (pawn.out != 0 || !pawn.present)
                continue;
            const float d = ground(p1, flat(pawn.pos));
            if (!nearest || d < nearest_d) {
                nearest = &pawn;
                nearest_d = d;
            }
        }
        // Beyond 6 m the phantom aims at where the pawn will be in 1.2 s. Closer in, steer gets no
        // chase direction and goes by open space and turning cost.
        if (nearest && nearest_d > 6.0f) {
            const float vx = nearest->pos.x + 1.2f * nearest->vel.x - p1.x;
            const float vz = nearest->pos.z + 1.2f * nearest->vel.z - p1.z;
            const float len = std::sqrt(vx * vx + vz * vz);
            chase = len < 0.0001f ? Spot{} : Spot{vx / len, vz / len};
        }
        std::vector<Wall> obstacles = w;
        for (const auto& [id, pos] : bodies) {
            const Pawn* pawn = world.pawn(id);
            const Vec3 v = pawn ? pawn->vel : Vec3{};
            obstacles.push_back({flat(pos), id, {pos.x + 0.4f * v.x, pos.z + 0.4f * v.z}});
        }
        const float theta = steer(obstacles, p1, ph.a, chase, now).first;
        // Position, heading and time are re-based together, because Phantom::at measures from all
        // of them on the next tick.
        ph.a = std::round(100.0f * theta) / 100.0f;
        ph.x = p1.x;
        ph.z = p1.z;
        ph.t = now;
        if (const auto it = trails.find(key); it != trails.end())
            it->second.track(p1, now, phantom_life, limit);
    }
}

// Tests boundary, trail and signal in that order and returns at the first that puts the pawn out,
// so one call gives one cause.
void State::check(World& world, std::uint32_t id, Vec3 p) {
    const std::uint64_t now = world.t;
    const Spot here = flat(p);
    // prev must be copied before last[id] is overwritten, as seen points at that same entry. A
    // pawn met for the first time gets prev equal to here, so there is no path to sweep.
    const auto seen = last.find(id);
    const Spot prev = seen == last.end() ? here : seen->second;
    last[id] = here;
    const float b = boundary(now);
    if (std::fabs(p.x) > b || std::fabs(p.z) > b) {
        world.eliminate(id, "BOUNDARY");
        return;
    }
    const auto w = walls(trails, duration, now, id);
    // The path across the deck is swept, but height is taken at the end of the step: at 1.5 or
    // above the pawn clears the wall.
    if (const auto owner = touched(w, prev, here); owner && p.y < kAloft) {
        if (*owner != id && *owner < kPhantomKey)
            ++cuts[*owner];
        world.fx(FxKind::zap, {p.x, 1.0f, p.z}, 2.0f, kWhite);
        world.eliminate(id, "TRAIL");
        return;
    }
    const Pawn* pawn = world.pawn(id);
    const bool slow =
        !pawn || std::sqrt(pawn->vel.x * pawn->vel.x + pawn->vel.z * pawn->vel.z) < 3.0f;
    float rate = 0.0f;
    // The signal holds still for the first 4 s. After that, height above 1 m costs 0.25 a second,
    // moving slower than 3 m/s on the deck costs 0.4, and running gains 0.25 up to the cap of 1.
    // Standing still empties a full signal in 2.5 s.
    if (now >= 4000)
        rate = p.y > 1.0f ? -0.25f : slow ? -0.4f : 0.25f;
    const auto level = signal.find(id);
    float s = level == signal.end() ? 1.0f : level->second;
    s = std::min(s + rate * static_cast<float>(world.dt) / 1000.0f, 1.0f);
    signal[id] = s;
    if (s <= 0.0f) {
        world.eliminate(id, "SIGNAL_LOST");
        return;
    }
    // Rounds up, so a pawn still in play never shows 0%: a signal of 0.004 reads as 1%.
    const auto pct = static_cast<std::uint32_t>(saturate_u64(std::ceil(100.0f * s)));
    if (s < 0.5f)
        weak.push_back(id);
    world.progress(id, pct, 100);
    if (slow && s < 0.5f && p.y <= 1.0f)
        world.hint(id, fmt::format("MOVE \xc2\xb7 signal {}%", pct));
    else if (s < 0.5f)
        world.hint(id,
                   fmt::format("SIGNAL LOW {}% \xc2\xb7 stay on the deck and keep running", pct));
    else
        world.hint(id, fmt::format("Signal {}% \xc2\xb7 jumps and standing drain it", pct));
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    const float l = lifetime(now, world.duration);
    const std::uint64_t life = saturate_u64(l);
    const std::uint64_t phantom_life = saturate_u64(0.75f * l);

    // A solo round gains a phantom on the tick that crosses 30 s, and again on the one that
    // crosses 55 s. Comparing with the previous time keeps a mark from firing again on later
    // ticks.
    if (solo && now >= 30000) {
        const std::uint64_t prev = saturating_sub(now, world.dt);
        if (prev < 30000 || (now >= 55000 && prev < 55000)) {
            phantoms.push_back(Phantom{});
            enter(phantoms.size() - 1, now);
        }
    }
    run_phantoms(world, phantom_life);

    const auto bodies = world.bodies();
    // Trails grow in a pass of their own before the checks, so the walls don't depend on the order
    // of bodies.
    for (const auto& [id, pos] : bodies) {
        if (const auto it = trails.find(id); it != trails.end())
            it->second.track(flat(pos), now, life, limit);
    }
    weak.clear();
    for (const auto& [id, pos] : bodies)
        check(world, id, pos);

    // Runs after the checks, so a pawn put out in this tick still leaves its wall for those
    // checked after it. Phantom trails stay here; run_phantoms erases them on a crash.
    std::erase_if(trails, [&](const auto& entry) {
        if (entry.first >= kPhantomKey)
            return false;
        const Pawn* pawn = world.pawn(entry.first);
        return !pawn || pawn->out != 0;
    });

    // The base climbs from 60 to 400 over the round, each cut adds 25, and the sum stops at 470.
    // Halfway with three cuts it is 230 + 75 = 305. Testing now >= duration first also keeps a
    // zero duration out of the division.
    std::int64_t base = 60;
    if (now >= world.duration) {
        base = 400;
    } else if (now > 0) {
        base = 60 + saturate_i64(std::floor(static_cast<float>(now) /
                                            static_cast<float>(world.duration) * 340.0f));
    }
    for (std::uint32_t id : world.live()) {
        const auto it = cuts.find(id);
        const std::uint64_t c = it == cuts.end() ? 0 : std::min<std::uint64_t>(it->second, 100);
        world.set_score(id, std::min<std::int64_t>(base + 25 * static_cast<std::int64_t>(c), 470));
    }
    kit::last_standing(world);
}

void State::fell(World& world, std::uint32_t id) {
    world.eliminate(id, "FELL");
}

void State::timeout(World& world) {
    kit::survivors_win(world);
}

Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    const Vec3 q = pawn.pos;
    const Vec3 v = pawn.vel;
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // Below 1 m/s the velocity gives no useful heading, so one is made from the pawn's bearing
    // around the centre. id % 5 shifts it by up to 1 rad, which sends pawns different ways.
    const float h = speed > 1.0f
                        ? std::atan2(v.z, v.x)
                        : std::atan2(q.z, q.x) + 0.9f + 0.25f * static_cast<float>(pawn.id % 5);
    std::vector<Wall> obstacles = walls(trails, duration, now, pawn.id);
    for (const Pawn& other : all) {
        if (other.id == pawn.id || other.out != 0 || !other.present)
            continue;
        obstacles.push_back({flat(other.pos),
                             other.id,
                             {other.pos.x + 0.6f * other.vel.x, other.pos.z + 0.6f * other.vel.z}});
    }
    for (std::size_t i = 0; i < phantoms.size(); ++i) {
        const Phantom& ph = phantoms[i];
        if (!ph.on)
            continue;
        const Spot at = ph.at(now);
        obstacles.push_back({at,
                             static_cast<std::uint32_t>(kPhantomKey + i),
                             {at.x + 6.0f * std::cos(ph.a), at.z + 6.0f * std::sin(ph.a)}});
    }

    if (q.y > 0.8f) {
        // Time left in the air from height and vertical speed under gravity, held to 2.2 s. At 1 m
        // with no vertical speed it is sqrt(19.62) / 9.81, about 0.45 s.
        const float air = std::clamp(
            (std::sqrt(std::max(19.62f * q.y + v.y * v.y, 0.0f)) + v.y) / 9.81f, 0.0f, 2.2f);
        const Spot landing{q.x + v.x * air, q.z + v.z * air};
        const float edge = boundary(saturating_add_u64(now, 2000)) - 1.5f;
        float best = std::numeric_limits<float>::lowest();
        Spot goal = flat(q);
        // Tries 12 spots on an inner ring, 12 on an outer one, then the present position.
        // Clearance counts up to 6 m; distance from the expected landing mostly settles near ties.
        for (int n = 0; n <= 24; ++n) {
            const float phi = static_cast<float>(n) * kTwoPi / 12.0f;
            const float radius = n < 12 ? 6.0f * air : n < 24 ? 11.4f * air : 0.0f;
            const Spot c{std::clamp(q.x + radius * std::cos(phi), -edge, edge),
                         std::clamp(q.z + radius * std::sin(phi), -edge, edge)};
            float clearance = 6.0f;
            for (const Wall& w : obstacles) {
                const float d = segment_distance(c, w.a, w.b);
                if (d < clearance)
                    clearance = d;
            }
            const float score = clearance - 0.02f * ground(c, landing);
            if (score > best) {
                best = score;
                goal = c;
            }
        }
        return {Vec3{goal.x, 0.0f, goal.z}, false};
    }
    const auto [theta, clear] = steer(obstacles, flat(q), h, std::nullopt, now);
    const auto level = signal.find(pawn.id);
    const bool strong = level == signal.end() || level->second > 0.6f;
    // The second value is true when less than 2.5 m is clear ahead and the signal is above 0.6 or
    // not recorded, since time above 1 m drains it.
    return {Vec3{q.x + 8.0f * std::cos(theta), 0.0f, q.z + 8.0f * std::sin(theta)},
            clear < 2.5f && strong};
}

std::string State::banner(std::uint64_t t) const {
    const auto running = static_cast<std::size_t>(std::count_if(
        trails.begin(), trails.end(), [](const auto& e) { return e.first < kPhantomKey; }));
    const std::uint64_t seconds = saturate_u64(lifetime(t, duration)) / 1000;
    if (t >= 20000 && t < 70000)
        return fmt::format("Boundary closing \xc2\xb7 {} running \xc2\xb7 walls last {} s", running,
                           seconds);
    return fmt::format("Touch no wall \xc2\xb7 {} running \xc2\xb7 walls last {} s", running,
                       seconds);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const {
    const float w = boundary(t);
    const Vec3 sides[4][2] = {{{0.0f, 0.75f, -w}, {w, 0.75f, 0.06f}},
                              {{0.0f, 0.75f, w}, {w, 0.75f, 0.06f}},
                              {{-w, 0.75f, 0.0f}, {0.06f, 0.75f, w}},
                              {{w, 0.75f, 0.0f}, {0.06f, 0.75f, w}}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        Prop& p = props.add(65536 + i, shape::bar, sides[i][0], sides[i][1]);
        p.color = kRed;
        p.emissive = 1.5f;
        p.alpha = 0.5f;
    }

    const float l = lifetime(t, duration);
    const std::int64_t to = signed_ms(t);
    for (const auto& [key, trail] : trails) {
        const bool phantom_key = key >= kPhantomKey;
        const std::uint64_t life = saturate_u64(phantom_key ? 0.75f * l : l);
        const std::int64_t from = signed_ms(saturating_sub(t, life));
        const std::uint32_t colour = phantom_key                ? kRed
                                     : viewer && *viewer == key ? kCyan
                                                                : kSlotColours[trail.slot % 6];
        const Phantom* runner = nullptr;
        if (phantom_key && key - kPhantomKey < phantoms.size() && phantoms[key - kPhantomKey].on)
            runner = &phantoms[key - kPhantomKey];
        const auto& list = trail.p.list;
        if (list.size() < 2)
            continue;
        for (std::size_t k = 0; k + 1 < list.size(); ++k) {
            const auto part = trail.parts(from, to, k);
            if (!part)
                continue;
            const Spot a = part->a;
            // Stretches the newest segment of a live phantom to its position at t, so the wall
            // reaches the drone between ticks.
            const Spot e = runner && k + 2 == list.size() ? runner->at(t) : part->b;
            const float length = ground(a, e);
            if (length < 0.05f)
                continue;
            // base counts points dropped from the front, so a segment keeps its id while its index
            // shifts: base 3 with k 2 becomes base 4 with k 1, and both give 5.
            const std::uint32_t id = 655360 + std::uint32_t{trail.slot} * 65536 +
                                     (trail.base + static_cast<std::uint32_t>(k)) % 65536;
            Prop& p = props.add(id, shape::bar, {(a.x + e.x) / 2.0f, 0.75f, (a.z + e.z) / 2.0f},
                                {0.07f, 0.75f, length / 2.0f});
            p.yaw = std::atan2(e.x - a.x, e.z - a.z);
            p.color = colour;
            p.emissive = to - list[k + 1].ms() < 800 ? 3.0f : 2.0f;
            p.alpha = list[k].ms() < from + 1200 ? 0.3f : 0.8f;
        }
    }

    for (std::size_t i = 0; i < phantoms.size(); ++i) {
        const Phantom& ph = phantoms[i];
        const auto n = static_cast<std::uint32_t>(i);
        if (ph.on) {
            const Spot at = ph.at(t);
            Prop& p = props.add(131072 + n, shape::drone, {at.x, 1.1f, at.z}, {0.7f, 0.7f, 0.7f});
            // Yaw is measured from the z axis while a is measured from x, hence the swapped sine
            // and cosine.
            p.yaw = std::atan2(std::cos(ph.a), std::sin(ph.a));
            p.color = kRed;
            p.emissive = 2.5f;
            continue;
        }
        // The entry marker shows in the last 1500 ms before back, so nothing is drawn for the
        // first 3.5 s after a crash. Halfway through, k is 0.5 and the column's alpha 0.4.
        if (!(saturating_add_u64(t, kEnterMs) >= ph.back && t < ph.back))
            continue;
        const std::uint64_t opens = saturating_sub(ph.back, kEnterMs);
        const float k = t > opens ? static_cast<float>(t - opens) / 1500.0f : 0.0f;
        Prop& column = props.add(196608 + n, shape::column, {ph.x, 7.0f, ph.z}, {0.6f, 7.0f, 0.6f});
        column.color = kRed;
        column.alpha = 0.2f + 0.4f * k;
        Prop& disc = props.add(262144 + n, shape::disc, {ph.x, 0.04f, ph.z}, {2.0f, 0.02f, 2.0f});
        disc.color = kRed;
        disc.set_fill(std::min(k, 1.0f));
    }

    if ((t / 200) % 2 != 0)
        return;
    // weak is refilled by tick. The trail supplies the slot for the prop id, so a pawn without one
    // is skipped.
    for (std::uint32_t id : weak) {
        const auto it = trails.find(id);
        if (it == trails.end())
            continue;
        Prop& p = props.add(327680 + it->second.slot, shape::orb, {}, {0.22f, 0.22f, 0.22f});
        p.anchor = id;
        p.color = kRed;
        p.emissive = 3.0f;
    }
}

}  // namespace kovali_gameplay::show::afterimage
