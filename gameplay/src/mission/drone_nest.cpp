/*
 * Simulates a three-wave fight between pawns and drones in a closed room. Each tick spawns a due
 * wave, resolves the pawns' strikes, hacks and pickups, moves every drone through its mode cycle,
 * and then settles wave end and status. A drone is stored as a position and velocity stamped with
 * a time, and at_time() extrapolates from that, so game logic and drawing agree between ticks. The
 * modes run 0 approach, 1 wind up, 2 strike, 3 recover, with since marking when the current one
 * began.
 */
#include "kovali/gameplay/mission/drone_nest.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::drone_nest {
namespace {

using namespace kovali_gameplay::show::palette;

struct Spawn {
    std::uint8_t kind;
    float x, z;
};
// One row per wave, each entry being kind, x and z; the height comes from the kind's hover value.
// The second wave, for example, has three drones of kind 0 and two of kind 1.
const std::array<std::vector<Spawn>, 3> kWaves{{
    {{0, -12, 16}, {0, 12, 16}},
    {{0, -18, 6}, {0, 18, 6}, {0, 0, 18}, {1, -12, 18}, {1, 12, 18}},
    {{2, 0, 16}, {0, -16, 10}, {0, 16, 10}, {1, -18, 18}, {1, 18, 18}},
}};
constexpr std::array<float, 2> kBatonX{-16.0f, 16.0f};
constexpr Vec3 kPack{0.0f, 0.0f, 4.0f};
constexpr Vec3 kRespawn{0.0f, 0.0f, -17.0f};
// Limit for drone centres on both axes, 1.5 inside the walls that scene() places at 22.
constexpr float kRoom = 20.5f;
constexpr std::uint16_t kHealth = 100;
constexpr std::uint8_t kBatonHits = 12;
constexpr std::uint32_t kHoldMs = 900;
constexpr std::uint8_t kLunger = 0;
constexpr std::uint8_t kShooter = 1;
constexpr std::uint8_t kHeavy = 2;
constexpr std::array<std::uint32_t, 3> kKindColor{kPink, kAmber, kRed};

// A kind beyond the table falls back to its last entry instead of reading past the end.
const Kind& kind_of(const Drone& d) {
    return kKinds[std::min<std::size_t>(d.kind, kKinds.size() - 1)];
}

float clamp_room(float v) {
    return std::clamp(v, -kRoom, kRoom);
}

// The unit horizontal vector from `from` to `to`, or (0, -1) when they nearly coincide.
std::pair<float, float> away(Vec3 from, Vec3 to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d < 0.001f)
        return {0.0f, -1.0f};
    return {dx / d, dz / d};
}

float distance3(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Projects p onto the segment and clamps the result to its ends. With a at the origin, b = (10, 0,
// 0) and p = (13, 4, 0), u is 1.3, clamped to 1, and the distance is 5. A segment of almost no
// length counts as the point a, which avoids dividing by zero.
float segment_distance3(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const Vec3 ap = p - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    const float u = len2 < 1e-12f
                        ? 0.0f
                        : std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len2, 0.0f, 1.0f);
    return distance3(p, a + ab * u);
}

// The drone nearest to `pos` on the ground plane at time t (the first on ties).
const Drone* nearest_drone(const std::vector<Drone>& drones, Vec3 pos, std::uint64_t t,
                           float* distance) {
    const Drone* best = nullptr;
    float best_d = 0.0f;
    for (const Drone& d : drones) {
        const float g = ground_distance(d.at_time(t), pos);
        if (!best || g < best_d) {
            best = &d;
            best_d = g;
        }
    }
    // With no drones this writes 0, which looks like a very close one, so callers have to test the
    // returned pointer first.
    if (distance)
        *distance = best_d;
    return best;
}

}  // namespace

// Moves p along v for the time since the stamp, but for 400 ms at most, so a drone at 5 units per
// second drifts no more than 2 units if updates stop coming. Height never changes here.
Vec3 Drone::at_time(std::uint64_t t) const {
    const auto dt = static_cast<float>(std::min<std::uint64_t>(saturating_sub(t, at), 400));
    return {clamp_room(p.x + v[0] * dt / 1000.0f), p.y, clamp_room(p.z + v[1] * dt / 1000.0f)};
}

// The shot passes 6 units beyond the mark, up to 40 in total: a mark 10 away gives a 16 unit shot,
// one 38 away gives 40. attack(), scene() and fight() all call this, so the drawn beam, the
// warning and the hit test follow one line.
Vec3 shot_end(Vec3 p, Vec3 mark) {
    const float len = std::max(distance3(mark, p), 0.01f);
    const float reach = std::min(len + 6.0f, 40.0f);
    Vec3 end = p + (mark - p) * (reach / len);
    // Keeps the far end above the floor when the shot slopes downward.
    end.y = std::max(end.y, 0.2f);
    return end;
}

State State::make(std::uint64_t) {
    State s{};
    s.batons = {true, true};
    return s;
}

Stage State::stage() const {
    return Stage{24.0f, -6.0f, false, false, false, false, true};
}

Vec3 State::spawn(std::uint64_t index) const {
    return {1.6f * static_cast<float>(index % 4) - 2.4f, 0.0f,
            -17.0f - 1.6f * static_cast<float>(index / 4)};
}

void State::start(World& world) {
    for (const std::uint32_t id : world.live())
        world.set_health(id, kHealth, kHealth);
    // The first wave comes four seconds after the start; wave_end() schedules the later ones.
    next_wave = saturating_add_u64(world.t, 4000);
}

void State::fell(World& world, std::uint32_t id) {
    world.respawn(id, kRespawn);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // A member who first shows up after the start gets its starting health on arrival, instead
    // of being counted as down at 0.
    for (const std::uint32_t id : world.live()) {
        if (world.pawn(id)->hp_max == 0)
            world.set_health(id, kHealth, kHealth);
    }
    if (next_wave && now >= *next_wave) {
        // Cleared at once so that a wave spawns only once. An empty next_wave also tells
        // wave_end() that nothing is scheduled.
        next_wave.reset();
        // The cap keeps the 8-bit counter from wrapping to 0, which means that no wave has come
        // yet. As the counter is at least 1 from here on, the row index below can't go negative.
        wave = static_cast<std::uint8_t>(std::min(wave + 1, 255));
        for (const Spawn& s : kWaves[std::min<std::size_t>(wave, 3) - 1]) {
            const Kind& k = kKinds[s.kind];
            Drone d{};
            // Ids run on across waves, so a new drone doesn't inherit the shot time or hack link
            // of an earlier one.
            d.id = ++serial;
            d.kind = s.kind;
            d.p = {s.x, k.hover, s.z};
            d.at = d.since = now;
            d.hp = k.hp;
            drones.push_back(d);
        }
    }
    strike(world);
    hacks(world);
    const auto bodies = world.bodies();
    pickups(world, bodies);
    // drive() and attack() change drones but never add or remove any, which keeps this loop's
    // references valid. Destroying drones is left to strike() and hacks().
    for (Drone& d : drones)
        drive(world, d, bodies);
    // Must come before status(), which looks at next_wave to count a wave that has just been
    // cleared.
    wave_end(world);
    status(world);
}

// Each strike hits at most one drone: the nearest that is within reach, near the right height and
// in front of the pawn. Kinds 1 and 2 are close attacks that a charged baton improves; every other
// kind is a cast with fixed reach and damage.
void State::strike(World& world) {
    const std::uint64_t now = world.t;
    for (const show::Strike& s : world.strikes()) {
        const auto charge = charges.find(s.id);
        const bool baton = charge != charges.end() && charge->second > 0;
        const bool cast = s.kind != 1 && s.kind != 2;
        float reach = 20.0f;
        std::uint8_t damage = 2;
        if (s.kind == 1) {
            reach = baton ? 3.8f : 2.8f;
            // A plain hit deals 1, a third combo hit with a charged baton deals 3.
            damage = static_cast<std::uint8_t>(1 + (s.combo >= 3 ? 1 : 0) + (baton ? 1 : 0));
        } else if (s.kind == 2) {
            reach = baton ? 4.2f : 3.2f;
            damage = static_cast<std::uint8_t>(2 + (baton ? 1 : 0));
        }
        // Facing 0 points along +z, the same convention as the yaw in scene().
        const float fx = std::sin(s.facing);
        const float fz = std::cos(s.facing);
        std::optional<std::size_t> target;
        float target_d = 0.0f;
        for (std::size_t i = 0; i < drones.size(); ++i) {
            const Drone& d = drones[i];
            const Kind& k = kind_of(d);
            const Vec3 at = d.at_time(now);
            const float ox = at.x - s.pos.x;
            const float oz = at.z - s.pos.z;
            const float dist = std::sqrt(ox * ox + oz * oz);
            // Reach is measured to the drone's edge, so larger kinds can be hit from further away.
            if (dist > reach + k.radius)
                continue;
            if (std::fabs(at.y - s.pos.y - 1.0f) > (cast ? 6.0f : 2.8f))
                continue;
            // Closer than this there is no direction to test and the division would blow up, so
            // the drone counts as in front.
            if (dist >= 0.01f) {
                const float q = (ox * fx + oz * fz) / dist;
                // A cast needs the drone within about 28 degrees of the facing. Close attacks
                // accept about 81 degrees, or any direction when the drone is nearly touching.
                const bool ahead = cast ? q > 0.88f : (q > 0.15f || dist < k.radius + 1.4f);
                if (!ahead)
                    continue;
            }
            if (!target || dist < target_d) {
                target = i;
                target_d = dist;
            }
        }
        if (!target)
            continue;
        // Baton charges are spent on hits only; misses and casts cost nothing. A true baton flag
        // guarantees that charge points at a real entry.
        if (!cast && baton)
            --charge->second;
        Drone& d = drones[*target];
        const Kind& k = kind_of(d);
        const std::uint8_t before = d.hp;
        // Compared before subtracting because the value is unsigned: 2 health minus 3 damage must
        // become 0, not wrap round to 255.
        d.hp = static_cast<std::uint8_t>(before > damage ? before - damage : 0);
        d.hit = now;
        const Vec3 at = d.at_time(now);
        const float len = std::max(target_d, 0.01f);
        const float ux = (at.x - s.pos.x) / len;
        const float uz = (at.z - s.pos.z) / len;
        const float knock = d.kind == kHeavy ? 0.4f : (s.kind == 2 || s.combo >= 3) ? 2.4f : 1.2f;
        // The knocked-back position is clamped to the room and stamped with now. Position,
        // velocity and stamp have to change together, or at_time() would add old movement to the
        // new place.
        d.p = {clamp_room(at.x + ux * knock), at.y, clamp_room(at.z + uz * knock)};
        d.v = {0.0f, 0.0f};
        d.at = now;
        // A heavy drone that is winding up takes the damage but carries on with its attack. Any
        // other drone is thrown into recovery.
        if (!(d.kind == kHeavy && d.mode == 1)) {
            d.mode = 3;
            // Backdates the start so that about 350 ms of recovery remain: a recover time of 900
            // gives now - 550. Kinds that recover faster than 350 ms just start from now.
            d.since = saturating_sub(now, saturating_sub(k.recover, 350));
        }
        if (cast)
            world.fx(FxKind::zap, d.p, 1.6f, kCyan);
        else
            world.fx(FxKind::spark, d.p, 1.6f, kWhite);
        if (before <= damage) {
            world.fx(FxKind::blast, d.p, d.kind == kHeavy ? 6.0f : 3.0f, kAmber);
            // Erasing comes last because d refers into this vector and is dead afterwards.
            drones.erase(drones.begin() + static_cast<std::ptrdiff_t>(*target));
        }
    }
}

// Jams each drone whose hack completes and takes 1 health from it. Drones already jammed are no
// candidates, so a jam can't be stacked.
void State::hacks(World& world) {
    const std::uint64_t now = world.t;
    std::vector<std::pair<std::uint32_t, Vec3>> candidates;
    for (const Drone& d : drones) {
        if (now >= d.jam)
            candidates.emplace_back(d.id, d.at_time(now));
    }
    for (const auto& [pawn, id] : kit::hack(world, links, candidates, 18.0f, kHoldMs)) {
        // Looked up by id, not by index or pointer, because an erase earlier in this loop shifts
        // the remaining drones.
        const auto it =
            std::find_if(drones.begin(), drones.end(), [&](const Drone& d) { return d.id == id; });
        if (it == drones.end())
            continue;  // destroyed meanwhile
        Drone& d = *it;
        // Taken while v and at still hold their old values; resetting those first would lose the
        // movement since the last stamp.
        d.p = d.at_time(now);
        d.jam = saturating_add_u64(now, d.kind == kHeavy ? 2500 : 5000);
        d.mode = 3;
        d.since = now;
        d.v = {0.0f, 0.0f};
        d.at = now;
        const std::uint8_t before = d.hp;
        d.hp = static_cast<std::uint8_t>(before > 1 ? before - 1 : 0);
        d.hit = now;
        world.fx(FxKind::zap, d.p, 2.0f, kGreen);
        if (before <= 1) {
            world.fx(FxKind::blast, d.p, d.kind == kHeavy ? 6.0f : 3.0f, kAmber);
            drones.erase(it);
        }
    }
}

void State::pickups(World& world, std::span<const std::pair<std::uint32_t, Vec3>> bodies) {
    for (const auto& [id, pos] : bodies) {
        for (std::size_t b = 0; b < 2; ++b) {
            if (batons[b] && ground_distance(pos, {kBatonX[b], 0.0f, 0.0f}) < 1.6f &&
                pos.y < 2.0f) {
                batons[b] = false;
                // Sets the count rather than adding to it: a pawn with 5 hits left that takes the
                // second baton has 12, not 17.
                charges[id] = kBatonHits;
                world.fx(FxKind::spark, {kBatonX[b], 1.2f, 0.0f}, 2.0f, kCyan);
            }
        }
        if (heal && ground_distance(pos, *heal) < 1.8f && pos.y < 2.5f) {
            // Copied because the spark still needs the position after the pack is gone. Resetting
            // it also keeps the next body in the list from healing from the same pack.
            const Vec3 pack = *heal;
            heal.reset();
            world.heal(id, 35);
            world.fx(FxKind::spark, {pack.x, 1.2f, pack.z}, 2.5f, kGreen);
        }
    }
}

// Advances one drone by a tick: settle its position, find the nearest body, then act according to
// its mode. Only mode 0 gives it a velocity; the other modes hold it still and wait for their time
// to pass.
void State::drive(World& world, Drone& d, std::span<const std::pair<std::uint32_t, Vec3>> bodies) {
    const std::uint64_t now = world.t;
    const Kind& k = kind_of(d);
    // Restamping every tick keeps the elapsed time short, so the 400 ms limit in at_time() matters
    // only when ticks are late.
    d.p = d.at_time(now);
    d.at = now;
    const std::pair<std::uint32_t, Vec3>* target = nullptr;
    float dist = 0.0f;
    for (const auto& b : bodies) {
        const float g = ground_distance(b.second, d.p);
        if (!target || g < dist) {
            target = &b;
            dist = g;
        }
    }
    // The lower bound avoids dividing by zero when the drone is right above its target.
    const float len = std::max(dist, 0.01f);
    const float dx = target ? (target->second.x - d.p.x) / len : 0.0f;
    const float dz = target ? (target->second.z - d.p.z) / len : 0.0f;
    if (now < d.jam) {
        d.v = {0.0f, 0.0f};
        d.mode = 3;
        // Renewed on every jammed tick, so the full recovery time still follows once the jam ends.
        d.since = now;
        return;
    }
    switch (d.mode) {
        case 0: {
            if (!target) {
                d.v = {0.0f, 0.0f};
            } else if (d.kind == kLunger || d.kind == kHeavy) {
                const bool close = d.kind == kLunger ? dist < 5.0f : dist < 4.2f;
                if (close) {
                    d.mode = 1;
                    d.since = now;
                    d.v = {0.0f, 0.0f};
                    // The mark is fixed when the wind-up starts. A pawn that leaves the spot
                    // before the attack lands is missed.
                    d.mark = d.kind == kLunger ? target->second : d.p;
                } else {
                    d.v = {k.speed * dx, k.speed * dz};
                }
            } else {
                // Shooters back off when closer than 10, approach beyond 16 and hold their
                // distance in between. Meanwhile they circle the target at 1.2 units per second,
                // odd and even ids in opposite directions.
                const float radial = dist < 10.0f ? -1.0f : dist > 16.0f ? 1.0f : 0.0f;
                const float side = d.id % 2 == 1 ? -1.0f : 1.0f;
                d.v = {k.speed * radial * dx - 1.2f * side * dz,
                       k.speed * radial * dz + 1.2f * side * dx};
                const auto last = shots.find(d.id);
                // Before its first shot a drone counts from since, so it doesn't fire the moment
                // it appears. Later shots count from the start of the previous wind-up, which
                // makes 3000 ms the shortest gap between wind-ups.
                const std::uint64_t since_shot =
                    saturating_sub(now, last == shots.end() ? d.since : last->second);
                if (dist < 24.0f && since_shot >= 3000) {
                    shots[d.id] = now;
                    d.mark = target->second + Vec3{0.0f, 1.0f, 0.0f};
                    d.mode = 1;
                    d.since = now;
                }
            }
            break;
        }
        case 1:
            d.v = {0.0f, 0.0f};
            // The attack lands in the tick that ends the wind-up. Switching to mode 2 right after
            // it means that each wind-up hits once.
            if (saturating_sub(now, d.since) >= k.windup) {
                attack(world, d, bodies);
                d.mode = 2;
                d.since = now;
            }
            break;
        case 2:
            d.v = {0.0f, 0.0f};
            if (saturating_sub(now, d.since) >= k.strike) {
                d.mode = 3;
                d.since = now;
            }
            break;
        case 3:
            d.v = {0.0f, 0.0f};
            if (saturating_sub(now, d.since) >= k.recover) {
                d.mode = 0;
                d.since = now;
            }
            break;
        default:
            d.v = {0.0f, 0.0f};
            break;
    }
}

// Applies one attack to every body in its area; a dodging pawn is spared. harm sums the damage
// over all pawns and becomes the group's score penalty in wave_end().
void State::attack(World& world, Drone& d, std::span<const std::pair<std::uint32_t, Vec3>> bodies) {
    const Kind& k = kind_of(d);
    if (d.kind == kLunger) {
        for (const auto& [id, pos] : bodies) {
            // Measured from the mark, not from the drone, which is still where it wound up and
            // moves there only afterwards.
            if (ground_distance(pos, d.mark) < 2.2f && std::fabs(pos.y - d.mark.y) < 2.5f &&
                !world.dodging(id)) {
                harm += 10;
                world.hurt(id, 10);
                const auto [ux, uz] = away(d.mark, pos);
                world.push(id, {6.0f * ux, 3.0f, 6.0f * uz});
            }
        }
        // drive() has already stamped this drone with now, so setting the position alone is
        // enough. The height returns to hover because the mark lies at the target's own height.
        d.p = {d.mark.x, k.hover, d.mark.z};
        world.fx(FxKind::zap, d.mark, 2.2f, kPink);
    } else if (d.kind == kShooter) {
        const Vec3 end = shot_end(d.p, d.mark);
        for (const auto& [id, pos] : bodies) {
            // Tests a point 1 unit above the pawn's position, the same offset used when aiming.
            if (segment_distance3(pos + Vec3{0.0f, 1.0f, 0.0f}, d.p, end) <= 0.8f &&
                !world.dodging(id)) {
                harm += 15;
                world.hurt(id, 15);
            }
        }
        world.fx(FxKind::zap, d.mark, 1.6f, kAmber);
    } else {
        for (const auto& [id, pos] : bodies) {
            // A pawn at height 2.5 or more escapes the shock, as does one 5 or more units away.
            if (ground_distance(pos, d.p) < 5.0f && pos.y < 2.5f && !world.dodging(id)) {
                harm += 25;
                world.hurt(id, 25);
                const auto [ux, uz] = away(d.p, pos);
                world.push(id, {12.0f * ux, 5.0f, 12.0f * uz});
            }
        }
        world.fx(FxKind::shock, {d.p.x, 0.1f, d.p.z}, 5.0f, kRed);
    }
}

// Acts only once the room is empty, no wave is scheduled and at least one has come. After the
// first two waves it schedules the next and puts down a health pack; after the third it finishes
// everyone still live.
void State::wave_end(World& world) {
    if (!drones.empty() || next_wave || wave == 0)
        return;
    if (wave < 3) {
        next_wave = saturating_add_u64(world.t, 2200);
        heal = kPack;
        return;
    }
    const std::uint64_t left = saturating_sub(world.duration, world.t);
    // Two points per point of damage taken by the group, so 45 damage costs 90. The cap bounds the
    // doubled value well inside a signed 64-bit integer.
    const auto penalty = static_cast<std::int64_t>(std::min<std::uint64_t>(harm, 1u << 30) * 2);
    for (const std::uint32_t id : world.live()) {
        world.progress(id, 3, 3);
        world.set_score(id, kit::finish_score(left, world.duration, penalty));
        world.finish(id);
    }
}

void State::status(World& world) {
    // The current wave counts only when its last drone is gone and the next is scheduled: during
    // wave 2 this is 1, in the pause after it 2.
    const std::uint32_t cleared =
        wave > 0 ? static_cast<std::uint32_t>(wave - 1) + (drones.empty() && next_wave ? 1 : 0) : 0;
    for (const auto& [id, pos] : world.bodies()) {
        // Pawns are taken out here and not in attack(), so all drones have acted before anyone is
        // declared down.
        if (world.pawn(id)->hp == 0) {
            world.eliminate(id, "DOWN");
            continue;
        }
        world.progress(id, std::min<std::uint32_t>(cleared, 3), 3);
        const Drone* near = nearest_drone(drones, pos, world.t, nullptr);
        // No drones means no goal, which is the case in the pause between waves.
        world.goal(id, near ? std::optional<Vec3>(Vec3{near->p.x, 0.0f, near->p.z}) : std::nullopt);
        const auto charge = charges.find(id);
        if (charge != charges.end() && charge->second > 0)
            world.hint(
                id, fmt::format("Baton: {} hits left. F rolls through an attack.", charge->second));
        else
            world.hint(id, "Q punch, E kick, R cast. F rolls. Hold X on a drone to jam it.");
        world.set_score(id, std::min<std::int64_t>(40 + 60 * std::int64_t{cleared}, 500));
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    kit::floor(props, 0x10000, {0.0f, 0.0f, 0.0f}, 22.0f, 22.0f, kPink);
    kit::walls(props, 0x10001, 0.0f, 0.0f, 22.0f, 22.0f, 0.0f, 11.0f);
    kit::ceiling(props, 0x10005, 0.0f, 0.0f, 22.0f, 22.0f, 11.0f);
    kit::strip(props, 0x20000, {-21.5f, 4.0f, -21.5f}, {-21.5f, 4.0f, 21.5f}, kPink);
    kit::strip(props, 0x20004, {-21.5f, 8.0f, -21.5f}, {-21.5f, 8.0f, 21.5f}, kCyan);
    kit::strip(props, 0x20001, {21.5f, 4.0f, -21.5f}, {21.5f, 4.0f, 21.5f}, kPink);
    kit::strip(props, 0x20005, {21.5f, 8.0f, -21.5f}, {21.5f, 8.0f, 21.5f}, kCyan);
    kit::block(props, 0x30000, {-9.0f, 2.2f, -6.0f}, 2.0f, 1.0f, 2.2f);
    kit::block(props, 0x30001, {9.0f, 2.2f, -6.0f}, 2.0f, 1.0f, 2.2f);
    kit::block(props, 0x30002, {-9.0f, 2.2f, 8.0f}, 1.0f, 2.0f, 2.2f);
    kit::block(props, 0x30003, {9.0f, 2.2f, 8.0f}, 1.0f, 2.0f, 2.2f);
    for (std::uint32_t b = 0; b < 2; ++b) {
        if (!batons[b])
            continue;
        Prop& gem = props.gem(0x40000 + b, {kBatonX[b], 1.2f, 0.0f});
        gem.color = kCyan;
        Prop& ring =
            props.add(0x4000a + b, shape::ring, {kBatonX[b], 0.05f, 0.0f}, {1.6f, 0.05f, 1.6f});
        ring.color = kCyan;
    }
    if (heal) {
        Prop& orb = props.orb(0x40014, {heal->x, 1.2f, heal->z}, 0.5f);
        orb.color = kGreen;
        Prop& ring =
            props.add(0x40015, shape::ring, {heal->x, 0.05f, heal->z}, {1.8f, 0.05f, 1.8f});
        ring.color = kGreen;
    }
    for (const Drone& d : drones) {
        const Kind& k = kind_of(d);
        // Props for drones sit in ranges 0x10000 apart, so keeping 16 bits of the id stops a large
        // one from spilling into the next range.
        const std::uint32_t n = d.id & 0xffff;
        const Vec3 at = d.at_time(t);
        const float r = k.radius;
        const bool jammed = t < d.jam;
        std::uint32_t color = kKindColor[std::min<std::size_t>(d.kind, 2)];
        if (jammed) {
            Prop& ring = props.add(0x80000 + n, shape::ring, {at.x, 0.1f, at.z},
                                   {r + 1.0f, 0.05f, r + 1.0f});
            ring.color = kGreen;
            ring.emissive = 2.0f;
            color = kDim;
        }
        // A hit time of 0 means never hit; without that check, drones would flash during the first
        // 160 ms of the clock.
        const bool flash = d.hit != 0 && saturating_sub(t, d.hit) < 160;
        Prop& body = props.add(0x50000 + n, shape::drone, at, {r, r, r});
        body.color = flash ? kWhite : color;
        body.emissive = flash ? 4.0f : 2.0f;
        if (d.mode != 0)
            body.yaw = std::atan2(d.mark.x - at.x, d.mark.z - at.z);
        Prop& health =
            props.add(0x60000 + n, shape::disc, {at.x, 0.04f, at.z}, {r + 0.5f, 0.02f, r + 0.5f});
        health.color = color;
        health.alpha = 0.4f;
        health.set_fill(std::min(static_cast<float>(d.hp) / static_cast<float>(k.hp), 1.0f));
        if (d.mode == 1) {
            // Share of the wind-up that has passed. The warning disc fills with it and is full
            // when the attack is due.
            const float w = std::min(
                static_cast<float>(saturating_sub(t, d.since)) / static_cast<float>(k.windup),
                1.0f);
            if (d.kind == kShooter) {
                Prop& aim = props.add(0x70000 + n, shape::beam, at, {0.06f, 0.06f, 0.06f});
                aim.to = shot_end(d.p, d.mark);
                aim.color = kAmber;
                aim.emissive = 1.2f;
                aim.alpha = 0.3f;
            } else {
                const bool lunge = d.kind == kLunger;
                const Vec3 c =
                    lunge ? Vec3{d.mark.x, d.mark.y + 0.04f, d.mark.z} : Vec3{at.x, 0.04f, at.z};
                // The same radii attack() uses for these two kinds, so the disc shows the real
                // danger zone. Change them in both places.
                const float h = lunge ? 2.2f : 5.0f;
                Prop& disc = props.add(0x70000 + n, shape::disc, c, {h, 0.02f, h});
                disc.color = kRed;
                disc.alpha = 0.6f;
                disc.set_fill(w);
            }
        } else if (d.mode == 2 && d.kind == kShooter) {
            Prop& shot = props.add(0x70000 + n, shape::beam, at, {0.12f, 0.12f, 0.12f});
            shot.to = shot_end(d.p, d.mark);
            shot.color = kAmber;
            shot.emissive = 3.0f;
        }
    }
    kit::draw_links(props, 0x90000, links, kHoldMs);
}

// Points to a spot 1.9 short of the nearest drone on the pawn's side: a drone 10 away gives a
// point 8.1 away. Within 2.2 there is no guide, which also keeps dist from being zero in the
// divisions.
show::Guide State::hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    float dist = 0.0f;
    const Drone* near = nearest_drone(drones, pawn.pos, t, &dist);
    if (!near || dist < 2.2f)
        return {};
    const Vec3 at = near->at_time(t);
    const float ux = (at.x - pawn.pos.x) / dist;
    const float uz = (at.z - pawn.pos.z) / dist;
    return {Vec3{at.x - 1.9f * ux, 0.0f, at.z - 1.9f * uz}, false};
}

// Returns 4 as soon as one winding-up attack threatens the pawn, otherwise 1 if a drone is close,
// otherwise 0. The danger distances are wider than those in attack() (2.6 against 2.2, 1.2 against
// 0.8, 5.5 against 5), so the answer comes a little before the pawn is actually in reach.
std::uint8_t State::fight(std::uint64_t t, const Pawn& pawn, std::span<const Pawn>) const {
    const Vec3 chest = pawn.pos + Vec3{0.0f, 1.0f, 0.0f};
    bool close = false;
    for (const Drone& d : drones) {
        const Vec3 at = d.at_time(t);
        if (d.mode == 1) {
            if (d.kind == kLunger && ground_distance(d.mark, pawn.pos) <= 2.6f)
                return 4;
            if (d.kind == kShooter && segment_distance3(chest, d.p, shot_end(d.p, d.mark)) <= 1.2f)
                return 4;
            if (d.kind == kHeavy && ground_distance(at, pawn.pos) <= 5.5f)
                return 4;
        }
        if (ground_distance(at, pawn.pos) <= kind_of(d).radius + 2.8f)
            close = true;
    }
    return close ? 1 : 0;
}

// Live drones are checked before the wave number, so the cleared texts appear only in an empty
// room.
std::string State::banner(std::uint64_t) const {
    if (wave == 0)
        return "DRONES INCOMING";
    if (!drones.empty())
        return fmt::format("WAVE {}/3 · {} LEFT", wave, drones.size());
    if (wave < 3)
        return fmt::format("WAVE {} CLEARED · NEXT INCOMING", wave);
    return "NEST CLEARED";
}

}  // namespace kovali_gameplay::mission::drone_nest
