/*
 * Plays a round in which one flag has to be carried to an extraction point. start places both and
 * sets ready, without which tick and scene do nothing. Each tick either follows the carrier
 * through carry or lets the nearest player pick up a free flag, after which guide writes scores
 * and directions. Pickups, steals, drone catches and the loss of a carrier share one timer,
 * locked_until, so each of them holds off the next. A delivery sets over and ends the round.
 */
#include "kovali/gameplay/show/flag_hunt.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"

namespace kovali_gameplay::show::flag_hunt {
namespace {

using namespace kovali_gameplay::show::palette;

constexpr float kEdge = 720.0f;
constexpr float kPickUp = 2.6f;
constexpr float kSteal = 2.0f;
constexpr float kExtraction = 7.0f;
constexpr float kDroneCatch = 1.8f;
constexpr std::uint64_t kLockPickUp = 1500;
constexpr std::uint64_t kLockSteal = 2000;
constexpr std::uint64_t kLockCatch = 2500;
constexpr std::uint64_t kLockGone = 1000;

}  // namespace

State State::make(std::uint64_t seed) {
    State s{};
    s.seed = seed;
    return s;
}

Stage State::stage() const {
    return Stage{kEdge, -1000.0f, false, true, false, false, false};
}

// Rows of eight along x, 1.6 m apart and centred on 0, with 2 m between rows. Index 9 stands at x
// = -4, z = 2.
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>(index % 8) - 3.5f) * 1.6f, 0.1f,
            static_cast<float>(index / 8) * 2.0f};
}

std::int64_t State::carry_score(std::uint32_t id) const {
    const auto it = carried.find(id);
    const std::uint64_t ms = it == carried.end() ? 0 : it->second;
    // One point per 125 ms of carrying, up to 240, on top of 60. Ten seconds give 140, and the
    // ceiling of 300 is reached after 30 s.
    return 60 + static_cast<std::int64_t>(std::min<std::uint64_t>(ms / 125, 240));
}

void State::start(World& world) {
    flag = kit::site_near(world.sites, {}, 140.0f, 300.0f, 520.0f, seed, 1);
    // The extraction point is placed relative to the flag, so the flag's site has to be chosen
    // first.
    extract = kit::site_near(world.sites, flag, 220.0f, 380.0f, 520.0f, seed, 2);
    ready = true;
    const std::size_t n = world.pawns.size();
    // Small rounds get drones as opponents: three for a single player, two for a pair, none from
    // three players on. The test also keeps 4 - n from wrapping round.
    if (n <= 2) {
        for (std::size_t i = 0; i < 4 - n; ++i)
            drones.push_back({extract.x + 30.0f * static_cast<float>(i), 0.0f, extract.z + 18.0f});
    }
}

void State::tick(World& world) {
    if (!ready || over)
        return;
    const std::uint64_t now = world.t;
    if (carrier) {
        const std::uint32_t c = *carrier;
        const Pawn* p = world.pawn(c);
        // The flag stays where carry last put it, since nothing else moves it. It can be picked up
        // again after 1 s.
        if (!p || p->out != 0 || !p->present) {
            carrier.reset();
            locked_until = saturating_add_u64(now, kLockGone);
        } else {
            carry(world, c);
            if (over)
                return;
        }
    } else if (now >= locked_until) {
        // Runs only when there was no carrier at the start of the tick, so a pickup and the first
        // carry fall in different ticks.
        const auto near = kit::nearest(world, flag);
        if (near && near->distance < kPickUp) {
            carrier = near->id;
            locked_until = saturating_add_u64(now, kLockPickUp);
            world.fx(FxKind::spark, {flag.x, 1.5f, flag.z}, 4.0f, kAmber);
        }
    }
    guide(world);
}

void State::carry(World& world, std::uint32_t c) {
    const std::uint64_t now = world.t;
    const Vec3 at = world.pos(c);
    flag = {at.x, 0.0f, at.z};
    // A first-time carrier starts at 0 through the map's default value. The time is credited
    // before the extraction test, so the final tick counts too.
    carried[c] = saturating_add_u64(carried[c], world.dt);

    // Delivery is tested before steals and drones: a carrier who arrives wins even if a thief is
    // in reach in the same tick.
    if (ground_distance(flag, extract) < kExtraction) {
        world.set_score(c, 500);
        world.fx(FxKind::spark, {flag.x, 2.0f, flag.z}, 7.0f, kGreen);
        // The carrier is scored and finished before live() is read, because the loop writes
        // carry_score to every id it gets.
        world.finish(c);
        over = true;
        for (std::uint32_t id : world.live()) {
            world.set_score(id, carry_score(id));
            world.finish(id);
        }
        return;
    }

    if (now >= locked_until) {
        const auto thief = kit::nearest(world, at, c);
        if (thief && thief->distance < kSteal) {
            // The flag itself moves to the thief in the next tick, when carry runs for the new id.
            // The fresh lock also stops a drone catch further down in this tick, so there c is
            // still the carrier.
            carrier = thief->id;
            locked_until = saturating_add_u64(now, kLockSteal);
            world.fx(FxKind::zap, {thief->pos.x, 1.5f, thief->pos.z}, 3.0f, kPink);
        }
    }

    if (drones.empty())
        return;
    const float g = now == 0 ? 0.0f
                    : now >= world.duration
                        ? 1.0f
                        : static_cast<float>(now) / static_cast<float>(world.duration);
    // Drones speed up from 8.5 to 11 m/s over the round. Half way through, a 50 ms tick moves them
    // 0.4875 m. They move only while someone carries the flag, as this method is not called
    // otherwise.
    const float step = (8.5f + 2.5f * g) * static_cast<float>(world.dt) / 1000.0f;
    bool caught = false;
    for (std::size_t k = 0; k < drones.size(); ++k) {
        // Gives each drone its own place beside the flag so that they do not merge. Drones 0 and 1
        // aim 1.5 m to either side, within kDroneCatch; drones 2 and 3 aim 4.5 and 7.5 m off.
        const Vec3 to{flag.x + (static_cast<float>(k) - 0.5f) * 3.0f, 0.0f, flag.z};
        drones[k] = kit::step_toward(drones[k], to, step);
        caught = caught || ground_distance(drones[k], flag) < kDroneCatch;
    }
    // Drones keep closing in during a lock, but a catch takes effect only once it has expired.
    if (!caught || now < locked_until)
        return;
    carrier.reset();
    locked_until = saturating_add_u64(now, kLockCatch);
    world.push(c, {0.0f, 5.0f, 0.0f});
    world.fx(FxKind::blast, {flag.x, 1.0f, flag.z}, 4.0f, kRed);
    for (std::size_t k = 0; k < drones.size(); ++k) {
        // Throws the drones back onto a 45 m circle, 2.4 rad apart and turned by the clock. At
        // their speed they need four to five seconds to return, longer than the lock after a
        // catch.
        const float a = 2.4f * static_cast<float>(k) + 0.001f * static_cast<float>(now);
        drones[k] = {flag.x + 45.0f * std::cos(a), 0.0f, flag.z + 45.0f * std::sin(a)};
    }
}

void State::guide(World& world) const {
    for (std::uint32_t id : world.live()) {
        const bool carries = carrier && *carrier == id;
        const Vec3 target = carries ? extract : flag;
        world.set_score(id, carry_score(id));
        // A target that is not finite is passed on as no goal at all.
        world.goal(id, target.finite() ? std::optional(target) : std::nullopt);
        const float d = ground_distance(world.pos(id), target);
        if (carries)
            world.hint(id, fmt::format("You have the flag · extraction {:.0f} m", d));
        else if (carrier)
            world.hint(id, fmt::format("Carrier {:.0f} m · touch to take the flag", d));
        else
            world.hint(id, fmt::format("Flag {:.0f} m", d));
    }
}

// Sets no scores: players keep what guide wrote in the last tick.
void State::timeout(World& world) {
    for (std::uint32_t id : world.live())
        world.finish(id);
}

void State::scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
    if (!ready)
        return;
    // Pulses between 0.5 and 1 about every 1.9 s and scales the opacity of the flag's column.
    const float h = 0.75f + 0.25f * std::sin(static_cast<float>(t) / 300.0f);
    Prop& beacon = props.column(0x10000, extract.x, extract.z, 0.0f, 220.0f, 3.5f);
    beacon.color = kGreen;
    beacon.alpha = 0.4f;
    // The radius of 7 stands for kExtraction, and the 2.6 of the ring around a free flag for
    // kPickUp. Both are literals and have to follow those constants, or players see the wrong
    // reach.
    Prop& ring = props.ring(0x10001, extract.x, extract.z, 0.1f, 7.0f);
    ring.color = kGreen;
    ring.emissive = 2.5f;
    if (carrier) {
        // Placed at the origin because the anchor ties it to the carrier; the column above takes
        // its position from flag.
        Prop& f = props.flag(0x20000, {});
        f.color = kAmber;
        f.anchor = *carrier;
        Prop& column = props.column(0x20001, flag.x, flag.z, 3.0f, 120.0f, 0.8f);
        column.color = kAmber;
        column.alpha = 0.5f * h;
    } else {
        props.flag(0x20000, flag).color = kAmber;
        Prop& column = props.column(0x20001, flag.x, flag.z, 0.0f, 220.0f, 3.0f);
        column.color = kAmber;
        column.alpha = 0.5f * h;
        Prop& down = props.ring(0x20002, flag.x, flag.z, 0.1f, 2.6f);
        down.color = kAmber;
        down.emissive = 2.0f;
    }
    for (std::size_t j = 0; j < drones.size(); ++j) {
        const auto k = static_cast<std::uint32_t>(j & 0xffff);
        const Vec3 d = drones[j];
        Prop& body = props.add(0x30000 + k, shape::drone, {d.x, 2.2f, d.z}, {0.9f, 0.9f, 0.9f});
        body.color = kRed;
        // With x as the first argument, yaw is 0 when the flag lies in the +z direction.
        body.yaw = std::atan2(flag.x - d.x, flag.z - d.z);
        Prop& light = props.column(0x40000 + k, d.x, d.z, 3.0f, 40.0f, 0.4f);
        light.color = kRed;
        light.alpha = 0.35f;
    }
}

Guide State::hint(std::uint64_t, const Pawn& pawn, std::span<const Pawn>) const {
    return Guide{carrier && *carrier == pawn.id ? extract : flag, false};
}

std::string State::banner(std::uint64_t) const {
    return carrier ? "Flag is moving · green beacon is the extraction point"
                   : "Flag is down · amber beacon";
}

}  // namespace kovali_gameplay::show::flag_hunt
