/*
 * Runs a car chase in which three waves of drones hold formation around the lead rider's car and
 * strike the ground where it is about to be. Each tick first derives every body's velocity and
 * heading from its movement, then spawns waves, applies jams, pulses and rams, steers the
 * surviving drones, and finally updates goals, hints and scores. That order matters, because the
 * later steps read the car's fresh track and the drones' re-anchored positions. Drones are stored
 * as a position, a velocity and a timestamp, so tick and scene can both place them at a given time
 * through drone_at.
 */
#include "kovali/gameplay/mission/road_swarm.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../show/palette.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::mission::road_swarm {
namespace {

using namespace kovali_gameplay::show::palette;

// Each pair is a sideways offset, then an offset along the car's heading. The first five slots lie
// ahead of the car and the last three behind it, a split the spawn code relies on.
constexpr std::array<std::pair<float, float>, 8> kSlots{
    {{0, 30}, {-9, 12}, {9, 12}, {-6, 22}, {6, 22}, {-5, -14}, {5, -14}, {0, -22}}};
constexpr std::array<std::uint32_t, 3> kWaveSizes{3, 4, 5};
// Must equal the sum of kWaveSizes, 3 + 4 + 5, because progress and the banner count kills against
// it.
constexpr std::uint32_t kTotal = 12;
constexpr float kHeight = 1.6f;
constexpr std::uint32_t kHoldMs = 700;
constexpr std::uint64_t kPulseEvery = 5000;
constexpr float kPulseRadius = 16.0f;

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

float ground(std::array<float, 2> p, Vec3 c) {
    return length(p[0] - c.x, p[1] - c.z);
}

}  // namespace

std::array<float, 2> drone_at(const Drone& d, std::uint64_t t) {
    // Extrapolation stops 400 ms after the last anchor, so a drone that is not being updated
    // coasts briefly and then stands still. A time before the anchor gives zero rather than
    // wrapping.
    const auto dt = static_cast<float>(std::min<std::uint64_t>(saturating_sub(t, d.at), 400));
    return {d.p[0] + d.v[0] * dt / 1000.0f, d.p[1] + d.v[1] * dt / 1000.0f};
}

State State::make(std::uint64_t) {
    return State{};
}

Stage State::stage() const {
    return Stage{4000.0f, -1000.0f, false, true, true, false, false};
}

Vec3 State::spawn(std::uint64_t) const {
    return {};
}

void State::start(World& world) {
    for (const std::uint32_t id : world.live())
        world.set_health(id, 100, 100);
}

void State::tick(World& world) {
    const std::uint64_t now = world.t;
    // These pointers refer into world.pawns, so the vector must not be resized while the tick
    // runs.
    std::vector<Pawn*> bodies;
    for (Pawn& p : world.pawns) {
        if (p.out == 0)
            bodies.push_back(&p);
    }

    // The 1 ms floor keeps the velocity division below finite when dt is zero.
    const float s = std::max(static_cast<float>(world.dt) / 1000.0f, 0.001f);
    for (const Pawn* b : bodies) {
        const auto it = tracks.find(b->id);
        // A body without a track uses its own position as the previous one, so its first velocity
        // is zero and its heading defaults to +z.
        const Vec3 prev = it == tracks.end() ? b->pos : it->second.pos;
        std::array<float, 2> heading =
            it == tracks.end() ? std::array<float, 2>{0.0f, 1.0f} : it->second.heading;
        std::array<float, 2> v{(b->pos.x - prev.x) / s, (b->pos.z - prev.z) / s};
        const float speed = length(v[0], v[1]);
        // Movement this fast is treated as a jump rather than driving: velocity becomes zero and
        // the old heading stays. Otherwise a relocated car would throw the next strike mark far
        // away.
        if (speed > 80.0f)
            v = {0.0f, 0.0f};
        // A slow or parked car keeps its last heading, so the formation does not spin on tiny
        // movements.
        if (speed > 2.0f && speed < 80.0f)
            heading = {v[0] / speed, v[1] / speed};
        tracks[b->id] = Track{v, b->pos, heading};
    }

    // The first riding pawn in world order leads. The swarm, the pulse centre and ramming all use
    // this one car.
    const auto lead_it =
        std::find_if(bodies.begin(), bodies.end(), [](const Pawn* p) { return p->riding; });
    // With nobody riding, the tick ends here: no wave spawns and no drone steers or strikes.
    // next_wave is an absolute time, so it may already be due when someone drives again.
    if (lead_it == bodies.end()) {
        for (const Pawn* b : bodies) {
            world.hint(b->id, "Get in a car: V beside one. The swarm comes for the car.");
            world.goal(b->id, std::nullopt);
            world.progress(b->id, destroyed, kTotal);
        }
        return;
    }
    const std::uint32_t lead = (*lead_it)->id;
    // The lookup cannot miss, since the loop above stored a track for every body, the lead
    // included.
    const Track& car = tracks.at(lead);
    const Vec3 c = car.pos;
    const auto [vx, vz] = car.vel;
    const auto [hx, hz] = car.heading;

    // The first tick with a car arms wave one for 2.5 s later. On later ticks the wave <= 2 test
    // keeps the kWaveSizes index in range.
    if (wave == 0 && !next_wave) {
        next_wave = saturating_add_u64(now, 2500);
    } else if (next_wave && wave <= 2 && now >= *next_wave) {
        next_wave.reset();
        const std::uint32_t n = kWaveSizes[wave];
        ++wave;
        for (std::uint32_t l = 0; l < n; ++l) {
            const std::uint32_t s0 = serial++;
            // Drones bound for the five forward slots appear 90 ahead and the others 45 behind, so
            // each one starts on its own side of the car.
            const float along = s0 % 8 < 5 ? 90.0f : -45.0f;
            // Centres the row on the car's line. With n = 4 the offsets are -10.5, -3.5, 3.5 and
            // 10.5.
            const float across = (static_cast<float>(l) - static_cast<float>(n - 1) / 2.0f) * 7.0f;
            Drone d{};
            // serial has already been incremented, so the id is s0 + 1. Steering subtracts that 1
            // again to find the slot.
            d.id = serial;
            d.p = {c.x + along * hx + across * hz, c.z + along * hz - across * hx};
            d.at = now;
            // Staggers the first marks by 600 ms per drone, so a wave does not strike all at once:
            // 2500, 3100, then 3700 ms after spawning.
            d.next_mark = saturating_add_u64(now, 2500 + 600 * std::uint64_t{l});
            drones.push_back(d);
        }
    }

    std::vector<std::pair<std::uint32_t, Vec3>> candidates;
    for (const Drone& d : drones) {
        if (now >= d.jam) {
            const auto p = drone_at(d, now);
            candidates.emplace_back(d.id, Vec3{p[0], kHeight, p[1]});
        }
    }
    for (const auto& [pawn, id] : kit::hack(world, links, candidates, 32.0f, kHoldMs)) {
        const auto it =
            std::find_if(drones.begin(), drones.end(), [&](const Drone& d) { return d.id == id; });
        if (it == drones.end())
            continue;
        // The current position must be stored before the velocity is cleared and the anchor moved,
        // or the drone would snap back to where it was last updated.
        it->p = drone_at(*it, now);
        it->v = {0.0f, 0.0f};
        it->at = now;
        it->jam = saturating_add_u64(now, 6000);
        // Clearing since cancels a strike that was already marked.
        it->since = 0;
        world.fx(FxKind::zap, {it->p[0], kHeight, it->p[1]}, 2.0f, kGreen);
    }

    for (const Pawn* b : bodies) {
        bool& prev = fire_prev[b->id];
        const bool pressed = b->act.fire && !prev;
        // Recorded before any check can skip the body, so a held button counts as one press and a
        // press made during the recharge is not queued.
        prev = b->act.fire;
        if (!b->riding || !pressed || (pulsed != 0 && now - std::min(now, pulsed) < kPulseEvery))
            continue;
        // Zero means no pulse has been fired yet, so a pulse at time zero is stored as 1. The
        // value is shared, so one rider's pulse starts the recharge for all.
        pulsed = std::max<std::uint64_t>(now, 1);
        world.fx(FxKind::shock, {c.x, 0.4f, c.z}, kPulseRadius, kCyan);
        std::erase_if(drones, [&](const Drone& d) {
            const auto p = drone_at(d, now);
            // Written as a negated comparison so that a drone whose distance is NaN is kept rather
            // than counted as destroyed.
            if (!(ground(p, c) <= kPulseRadius))
                return false;
            ++destroyed;
            world.fx(FxKind::blast, {p[0], kHeight, p[1]}, 3.0f, kAmber);
            return true;
        });
    }

    const bool ramming = length(vx, vz) >= 7.0f;
    std::erase_if(drones, [&](Drone& d) {
        const auto p = drone_at(d, now);
        const float dist = ground(p, c);
        // Tested before the jam branch, so a jammed drone can still be rammed.
        if (ramming && dist < 2.8f) {
            ++destroyed;
            world.fx(FxKind::blast, {p[0], kHeight, p[1]}, 3.0f, kAmber);
            return true;
        }
        // A jammed drone is re-anchored in place every tick and skips steering and marking until
        // the jam runs out.
        if (now < d.jam) {
            d.p = p;
            d.v = {0.0f, 0.0f};
            d.at = now;
            return false;
        }
        const auto [a, f] = kSlots[(d.id - 1) % 8];
        // Turns the slot from the car's frame into world axes and subtracts the drone's position,
        // leaving the vector still to travel.
        const float tx = c.x + f * hx + a * hz - p[0];
        const float tz = c.z + f * hz - a * hx - p[1];
        const float gap = length(tx, tz);
        std::array<float, 2> steer{0.0f, 0.0f};
        // Speed falls with distance so drones settle without overshooting: a gap of 4 gives 10, a
        // gap of 8 or more gives the cap of 20, and within 0.6 the drone holds.
        if (gap > 0.6f) {
            const float speed = std::min(2.5f * gap, 20.0f);
            steer = {tx / gap * speed, tz / gap * speed};
        }
        if (d.since == 0) {
            if (now >= d.next_mark && dist < 60.0f) {
                // Marks where the car will be in one second at its present velocity, which matches
                // the one-second delay before the strike. At 20 m/s the mark lies 20 m ahead, so
                // holding speed gets hit and braking hard escapes.
                d.mark = {c.x + vx, c.z + vz};
                d.since = now;
            }
        } else if (now - std::min(now, d.since) >= 1000) {
            world.fx(FxKind::zap, {d.mark[0], c.y + 0.5f, d.mark[1]}, 4.2f, kPink);
            // Everyone near the mark is hurt, but only hits on the lead add to the damage that
            // lowers the final score.
            for (const Pawn* b : bodies) {
                if (ground(d.mark, b->pos) >= 4.2f)
                    continue;
                world.hurt(b->id, 10);
                if (b->id == lead)
                    damage += 10;
            }
            d.next_mark = saturating_add_u64(now, 4200);
            d.since = 0;
        }
        d.p = p;
        d.v = steer;
        d.at = now;
        return false;
    });

    // The !next_wave test stops the 3 s pause from being restarted on every tick while the field
    // is empty.
    if (drones.empty() && !next_wave && wave != 0) {
        if (wave >= 3) {
            const std::uint64_t left = saturating_sub(world.duration, now);
            // Each point of damage costs two points of score, so three hits on the lead cost 60.
            // Damage is capped before doubling.
            const auto penalty =
                static_cast<std::int64_t>(std::min<std::uint64_t>(damage, 1u << 30) * 2);
            for (const std::uint32_t id : world.live()) {
                world.progress(id, kTotal, kTotal);
                world.set_score(id, kit::finish_score(left, world.duration, penalty));
                world.finish(id);
            }
            // Returning here keeps the interim score below from overwriting the finish score.
            return;
        }
        next_wave = saturating_add_u64(now, 3000);
    }

    for (const Pawn* b : bodies) {
        const std::uint32_t id = b->id;
        if (b->hp == 0) {
            world.eliminate(id, "WRECKED");
            continue;
        }
        world.progress(id, destroyed, kTotal);
        const Drone* near = nullptr;
        float best = 0.0f;
        for (const Drone& d : drones) {
            // d.p needs no extrapolation here, because the pass above has just anchored each
            // remaining drone at now.
            const float g = ground(d.p, b->pos);
            if (!near || g < best) {
                near = &d;
                best = g;
            }
        }
        world.goal(
            id, near ? std::optional<Vec3>(Vec3{near->p[0], b->pos.y, near->p[1]}) : std::nullopt);
        if (!b->riding) {
            world.hint(id, "Back in the car: V beside one.");
        } else {
            // Before the first pulse the full interval counts as elapsed, so the pulse shows as
            // ready. The seconds shown are rounded up: 4001 ms left reads as 5 s.
            const std::uint64_t since = pulsed == 0 ? kPulseEvery : saturating_sub(now, pulsed);
            const std::uint64_t left = saturating_sub(kPulseEvery, since);
            if (left > 0)
                world.hint(id,
                           fmt::format("Pulse recharging: {} s. Ram them, or hold X to jam one.",
                                       (left + 999) / 1000));
            else
                world.hint(id,
                           "Ram them, Q to pulse, hold X to jam one. Keep changing speed: the "
                           "discs are where you were going.");
        }
        // Twelve kills give 40 + 240 = 280, exactly the cap.
        world.set_score(id, std::min<std::int64_t>(40 + 20 * std::int64_t{destroyed}, 280));
    }
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    for (const Drone& d : drones) {
        // Body, ring and disc keys use separate ranges, and the low 16 bits of the id keep each
        // key inside its own range.
        const std::uint32_t k = d.id & 0xffff;
        const auto p = drone_at(d, t);
        const bool jammed = t < d.jam;
        Prop& body =
            props.add(0x10000 + k, shape::drone, {p[0], kHeight, p[1]}, {0.8f, 0.8f, 0.8f});
        body.color = jammed ? kDim : kPink;
        body.emissive = jammed ? 0.4f : 2.2f;
        if (jammed) {
            Prop& ring =
                props.add(0x20000 + k, shape::ring, {p[0], 0.15f, p[1]}, {2.0f, 0.05f, 2.0f});
            ring.color = kGreen;
            ring.emissive = 2.0f;
        }
        if (d.since != 0) {
            Prop& disc = props.add(0x30000 + k, shape::disc, {d.mark[0], 0.16f, d.mark[1]},
                                   {4.2f, 0.02f, 4.2f});
            disc.color = kPink;
            // The disc fills from 0 to 1 over the second between marking and striking, so a full
            // disc means the hit is due.
            disc.set_fill(static_cast<float>(saturating_sub(t, d.since)) / 1000.0f);
            disc.alpha = 0.6f;
        }
    }
    kit::draw_links(props, 0x40000, links, kHoldMs);
}

show::Guide State::hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const {
    return {};
}

std::string State::banner(std::uint64_t) const {
    if (wave == 0)
        return "ROAD SWARM · GET IN A CAR";
    return fmt::format("ROAD SWARM · WAVE {}/{} · DRONES DOWN {}/{}", wave, 3, destroyed, kTotal);
}

}  // namespace kovali_gameplay::mission::road_swarm
