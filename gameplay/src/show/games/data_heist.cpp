/*
 * Runs a round in which players fight over one core, and the first to gather 30 seconds of holding
 * it ends the round. Everything turns on core: by = 0 means it lies loose, and t0 starts the lock
 * that delays the next pickup or steal. Each tick settles possession, adds hold time, then lets
 * pulses and drones act on the carrier. Losing the core to a pulse, a drone or a fall goes through
 * relocate, which wipes hold time and chooses a new spot. held keeps the time per player and best
 * the largest of them, which also drives drone numbers and speed.
 */
#include "kovali/gameplay/show/data_heist.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::data_heist {
namespace {

using namespace kovali_gameplay::show::palette;

// Hold time in milliseconds that ends the round. drone_step, scene and the texts repeat it as
// 30000 or 30, so they must change with it.
constexpr std::uint64_t kWin = 30000;
constexpr std::uint64_t kTakeLock = 800;
constexpr std::uint64_t kStealLock = 1500;  // also the drones' rest and the frozen hints
constexpr std::uint64_t kWipe = 3000;
// Opposite corners come first, so two drones start on one diagonal. drone_step indexes this by
// drone count and needs four entries, the most it asks for.
constexpr std::array<std::array<float, 2>, 4> kHome = {
    std::array<float, 2>{25.0f, 25.0f}, {-25.0f, -25.0f}, {-25.0f, 25.0f}, {25.0f, -25.0f}};
// Seconds of carrier movement each drone aims ahead when 12 or more units away. The first heads
// straight for the carrier, the third cuts in furthest ahead.
constexpr std::array<float, 4> kLead = {0.0f, 0.7f, 1.3f, 0.35f};

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

float distance(std::array<float, 2> a, float x, float z) {
    return length(a[0] - x, a[1] - z);
}

// 12 points a second of hold on top of the opening 40, in unsigned 32-bit arithmetic.
std::int64_t hold_score(std::uint64_t h) {
    // UINT32_MAX / 360 is 11930464, so the product below cannot wrap. A hold of 10000 ms adds 120
    // and scores 160; just short of 30000 ms it is 399, and tick sets 500 for the win itself.
    const auto ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(h, UINT32_MAX / 360));
    return 40 + std::min<std::uint32_t>(ms * 360u / 30000u, 460u);
}

void score_hold(World& world, std::uint32_t id, std::uint64_t h) {
    const Pawn* p = world.pawn(id);
    if (p && p->out == 0)
        world.set_score(id, hold_score(h));
}

// The nearest of the bodies passing the test, the first in body order on a tie.
template <class Test>
std::optional<std::pair<std::uint32_t, Vec3>> nearest_body(
    std::span<const std::pair<std::uint32_t, Vec3>> bodies, float x, float z, Test test) {
    std::optional<std::pair<std::uint32_t, Vec3>> best;
    float best_d = 0.0f;
    for (const auto& b : bodies) {
        const float d = length(b.second.x - x, b.second.z - z);
        if (!test(b, d))
            continue;
        if (!best || total_less(d, best_d)) {
            best = b;
            best_d = d;
        }
    }
    return best;
}

}  // namespace

// Works from the position, velocity and time that drone_step stored last, so scene and hint can
// ask for a moment after that step.
Vec3 Drone::pos(std::uint64_t t) const {
    return kit::drone_ahead({at[0], 0.0f, at[1]}, {vel[0], 0.0f, vel[1]}, t0, t, 250);
}

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    s.next_pulse = 7000;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

Vec3 State::spawn(std::uint64_t index) const {
    // Each index sits 5/16 of a turn, or 112.5 degrees, after the one before, so neighbours start
    // far apart and 16 indexes get 16 different places. fell uses the same angle with the id.
    const float a = static_cast<float>(index) * kTwoPi * 0.0625f * 5.0f;
    return {10.0f * std::cos(a), 0.1f, 10.0f * std::sin(a)};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns) {
        // The same value as hold_score(0), so the first hold points build on it without a jump.
        if (p.out == 0)
            world.set_score(p.id, 40);
    }
}

void State::tick(World& world) {
    if (over)
        return;
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    const float frac = now == 0 ? 0.0f
                       : now >= world.duration
                           ? 1.0f
                           : static_cast<float>(now) / static_cast<float>(world.duration);
    const auto bodies = world.bodies();

    // Possession.
    if (core.by != 0) {
        const auto carrier = std::find_if(bodies.begin(), bodies.end(),
                                          [&](const auto& b) { return b.first == core.by; });
        // The carrier is no longer among the bodies, so the core drops at its position, kept
        // within 27 units of the middle on each axis. Setting t0 to now makes the take lock below
        // refuse a pickup in this same tick.
        if (carrier == bodies.end()) {
            const Vec3 p = world.pos(core.by);
            core = Core{0, {std::clamp(p.x, -27.0f, 27.0f), std::clamp(p.z, -27.0f, 27.0f)}, now};
        } else if (now >= saturating_add_u64(core.t0, kStealLock)) {
            const Vec3 c = carrier->second;
            // The lock leaves a new carrier alone for 1.5 seconds. A steal sets t0 again, so two
            // players in touch cannot swap the core on every tick.
            const auto thief = nearest_body(bodies, c.x, c.z, [&](const auto& b, float d) {
                return b.first != core.by && d < 1.6f && std::fabs(b.second.y - c.y) < 2.2f;
            });
            if (thief) {
                core = Core{thief->first, {thief->second.x, thief->second.z}, now};
                const Vec3 t = thief->second;
                world.fx(FxKind::spark, {t.x, t.y + 1.4f, t.z}, 2.2f, kAmber);
            }
        }
    }
    if (core.by == 0 && !bodies.empty()) {
        const auto taker = nearest_body(bodies, core.at[0], core.at[1], [](const auto& b, float d) {
            return d < 1.8f && b.second.y < 2.5f;
        });
        // A core dropped by a missing carrier opens after 800 ms. relocate puts t0 1200 ms ahead,
        // so there it takes 2000 ms in all.
        if (taker && now >= saturating_add_u64(core.t0, kTakeLock)) {
            core = Core{taker->first, {taker->second.x, taker->second.z}, now};
            const Vec3 t = taker->second;
            world.fx(FxKind::spark, {t.x, t.y + 1.4f, t.z}, 2.2f, kAmber);
        }
    }

    // Hold time.
    if (core.by != 0) {
        // A new holder's entry starts at zero, and a pickup or steal made earlier in this tick
        // already earns the full dt.
        std::uint64_t& h = held[core.by];
        h = saturating_add_u64(h, dt);
        best = std::max(best, h);
        if (h >= kWin) {
            const Pawn* p = world.pawn(core.by);
            if (p && p->out == 0)
                world.set_score(core.by, 500);
            // over stops later ticks at the top. Returning here also keeps pulses and drones from
            // taking the core after the win.
            over = true;
            for (std::uint32_t id : world.live())
                world.finish(id);
            return;
        }
        score_hold(world, core.by, h);
    }

    // Pulses go first. If one knocks the core loose, core.by is 0 when the drones move, so they
    // head home and the carrier does not lose 3 seconds twice in one tick.
    pulse_step(world, frac);
    drone_step(world, bodies.size());

    // Refreshes the texts when a tick crosses a multiple of 200 ms: at now = 410 with dt = 16 the
    // quotient goes from 1 to 2. The first test keeps now - dt from wrapping below zero.
    if (now < dt || now / 200 != (now - dt) / 200) {
        for (std::uint32_t id : world.live()) {
            // relocate reserves 2200 ms for the text that says why the core was lost; without this
            // skip the next refresh would overwrite it.
            if (const auto it = hint_until.find(id); it != hint_until.end() && now < it->second)
                continue;
            const auto h = held.find(id);
            const float s = static_cast<float>(h == held.end() ? 0 : h->second) / 1000.0f;
            if (core.by != 0 && core.by == id)
                world.hint(id, fmt::format("You hold the core · {:.1f} / 30 s · keep moving", s));
            else if (core.by != 0 && now >= saturating_add_u64(core.t0, kStealLock))
                world.hint(id, fmt::format("Touch the carrier to steal · your hold {:.1f} s", s));
            else if (core.by == 0)
                world.hint(id, fmt::format("Core loose · take it · your hold {:.1f} s", s));
        }
    }
}

void State::pulse_step(World& world, float frac) {
    const std::uint64_t now = world.t;
    // next_pulse moves on only when pulses are fired, so one that falls due while the core is
    // loose goes off soon after the next pickup. No pulses start in the last 2500 ms.
    if (core.by != 0 && now >= next_pulse && saturating_add_u64(now, 2500) < world.duration) {
        const float b = std::min(frac, 1.0f);
        // Over the round the pause falls from 6000 to 3400 ms and the warning from 1300 to 900 ms.
        next_pulse = saturating_add_u64(now, static_cast<std::uint64_t>(6000.0f - 2600.0f * b));
        const auto telegraph = static_cast<std::uint64_t>(1300.0f - 400.0f * b);
        const Vec3 p = world.pos(core.by);
        const Pawn* carrier = world.pawn(core.by);
        const float vx = carrier ? carrier->vel.x : 0.0f;
        const float vz = carrier ? carrier->vel.z : 0.0f;
        const float s = length(vx, vz);
        const float dx = s > 1.0f ? vx / s : 0.0f;
        const float dz = s > 1.0f ? vz / s : 0.0f;
        // Aims at where the carrier will be on impact if it keeps its course: at speed 8 with a
        // 1300 ms warning, 10.4 units ahead. Speed counts up to 12, and at 1 or below the
        // direction is zero, so the aim is the carrier's own spot.
        const float lead = std::min(s, 12.0f) * static_cast<float>(telegraph) / 1000.0f;
        std::vector<std::array<float, 2>> aims = {{p.x + lead * dx, p.z + lead * dz}};
        if (now >= 30000)
            aims.push_back({p.x, p.z});
        if (now >= 60000) {
            ++draws;
            const float side = kit::unit(seed, draws) < 0.5f ? 1.0f : -1.0f;
            // The same lead turned about 45 degrees to a drawn side, 0.7 being close to the sine
            // and cosine of 45. It covers a carrier that swerves.
            aims.push_back({p.x + lead * (0.7f * dx - 0.7f * side * dz),
                            p.z + lead * (0.7f * side * dx + 0.7f * dz)});
        }
        for (const auto& a : aims) {
            if (count < UINT32_MAX)
                ++count;
            pulses.push_back(
                Pulse{count,
                      {std::clamp(a[0], -27.0f, 27.0f), std::clamp(a[1], -27.0f, 27.0f)},
                      now,
                      saturating_add_u64(now, telegraph),
                      5.0f + 1.5f * b});
        }
    }

    const std::uint64_t before = saturating_sub(now, world.dt);
    for (const Pulse& pulse : pulses) {
        // Lands the pulse on the tick whose span from before to now takes in hit. It stays listed
        // for 300 ms after that without striking again.
        if (!(now >= pulse.hit && before < pulse.hit))
            continue;
        const float cx = pulse.at[0];
        const float cz = pulse.at[1];
        world.fx(FxKind::shock, {cx, 0.1f, cz}, 1.3f * pulse.r, kRed);
        world.fx(FxKind::zap, {cx, 1.0f, cz}, 0.8f * pulse.r, kRed);
        for (const auto& [id, at] : world.bodies()) {
            const float e = length(at.x - cx, at.z - cz);
            if (!(e < pulse.r) || !(at.y < 3.0f))
                continue;
            // At the very centre there is no direction to push in and e is too small to divide by,
            // so only the upward push remains.
            const bool centre = e < 0.0001f;
            world.push(id, {centre ? 0.0f : (at.x - cx) / e * 10.0f, 6.0f,
                            centre ? 0.0f : (at.z - cz) / e * 10.0f});
            // relocate sets core.by to 0, so a second pulse landing in the same tick cannot wipe
            // more hold time.
            if (core.by != 0 && id == core.by) {
                relocate(world, at);
                world.hint(id, "Pulse hit · core lost · 3 s of hold wiped");
            }
        }
    }
    std::erase_if(pulses, [&](const Pulse& p) { return now >= saturating_add_u64(p.hit, 300); });
}

void State::drone_step(World& world, std::size_t bodies) {
    const std::uint64_t now = world.t;
    // Fewer bodies bring more drones: one or none gives 3, two give 2, three give 1, four or more
    // give none. With up to three bodies, a best of 15 seconds adds another, so the most is 4, the
    // size of kHome.
    std::size_t wanted = bodies <= 1 ? 3 : (bodies == 2 ? 2 : (bodies == 3 ? 1 : 0));
    if (best >= 15000 && bodies <= 3)
        ++wanted;
    while (drones.size() < wanted) {
        const auto& corner = kHome[drones.size()];
        // Starts outside its home corner, at 28 where home is 25, and rests 1.5 seconds before it
        // moves.
        drones.push_back(Drone{{corner[0] * 1.12f, corner[1] * 1.12f},
                               {0.0f, 0.0f},
                               now,
                               saturating_add_u64(now, kStealLock)});
    }
    if (drones.size() > wanted)
        drones.resize(wanted);
    if (drones.empty())
        return;

    // Rises from 9.8 to 11.1 as best nears 30 seconds. It applies only to the chase; the way home
    // uses a fixed 8.
    const float speed = 9.8f + 1.3f * static_cast<float>(best) / 30000.0f;
    const bool carried = core.by != 0;
    const Vec3 c = carried ? world.pos(core.by) : Vec3{};
    const Pawn* carrier = carried ? world.pawn(core.by) : nullptr;
    const float vx = carrier ? carrier->vel.x : 0.0f;
    const float vz = carrier ? carrier->vel.z : 0.0f;
    const float dts = static_cast<float>(world.dt) / 1000.0f;
    std::optional<std::array<float, 2>> catcher;
    for (std::size_t i = 0; i < drones.size(); ++i) {
        Drone& d = drones[i];
        const Vec3 a{d.at[0], 0.0f, d.at[1]};
        Vec3 next = a;
        if (now >= d.stun) {
            Vec3 aim{kHome[i % 4][0], 0.0f, kHome[i % 4][1]};
            float step = dts * 8.0f;
            if (carried) {
                // The lead shrinks with distance: 6 units away, the second drone uses 0.5 * 0.7 =
                // 0.35 seconds of the carrier's velocity. Drones therefore spread out from afar
                // and close in on the carrier itself.
                const float k = std::min(ground_distance(a, c) / 12.0f, 1.0f) * kLead[i % 4];
                aim = {std::clamp(c.x + vx * k, -29.0f, 29.0f), 0.0f,
                       std::clamp(c.z + vz * k, -29.0f, 29.0f)};
                step = dts * speed;
            }
            next = kit::step_toward(a, aim, step);
            for (const auto& q : kPillars) {
                const float e = distance(q, next.x, next.z);
                // A step that ends within 3.6 units of a pillar's middle is moved out to that
                // distance, so a drone slides round it. The lower bound keeps e from being a
                // divisor near zero.
                if (0.01f < e && e < 3.6f)
                    next = {q[0] + (next.x - q[0]) / e * 3.6f, 0.0f,
                            q[1] + (next.z - q[1]) / e * 3.6f};
            }
            // Tested after the pillar correction, on the place where the drone ends up. If several
            // are in reach, the last in the list decides the push direction.
            if (carried && ground_distance(next, c) < 1.5f && c.y < 2.5f)
                catcher = std::array<float, 2>{next.x, next.z};
        }
        // Velocity comes from the step really taken, so a resting drone gets zero. The lower limit
        // on span covers a dt of 0.
        const float span = std::max(dts, 0.001f);
        d.vel = {(next.x - a.x) / span, (next.z - a.z) / span};
        d.at = {next.x, next.z};
        d.t0 = now;
    }

    // A new carrier has the same 1.5 seconds of protection from drones as from thieves.
    if (!catcher || now < saturating_add_u64(core.t0, kStealLock))
        return;
    const std::uint32_t id = core.by;
    const float e = length(c.x - (*catcher)[0], c.z - (*catcher)[1]);
    const bool centre = e < 0.0001f;
    world.push(id, {centre ? 0.0f : (c.x - (*catcher)[0]) / e * 9.0f, 5.0f,
                    centre ? 0.0f : (c.z - (*catcher)[1]) / e * 9.0f});
    world.fx(FxKind::zap, {c.x, c.y + 1.0f, c.z}, 2.0f, kRed);
    world.hint(id, "Caught by a hunter · core lost · 3 s of hold wiped");
    relocate(world, c);
    // All drones rest, not just the catcher, which gives the players 1.5 seconds without a chase.
    for (Drone& d : drones)
        d.stun = saturating_add_u64(now, kStealLock);
}

void State::relocate(World& world, Vec3 o) {
    const std::uint64_t now = world.t;
    if (core.by != 0) {
        hint_until[core.by] = saturating_add_u64(now, 2200);
        std::uint64_t& h = held[core.by];
        // Saturates at zero, so 2000 ms becomes 0. From 10000 ms, 7000 ms remain and the score
        // falls from 160 to 124.
        h = saturating_sub(h, kWipe);
        score_hold(world, core.by, h);
        // best may have been this player's time from before the wipe, so it is rebuilt from held
        // and can go down.
        best = 0;
        for (const auto& [id, ms] : held)
            best = std::max(best, ms);
    }
    // Used if none of the 14 draws passes: a point in the opposite quadrant. From o = (10, -5) it
    // is (-15, 15).
    std::array<float, 2> spot = {-15.0f * std::copysign(1.0f, o.x),
                                 -15.0f * std::copysign(1.0f, o.z)};
    const auto bodies = world.bodies();
    std::optional<float> clearance;
    for (int k = 0; k < 14; ++k) {
        const float x = kit::unit(seed, draws + 1) * 44.0f - 22.0f;
        const float z = kit::unit(seed, draws + 2) * 44.0f - 22.0f;
        // Moves on even when the try is rejected. pulse_step draws from the same counter, so
        // neither reuses a number the other has spent.
        draws += 2;
        if (!(length(x - o.x, z - o.z) >= 18.0f))
            continue;
        if (std::any_of(kPillars.begin(), kPillars.end(),
                        [&](const auto& q) { return !(distance(q, x, z) >= 5.0f); }))
            continue;
        // Among the spots that pass, the one whose nearest body is furthest away wins. Clearance
        // is capped at 40, and on a tie the earlier spot stays.
        float clear = 40.0f;
        for (const auto& b : bodies)
            clear = std::min(clear, length(b.second.x - x, b.second.z - z));
        if (!clearance || total_less(*clearance, clear)) {
            clearance = clear;
            spot = {x, z};
        }
    }
    world.fx(FxKind::blast, {o.x, o.y + 1.2f, o.z}, 3.0f, kAmber);
    world.fx(FxKind::spark, {spot[0], 1.3f, spot[1]}, 3.0f, kAmber);
    core = Core{0, spot, saturating_add_u64(now, 1200)};
}

void State::fell(World& world, std::uint32_t id) {
    // Must come before the respawn, while world.pos still tells where the carrier fell. The test
    // for id 0 is needed because core.by is 0 when the core is loose.
    if (id != 0 && core.by == id) {
        const Vec3 p = world.pos(id);
        relocate(world, {std::clamp(p.x, -30.0f, 30.0f), 0.0f, std::clamp(p.z, -30.0f, 30.0f)});
    }
    const float a = static_cast<float>(id) * kTwoPi * 0.0625f * 5.0f;
    world.respawn(id, {6.0f * std::cos(a), 0.1f, 6.0f * std::sin(a)});
}

void State::timeout(World& world) {
    // The players are finished with the scores their hold time gave them; the 500 is set only in
    // tick.
    for (std::uint32_t id : world.live())
        world.finish(id);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (std::uint32_t k = 0; k < kPillars.size(); ++k)
        props.wall(0x10000 + k, kPillars[k][0], kPillars[k][1], 0.0f, 2.0f, 2.0f, 7.0f);
    Prop& pad = props.disc(0x20000, 0.0f, 0.0f, 0.0f, 3.0f);
    pad.color = kGreen;
    pad.emissive = 1.2f;
    pad.alpha = 0.45f;
    // The centre pad works as a gauge of best: 15000 ms fills half of it.
    pad.set_fill(std::min(static_cast<float>(best) / 30000.0f, 1.0f));
    Prop& ring = props.ring(0x20001, 0.0f, 0.0f, 0.0f, 3.0f);
    ring.color = kGreen;
    ring.emissive = 1.5f;

    if (core.by != 0) {
        Prop& orb = props.orb(0x30000, {core.at[0], 2.6f, core.at[1]}, 0.6f);
        // White marks the 1.5 seconds in which the core cannot be stolen, amber the time after.
        orb.color = t < saturating_add_u64(core.t0, kStealLock) ? kWhite : kAmber;
        orb.emissive = 3.5f;
        orb.anchor = core.by;
    } else {
        // Grows from 0 to 1 over the take lock, and stays 0 while relocate's t0 is still ahead. At
        // 400 ms b is 0.5 and the orb radius 0.525. The 800 below has to match kTakeLock.
        float b = 1.0f;
        if (t <= core.t0)
            b = 0.0f;
        else if (t < saturating_add_u64(core.t0, kTakeLock))
            b = static_cast<float>(t - core.t0) / 800.0f;
        const bool ready = b >= 1.0f;
        Prop& orb = props.orb(0x30000, {core.at[0], 1.3f, core.at[1]}, 0.25f + 0.55f * b);
        orb.color = kAmber;
        orb.emissive = ready ? 3.5f : 1.5f;
        orb.alpha = ready ? 1.0f : 0.5f;
        Prop& column = props.column(0x30001, core.at[0], core.at[1], 0.0f, 16.0f, 0.45f);
        column.color = kAmber;
        column.alpha = ready ? 0.35f : 0.15f;
        Prop& mark = props.ring(0x30002, core.at[0], core.at[1], 0.0f, 1.8f);
        mark.color = kAmber;
        mark.emissive = 2.0f;
        mark.alpha = 0.3f + 0.6f * b;
    }

    for (const Pulse& p : pulses) {
        // Shows a pulse only during its warning. Passing this test also means hit is later than
        // t0, so the divisor below is above zero.
        if (!(p.t0 <= t && t < p.hit))
            continue;
        const float f = static_cast<float>(t - p.t0) / static_cast<float>(p.hit - p.t0);
        const std::uint32_t k = p.n % 65536;
        Prop& disc = props.disc(0x40000 + k, p.at[0], p.at[1], 0.0f, p.r);
        disc.set_fill(std::min(f, 1.0f));
        disc.emissive = 1.5f + f;
        disc.alpha = 0.6f;
        Prop& edge = props.ring(0x50000 + k, p.at[0], p.at[1], 0.0f, p.r);
        edge.color = kRed;
        edge.emissive = 2.5f;
    }

    for (std::size_t i = 0; i < drones.size(); ++i) {
        const Drone& d = drones[i];
        const auto k = static_cast<std::uint32_t>(i);
        const Vec3 p = d.pos(t);
        const bool active = t >= d.stun;
        Prop& body = props.add(0x60000 + k, shape::drone, {p.x, 1.4f, p.z}, {0.75f, 0.75f, 0.75f});
        // With x first and z second, a yaw of zero means movement along +z.
        body.yaw = std::atan2(d.vel[0], d.vel[1]);
        body.color = active ? kRed : kDim;
        body.emissive = active ? 2.5f : 0.4f;
        body.alpha = active ? 1.0f : 0.5f;
        if (active) {
            Prop& g = props.ring(0x70000 + k, p.x, p.z, 0.0f, 1.5f);
            g.color = kRed;
            g.emissive = 1.5f;
            g.alpha = 0.6f;
        }
    }
}

// Guides a pawn by its role: to a loose core, to the carrier, or, for the carrier itself, away
// from everyone. It never asks for a jump.
Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    if (core.by == 0)
        return Guide{Vec3{core.at[0], 0.0f, core.at[1]}, false};
    const Vec3 me = pawn.pos;
    if (core.by != pawn.id) {
        const auto carrier =
            std::find_if(all.begin(), all.end(), [&](const Pawn& p) { return p.id == core.by; });
        if (carrier == all.end())
            return {};
        // Aims ahead of the carrier by the time needed to cover the distance at 12 units a second,
        // capped at 0.8 seconds, which is reached 9.6 units away.
        const float lead = std::min(ground_distance(me, carrier->pos) / 12.0f, 0.8f);
        return Guide{Vec3{std::clamp(carrier->pos.x + carrier->vel.x * lead, -28.0f, 28.0f), 0.0f,
                          std::clamp(carrier->pos.z + carrier->vel.z * lead, -28.0f, 28.0f)},
                     false};
    }

    std::vector<Vec3> threats;
    for (const Drone& d : drones) {
        // Counts resting drones that wake within 400 ms, so the carrier does not run up to one
        // that is about to move.
        if (d.stun <= saturating_add_u64(now, 400))
            threats.push_back(d.pos(now));
    }
    for (const Pawn& p : all) {
        if (p.id != pawn.id && p.out == 0 && p.present)
            threats.push_back(p.pos);
    }
    const float speed = length(pawn.vel.x, pawn.vel.z);
    Vec3 goal{};
    float best_score = 0.0f;
    // Scores 16 headings, 22.5 degrees apart, by a point 6 units out: far from threats and near
    // the middle is good. Apart from penalties, two headings can differ by less than 35, so a
    // single penalty of 40 outweighs the rest and a penalised heading wins only if no other is
    // free of one.
    for (int k = 0; k < 16; ++k) {
        const float theta = static_cast<float>(k) * kPi / 8.0f;
        const float dx = std::cos(theta);
        const float dz = std::sin(theta);
        const Vec3 p{me.x + 6.0f * dx, 0.0f, me.z + 6.0f * dz};
        float near = 30.0f;
        for (const Vec3& q : threats)
            near = std::min(near, ground_distance(p, q));
        float score = near - 0.15f * length(p.x, p.z);
        if (std::fabs(p.x) > 26.5f || std::fabs(p.z) > 26.5f)
            score -= 40.0f;
        const float sx = p.x - me.x;
        const float sz = p.z - me.z;
        const float ss = sx * sx + sz * sz;
        for (const auto& q : kPillars) {
            // Finds the point of the path closest to the pillar, clamped to its two ends. Checking
            // only the end point would let a heading run straight through a pillar.
            const float u =
                ss < 0.000001f
                    ? 0.0f
                    : std::clamp(((q[0] - me.x) * sx + (q[1] - me.z) * sz) / ss, 0.0f, 1.0f);
            if (distance(q, me.x + sx * u, me.z + sz * u) < 3.2f) {
                score -= 40.0f;
                break;
            }
        }
        for (const Pulse& pulse : pulses) {
            if (!(now < pulse.hit))
                continue;
            // Tests where the carrier would be on impact at 12 units a second: for a pulse landing
            // in 500 ms, 6 units along this heading. Each pulse that would hit adds its own
            // penalty.
            const float w = static_cast<float>(pulse.hit - now) / 1000.0f;
            if (distance(pulse.at, me.x + 12.0f * w * dx, me.z + 12.0f * w * dz) < pulse.r + 1.5f)
                score -= 40.0f;
        }
        // Adds up to 1.5 for keeping the present course, which settles near ties and keeps the
        // carrier from flipping between headings.
        if (speed > 2.0f)
            score += 1.5f * (dx * pawn.vel.x + dz * pawn.vel.z) / speed;
        // The later direction wins a tie.
        if (k == 0 || !total_less(score, best_score)) {
            best_score = score;
            goal = {me.x + 8.0f * dx, 0.0f, me.z + 8.0f * dz};
        }
    }
    return Guide{goal, false};
}

std::string State::banner(std::uint64_t t) const {
    // A pulse warning outranks the hold text. It follows the same time window as the discs in
    // scene, so both appear and vanish together.
    if (std::any_of(pulses.begin(), pulses.end(),
                    [&](const Pulse& p) { return p.t0 <= t && t < p.hit; }))
        return "PULSE · carrier, change direction";
    const float s = static_cast<float>(best) / 1000.0f;
    if (core.by != 0)
        return fmt::format("Core held · longest hold {:.0f} / 30 s · touch the carrier to steal",
                           s);
    return fmt::format("Core loose · longest hold {:.0f} / 30 s", s);
}

}  // namespace kovali_gameplay::show::data_heist

std::optional<std::string>
kovali_gameplay::json::Record<kovali_gameplay::show::data_heist::State>::check(const State& s) {
    const auto finite = [](std::array<float, 2> v) {
        return std::isfinite(v[0]) && std::isfinite(v[1]);
    };
    // A NaN or infinite coordinate would spread through the distance and clamp arithmetic above,
    // so a state that holds one is reported here. nullopt means it passed.
    if (!finite(s.core.at))
        return std::string("the core lies beyond the float range");
    for (const auto& p : s.pulses) {
        if (!finite(p.at) || !std::isfinite(p.r))
            return fmt::format("pulse {} holds a number beyond the float range", p.n);
    }
    for (const auto& d : s.drones) {
        if (!finite(d.at) || !finite(d.vel))
            return std::string("a drone holds a number beyond the float range");
    }
    return std::nullopt;
}
