/*
 * Runs a two-team capture-the-flag match, draws it and steers pawns through it. Each tick first
 * settles flags whose carrier is gone or whose time has run out, then adds or removes guard
 * drones, flies them, applies tags and finally handles touches, which can end the match. These
 * steps share the two Flag records, the capture counts, the drone list and a single timed notice
 * that the banner reads. Scene and hint leave that state unchanged: one turns it into props, the
 * other into a point for a pawn to head for.
 */
#include "kovali/gameplay/show/capture_the_flag.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "../palette.hpp"
#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/drones.hpp"
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/teams.hpp"

namespace kovali_gameplay::show::capture_the_flag {
namespace {

using namespace kovali_gameplay::show::palette;
using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;

constexpr std::uint8_t kWinCaps = 3;
// Times are in milliseconds of world.t. This one runs from the flag's t0, which restarts at every
// pickup, including one off the ground.
constexpr std::uint64_t kBurnOut = 20000;
constexpr std::uint64_t kLying = 6000;
// Holds back the flag's own team only; an opponent may pick a dropped flag up again at once.
constexpr std::uint64_t kOwnReturn = 1200;
// Shields a new carrier from tags by pawns. Guard drones do not look at it.
constexpr std::uint64_t kSafe = 1000;
constexpr std::uint64_t kFreeze = 800;
constexpr std::uint64_t kNotice = 2500;
constexpr std::uint64_t kCaptureNotice = 3500;
constexpr std::uint64_t kDroneAhead = 250;
constexpr float kTouch = 1.8f;
constexpr float kTag = 1.6f;
constexpr float kReach = 2.2f;  // height difference a touch allows
constexpr float kCircle = 3.5f;
constexpr float kPlatformTop = 2.6f;
// Limits the points, not the play: a sixth grab from the base still takes the flag but scores
// nothing. Likewise kMostStops is one allowance per pawn, shared by tags and returns.
constexpr std::uint8_t kMostGrabs = 5;
constexpr std::uint8_t kMostStops = 6;
// A run from anywhere on the deck is tested in at most 108 steps; more means a pawn far off it.
constexpr float kMostSteps = 120.0f;

// Keeps the lowest bit, so whatever the team number, the result is a valid index into the
// two-element arrays.
std::uint8_t side(std::uint8_t team) {
    return team & 1u;
}

std::uint32_t color(std::uint8_t team) {
    return teams::team(team).color;
}

// Two squares centred on x = -17 and x = 17, each reaching 4 units out, edges included; x = 13 is
// on, x = 12.9 is off.
bool on_platform(float x, float z) {
    return std::fabs(std::fabs(x) - 17.0f) <= 4.0f && std::fabs(z) <= 4.0f;
}

bool in_wall(float x, float z) {
    return std::fabs(x) < 8.2f && std::fabs(z) < 2.0f;
}

Vec3 base(std::uint8_t k) {
    return {0.0f, 0.0f, base_z(k)};
}

bool has_body(const Bodies& bodies, std::uint32_t id) {
    return std::any_of(bodies.begin(), bodies.end(), [&](const auto& b) { return b.first == id; });
}

// Where a pawn of the team stands again after a fall or a send-home: its place in the team's row.
void respawn_at_base(World& world, std::uint32_t id) {
    const Pawn* me = world.pawn(id);
    if (!me || me->out != 0)
        return;
    // Counts teammates listed ahead of this pawn, including those already out, so a pawn's place
    // does not shift when a teammate is eliminated. Places repeat after eight: the ninth teammate
    // shares x = -8.4 with the first.
    std::uint64_t k = 0;
    for (const Pawn& p : world.pawns) {
        if (p.id == id)
            break;
        if (side(p.team) == side(me->team))
            ++k;
    }
    // The row lies 3.5 units behind the team's base, on the side away from the centre.
    const float z = side(me->team) == 0 ? 27.5f : -27.5f;
    world.respawn(id, {(static_cast<float>(k % 8) - 3.5f) * 2.4f, 0.1f, z});
}

}  // namespace

float base_z(std::uint8_t k) {
    return side(k) == 0 ? 24.0f : -24.0f;
}

// Predicts the position from the last recorded place, velocity and time, so at, vel and t0 have to
// be written together, as fly does.
Vec3 Drone::pos(std::uint64_t now) const {
    return kit::drone_ahead({at[0], 0.0f, at[1]}, {vel[0], 0.0f, vel[1]}, t0, now, kDroneAhead);
}

// The seed affects just the phase angle, which shifts where on their paths the patrolling drones
// are.
State State::make(std::uint64_t seed) {
    State s{};
    s.phase = kit::unit(seed, 1) * kTwoPi;
    return s;
}

Stage State::stage() const {
    return Stage{30.0f, -10.0f, true, false, false, false, false};
}

// Even indices go to team 0's end and odd ones to team 1's, two per column. Index 5 gives column
// 2, so x = (2 - 3.5) * 2.4 = -3.6 and z = -27.5.
Vec3 State::spawn(std::uint64_t index) const {
    return {(static_cast<float>((index / 2) % 8) - 3.5f) * 2.4f, 0.1f,
            index % 2 == 0 ? 27.5f : -27.5f};
}

// Depends only on time, phase and captures, not on where the drone is, so run_is_clear can ask for
// places in the future. Slots 0 and 1 circle the base half a turn apart; higher slots sweep
// sideways in front of it.
Vec3 State::patrol(std::uint8_t k, std::uint8_t n, std::uint64_t t) const {
    // Each capture by the other side adds 20% to the pace. The factor scales the whole elapsed
    // time, so at t = 10000 the first capture moves u from 10 to 12 at once; the drone then flies
    // to the new point at the speed fly allows.
    const float j = 1.0f + 0.2f * static_cast<float>(caps[side(k) ^ 1u]);
    const float u = j * static_cast<float>(t) / 1000.0f;
    const float h = base_z(k);
    if (n <= 1) {
        const float a = 0.8f * u + static_cast<float>(n) * kPi + phase;
        return {5.4f * std::cos(a), 0.0f, h + 5.4f * std::sin(a)};
    }
    const float v = 0.5f * u + phase;
    float x = 0.0f;
    float d = 9.5f;
    if (n == 2) {
        x = 13.0f * std::sin(v);
    } else if (n == 3) {
        x = -13.0f * std::sin(v + 1.3f);
        d = 13.0f;
    } else {
        x = -13.0f * std::sin(v);
    }
    // Moves the sweep from the base toward the centre: for side 0, slot 2 runs along z = 24 - 9.5
    // = 14.5 and slot 3 along z = 11.
    return {x, 0.0f, side(k) == 0 ? h - d : h + d};
}

void State::start(World& world) {
    for (const Pawn& p : world.pawns)
        world.set_score(p.id, 40);
}

// Replaces the whole Flag, so the carrier, place and clock are cleared with the state. Callers
// must read what they need from the old Flag first.
void State::go_home(std::uint8_t k, std::uint64_t now) {
    flags[k] = Flag{};
    notice = {kReturned, k, saturating_add_u64(now, kNotice)};
}

// Clamps first, then picks the height from x and z alone, so a flag let go in mid-air lies on the
// floor or on a platform top. On a platform it is at 2.6, beyond the 2.2 reach of a pawn standing
// on the floor.
void State::drop(std::uint8_t k, Vec3 where, std::uint64_t now) {
    const float x = std::clamp(where.x, -28.0f, 28.0f);
    const float z = std::clamp(where.z, -28.0f, 28.0f);
    flags[k] = Flag{kDropped, 0, {x, on_platform(x, z) ? kPlatformTop : 0.0f, z}, now};
}

void State::send_home(World& world, std::uint32_t id) {
    // The effect has to come before the respawn, which changes the position it is drawn at.
    world.fx(FxKind::zap, world.pos(id) + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, kRed);
    respawn_at_base(world, id);
    world.freeze(id, kFreeze);
}

// With decided false the team argument is ignored and everyone finishes without the bonus. Setting
// ended makes later calls to tick and timeout return at once.
void State::win(World& world, bool decided, std::uint8_t team) {
    ended = true;
    for (const Pawn& p : world.pawns) {
        if (decided && side(p.team) == team && p.out == 0)
            world.add_score(p.id, 150);
        world.finish(p.id);
    }
}

// A carrier's fall sends the flag straight to its base, unlike a tag, which leaves it lying where
// the carrier was.
void State::fell(World& world, std::uint32_t id) {
    for (std::uint8_t k = 0; k < 2; ++k) {
        if (flags[k].state == kCarried && flags[k].by == id) {
            go_home(k, world.t);
            break;
        }
    }
    respawn_at_base(world, id);
}

void State::timeout(World& world) {
    if (ended)
        return;
    // On equal captures the second argument is false, so the team 0 passed along has no effect.
    win(world, caps[0] != caps[1], caps[0] < caps[1] ? 1 : 0);
}

void State::tick(World& world) {
    if (ended)
        return;
    const std::uint64_t now = world.t;
    // Taken once for the whole tick. Later steps send pawns home, so they use these ids but read
    // positions afresh from the world.
    const Bodies bodies = world.bodies();
    std::array<bool, 2> present{};
    for (const auto& b : bodies)
        present[side(world.team(b.first))] = true;

    // One branch at most runs per flag: a carrier with a body can burn out, a carrier without one
    // drops the flag at its last position, and a flag on the ground goes home after lying too
    // long. A flag dropped here starts its lying time now.
    for (std::uint8_t k = 0; k < 2; ++k) {
        Flag& f = flags[k];
        if (f.state == kCarried && has_body(bodies, f.by)) {
            if (now >= saturating_add_u64(f.t0, kBurnOut)) {
                // go_home overwrites the Flag that f refers to, so the effect and the hint must
                // use f.by before it is called.
                world.fx(FxKind::zap, world.pos(f.by) + Vec3{0.0f, 2.0f, 0.0f}, 2.0f, color(k));
                world.hint(f.by, "The flag burned out · it is back at its base");
                go_home(k, now);
            }
        } else if (f.state == kCarried) {
            drop(k, world.pos(f.by), now);
        } else if (f.state == kDropped && now >= saturating_add_u64(f.t0, kLying)) {
            go_home(k, now);
        }
    }

    // The order matters. New drones fly in the tick they appear, and a carrier caught by a drone
    // has lost the flag before tags looks for carriers. A winning touch returns early, so no play
    // hints follow the end.
    guards(world, present);
    fly(world, bodies);
    tags(world, bodies);
    if (touches(world, bodies))
        return;
    hints(world, bodies, present);
}

// Drones stand in for a side with nobody on the field. It gets three plus one per capture against
// it, up to five: after one capture four, after two five. They all vanish as soon as a teammate
// has a body.
void State::guards(World& world, const std::array<bool, 2>& present) {
    for (std::uint8_t k = 0; k < 2; ++k) {
        const std::size_t wanted =
            present[k] ? 0 : std::min<std::size_t>(static_cast<std::size_t>(caps[k ^ 1u]) + 3, 5);
        if (wanted == 0) {
            std::erase_if(drones, [&](const Drone& d) { return side(d.team) == k; });
            continue;
        }
        // The count doubles as the next free slot number. That holds because a side's drones are
        // added in slot order and removed only all together.
        const auto have = static_cast<std::size_t>(std::count_if(
            drones.begin(), drones.end(), [&](const Drone& d) { return side(d.team) == k; }));
        for (std::size_t n = have; n < wanted; ++n) {
            const auto slot = static_cast<std::uint8_t>(n);
            const Vec3 p = patrol(k, slot, world.t);
            drones.push_back(Drone{k, slot, {p.x, p.z}, {0.0f, 0.0f}, world.t, 0});
        }
    }
}

void State::fly(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    const float dt = static_cast<float>(world.dt) / 1000.0f;
    for (Drone& d : drones) {
        const std::uint8_t k = side(d.team);
        const float h = base_z(k);
        const Vec3 home{0.0f, 0.0f, h};
        const Vec3 old{d.at[0], 0.0f, d.at[1]};
        std::optional<std::pair<std::uint32_t, Vec3>> chase;
        const Flag& own = flags[k];
        // The carrier of this side's flag comes before other targets, at any height or sideways
        // distance, while it is within 26 units of the base along z. For side 0 that means z above
        // -2, just past the centre line.
        if (own.state == kCarried && has_body(bodies, own.by)) {
            const Vec3 c = world.pos(own.by);
            if (std::fabs(c.z - h) < 26.0f)
                chase = std::pair{own.by, c};
        }
        if (!chase) {
            float best = 0.0f;
            for (const auto& [id, at] : bodies) {
                const Vec3 p = world.pos(id);
                // The negated comparisons also skip a pawn whose position is not a number.
                if (side(world.team(id)) == k || !(p.y < 4.0f) ||
                    !(ground_distance(p, home) <= 16.0f))
                    continue;
                // A drone notices a pawn within 4.6 units but keeps one it already follows out to
                // 12, so stepping just outside the ring does not shake it off.
                const float reach = id == d.lock ? 12.0f : 4.6f;
                const float dist = ground_distance(p, old);
                if (!(dist < reach))
                    continue;
                if (!chase || total_less(dist, best)) {
                    chase = std::pair{id, p};
                    best = dist;
                }
            }
        }
        const Vec3 to = chase ? chase->second : patrol(k, d.n, now);
        // A chase starts slower than the patrol flight and gains 0.5 per capture against this
        // side: 10.3 at first, 11.3 after two.
        const float speed = chase ? 10.3f + 0.5f * static_cast<float>(caps[k ^ 1u]) : 12.0f;
        const Vec3 next = kit::step_toward(old, to, speed * dt);
        // Keeps the velocity finite when the tick length is zero.
        const float span = std::max(dt, 0.001f);
        d.vel = {(next.x - old.x) / span, (next.z - old.z) / span};
        d.at = {next.x, next.z};
        d.t0 = now;
        // Zero marks a drone without a target, here and where lock is read, so a pawn id of 0
        // would look like no chase.
        d.lock = chase ? chase->first : 0;

        // Anyone of the other side in range is caught, not just the pawn being chased. The height
        // limit of 2.4 spares a pawn standing on a platform top at 2.6. Positions are read again
        // because an earlier drone may already have sent the pawn home.
        for (const auto& [id, at] : bodies) {
            const Pawn* p = world.pawn(id);
            if (!p || p->out != 0 || side(p->team) == k || !(p->pos.y < 2.4f) ||
                !(ground_distance(p->pos, next) <= 1.5f))
                continue;
            // A catch returns the flag to its base instead of dropping it, so nobody can pick it
            // up on the spot.
            if (own.state == kCarried && own.by == id)
                go_home(k, now);
            send_home(world, id);
            world.hint(id, "Caught by a guard drone · back to base");
        }
    }
}

void State::tags(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    struct Tag {
        std::uint8_t k;
        std::uint32_t carrier;
        std::uint32_t by;
    };
    // Tags are gathered before they are applied. Two carriers that meet can tag each other in the
    // same tick; sending the first home at once would move it out of reach before the second was
    // tested.
    std::vector<Tag> found;
    for (std::uint8_t k = 0; k < 2; ++k) {
        const Flag& f = flags[k];
        if (f.state != kCarried)
            continue;
        const auto safe = safe_until.find(f.by);
        if (safe != safe_until.end() && safe->second > now)
            continue;
        const Vec3 c = world.pos(f.by);
        for (const auto& [id, at] : bodies) {
            const Pawn* p = world.pawn(id);
            if (!p || p->out != 0 || side(p->team) != k)
                continue;
            if (ground_distance(p->pos, c) <= kTag && std::fabs(p->pos.y - c.y) < kReach) {
                found.push_back({k, f.by, id});
                // One tagger per carrier, the first in body order, so the points are given once.
                break;
            }
        }
    }
    for (const Tag& t : found) {
        // The drop must read the carrier's position before send_home moves it.
        drop(t.k, world.pos(t.carrier), now);
        send_home(world, t.carrier);
        world.hint(t.carrier, "Tagged · the flag is down");
        notice = {kDown, t.k, saturating_add_u64(now, kNotice)};
        std::uint8_t& n = stops[t.by];
        if (n < kMostStops) {
            ++n;
            world.add_score(t.by, 15);
        }
    }
}

// Returns true only when a capture wins the match. Bodies are handled in list order, so when two
// pawns reach a flag in the same tick the earlier one gets it.
bool State::touches(World& world, const Bodies& bodies) {
    const std::uint64_t now = world.t;
    for (const auto& [id, at] : bodies) {
        const Pawn* me = world.pawn(id);
        if (!me)
            continue;
        const std::uint8_t t = side(me->team);
        const std::uint8_t e = t ^ 1u;
        const Vec3 p = me->pos;

        Flag& enemy = flags[e];
        if (enemy.state != kCarried) {
            const Vec3 spot = enemy.state == kHome ? base(e) : enemy.at;
            if (ground_distance(p, spot) <= kTouch && std::fabs(p.y - spot.y) < kReach) {
                // Only a grab from the base scores; picking the flag up off the ground pays
                // nothing.
                if (enemy.state == kHome) {
                    std::uint8_t& n = grabs[id];
                    if (n < kMostGrabs) {
                        ++n;
                        world.add_score(id, 10);
                    }
                }
                enemy = Flag{kCarried, id, {}, now};
                safe_until[id] = saturating_add_u64(now, kSafe);
                notice = {kTaken, e, saturating_add_u64(now, kNotice)};
                world.fx(FxKind::spark, p + Vec3{0.0f, 1.5f, 0.0f}, 2.5f, color(e));
            }
        }

        // Both flags are references to live state, so the capture test below sees a return made in
        // this same pass. A carrier who returns its own flag while standing in its circle scores
        // at once.
        const Flag& own = flags[t];
        if (own.state == kDropped && now >= saturating_add_u64(own.t0, kOwnReturn) &&
            ground_distance(p, own.at) <= kTouch && std::fabs(p.y - own.at.y) < kReach) {
            go_home(t, now);
            std::uint8_t& n = stops[id];
            if (n < kMostStops) {
                ++n;
                world.add_score(id, 10);
            }
            world.fx(FxKind::spark, p + Vec3{0.0f, 1.5f, 0.0f}, 2.0f, color(t));
        }

        // A capture needs the team's own flag at home. With both flags carried, neither side can
        // score until one comes back.
        if (enemy.state == kCarried && enemy.by == id && flags[t].state == kHome &&
            ground_distance(p, base(t)) <= kCircle && std::fabs(p.y) < kReach) {
            enemy = Flag{};
            // Stays at 255 instead of wrapping round to 0.
            caps[t] = caps[t] == 255 ? caps[t] : static_cast<std::uint8_t>(caps[t] + 1);
            notice = {kCapture, t, saturating_add_u64(now, kCaptureNotice)};
            world.add_score(id, 80);
            for (const auto& [other, where] : bodies) {
                const Pawn* o = world.pawn(other);
                if (other != id && o && o->out == 0 && side(o->team) == t)
                    world.add_score(other, 30);
            }
            world.fx(FxKind::blast, {0.0f, 1.5f, base_z(t)}, 5.0f, color(t));
            world.fx(FxKind::shock, {0.0f, 0.1f, base_z(t)}, 8.0f, color(t));
            if (caps[t] >= kWinCaps) {
                win(world, true, t);
                return true;
            }
        }
    }
    return false;
}

void State::hints(World& world, const Bodies& bodies, const std::array<bool, 2>& present) const {
    const std::uint64_t now = world.t;
    const std::uint64_t dt = world.dt;
    // True when this tick crosses a quarter-second mark: at now = 1010 with dt = 16, 1010 / 250 is
    // 4 and 994 / 250 is 3. The first test keeps the unsigned subtraction from wrapping below
    // zero.
    if (!(now < dt || now / 250 != (now - dt) / 250))
        return;
    for (const auto& [id, at] : bodies) {
        const Pawn* me = world.pawn(id);
        // Frozen pawns are skipped, so the message telling them why they were sent home is not
        // replaced here during the freeze.
        if (!me || now < me->frozen_until)
            continue;
        const std::uint8_t t = side(me->team);
        const std::uint8_t e = t ^ 1u;
        const Flag& enemy = flags[e];
        const Flag& own = flags[t];
        if (enemy.state == kCarried && enemy.by == id) {
            // The added second keeps the countdown from showing 0 while the flag is still held:
            // with 500 ms left it reads 1.
            const std::uint64_t s =
                saturating_sub(saturating_add_u64(enemy.t0, kBurnOut), now) / 1000 + 1;
            world.hint(id, own.state == kHome
                               ? fmt::format("You have the flag · get it home · {} s", s)
                               : fmt::format("Your flag must be home to score · {} s before "
                                             "this one burns out",
                                             s));
        } else if (own.state == kDropped) {
            world.hint(id, "Your flag is down · touch it to return it");
        } else if (own.state == kCarried) {
            world.hint(id, "Your flag is taken · tag the carrier");
        } else if (!present[e]) {
            world.hint(id, fmt::format("Captures {}/{} · slip between the drone rings", caps[t],
                                       kWinCaps));
        } else {
            world.hint(id, fmt::format("{} team · take the {} flag", teams::team(t).name,
                                       teams::team(e).name));
        }
    }
}

std::string State::banner(std::uint64_t t) const {
    const auto [kind, team, until] = notice;
    const std::string_view n = teams::team(team).name;
    // An unexpired notice takes precedence over the standing score line; kind 0 stands for no
    // notice.
    if (kind != 0 && t < until) {
        switch (kind) {
            case kTaken:
                return fmt::format("{} FLAG TAKEN", n);
            case kCapture:
                return fmt::format("{} CAPTURE · {} – {}", n, caps[0], caps[1]);
            case kReturned:
                return fmt::format("{} flag returned", n);
            default:
                return fmt::format("Carrier down · {} flag on the ground", n);
        }
    }
    if (!drones.empty())
        return fmt::format("Captures {}/{} · the guards speed up with every one",
                           std::max(caps[0], caps[1]), kWinCaps);
    return fmt::format("{} {} – {} {} · first to {}", teams::kTeams[0].name, caps[0], caps[1],
                       teams::kTeams[1].name, kWinCaps);
}

void State::scene(std::uint64_t now, std::optional<std::uint32_t>, Scene& props) const {
    props.wall(0x10000, 0.0f, 0.0f, 0.0f, 7.0f, 0.7f, 6.0f);
    props.platform(0x10001, {-17.0f, kPlatformTop, 0.0f}, 4.0f, 4.0f, kPlatformTop).color = kViolet;
    props.platform(0x10002, {17.0f, kPlatformTop, 0.0f}, 4.0f, 4.0f, kPlatformTop).color = kViolet;
    for (std::uint8_t k = 0; k < 2; ++k) {
        // Each side has its own block of prop ids, 0xa0000 and 0x140000, and the small offsets
        // below must stay distinct within it. Offsets 2 to 4 are the lamps.
        const std::uint32_t b = 0xa0000u * (k + 1u);
        const float z = base_z(k);
        const std::uint32_t c = color(k);
        Prop& circle = props.ring(b, 0.0f, z, 0.0f, kCircle);
        circle.color = c;
        circle.emissive = 2.0f;
        Prop& beacon = props.column(b + 1, 0.0f, z, 0.0f, 16.0f, 0.5f);
        beacon.color = c;
        beacon.alpha = 0.22f;
        for (std::uint32_t j = 1; j <= 3; ++j) {
            Prop& lamp =
                props.orb(b + 1 + j, {-3.2f + 1.6f * static_cast<float>(j), 5.5f, z}, 0.45f);
            // One lamp lights per capture. The three lamps match kWinCaps, so changing one calls
            // for changing the other.
            const bool lit = caps[k] >= j;
            lamp.color = c;
            lamp.emissive = lit ? 3.0f : 0.4f;
            lamp.alpha = lit ? 1.0f : 0.25f;
        }
        const Flag& f = flags[k];
        if (f.state == kCarried) {
            Prop& flag = props.flag(b + 6, {0.0f, 0.0f, z});
            flag.color = c;
            // A carried Flag holds no place of its own, so the prop is tied to the carrier's id.
            flag.anchor = f.by;
            const float gone = static_cast<float>(kit::drone_age(now, f.t0, kBurnOut)) /
                               static_cast<float>(kBurnOut);
            Prop& timer = props.add(b + 7, shape::disc, {0.0f, 0.04f, z}, {1.6f, 0.02f, 1.6f});
            timer.color = c;
            // The disc at the empty base empties as the carry time runs out: 5 s into the 20 it is
            // filled to 0.75.
            timer.set_fill(1.0f - gone);
            timer.alpha = (now / 250) % 2 == 0 ? 0.7f : 0.3f;
        } else if (f.state == kDropped) {
            props.flag(b + 6, f.at).color = c;
            const float gone =
                static_cast<float>(kit::drone_age(now, f.t0, kLying)) / static_cast<float>(kLying);
            Prop& timer =
                props.add(b + 7, shape::disc, f.at + Vec3{0.0f, 0.04f, 0.0f}, {2.0f, 0.02f, 2.0f});
            timer.color = c;
            timer.set_fill(1.0f - gone);
            timer.alpha = 0.6f;
            Prop& column =
                props.add(b + 8, shape::column, f.at + Vec3{0.0f, 4.5f, 0.0f}, {0.3f, 4.5f, 0.3f});
            column.color = c;
            column.alpha = 0.3f;
        } else {
            props.flag(b + 6, {0.0f, 0.0f, z}).color = c;
        }
        if (std::any_of(drones.begin(), drones.end(),
                        [&](const Drone& d) { return side(d.team) == k; })) {
            // Same radius as the circle flown by patrol slots 0 and 1.
            Prop& guarded = props.ring(b + 9, 0.0f, z, 0.0f, 5.4f);
            guarded.color = kRed;
            guarded.emissive = 0.6f;
            guarded.alpha = 0.25f;
        }
    }
    for (std::size_t i = 0; i < drones.size(); ++i) {
        const Drone& d = drones[i];
        // Masking to 16 bits keeps body ids below 0x1f0000, where the ring ids start.
        const auto k = static_cast<std::uint32_t>(i & 0xffff);
        const Vec3 p = d.pos(now);
        const bool chasing = d.lock != 0;
        Prop& body = props.add(0x1e0000 + k, shape::drone, {p.x, 1.4f, p.z}, {0.7f, 0.7f, 0.7f});
        body.color = chasing ? kRed : kAmber;
        body.emissive = chasing ? 3.0f : 1.5f;
        // Taking x before z measures the angle from the z axis, so a drone flying toward +z has
        // yaw 0.
        body.yaw = std::atan2(d.vel[0], d.vel[1]);
        // Shows the 4.6 units within which fly picks a new target.
        Prop& ring = props.ring(0x1f0000 + k, p.x, p.z, 0.0f, 4.6f);
        ring.color = kRed;
        ring.emissive = chasing ? 2.5f : 1.2f;
        ring.alpha = chasing ? 0.9f : 0.45f;
    }
}

// Gives the next point to walk to, not a whole path, so callers ask again as the pawn moves.
// Multiplying z by sign makes c grow toward the goal's half, letting one set of limits serve both
// directions.
Vec3 route(Vec3 from, Vec3 goal, float bias) {
    const float sign = goal.z < 0.0f ? -1.0f : 1.0f;
    const float c = from.z * sign;
    if (c > 4.6f || from.y > 1.5f)
        return goal;
    // The inner lanes pass between the wall and the platforms, the outer ones outside the
    // platforms.
    constexpr float kLanes[4] = {-25.5f, -10.0f, 10.0f, 25.5f};
    float lane = kLanes[0];
    float best = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        const float l = kLanes[i];
        // The small bias term settles ties. From x = 0 to x = 0 both inner lanes cost 20; a bias
        // of 1 makes them 19.9 at x = 10 and 20.1 at x = -10, so pawns split up by bias.
        const float cost = std::fabs(from.x - l) + std::fabs(goal.x - l) - bias * l * 0.01f;
        if (i == 0 || total_less(cost, best)) {
            lane = l;
            best = cost;
        }
    }
    const float ax = std::fabs(from.x);
    const bool in_gap = (ax > 7.9f && ax < 12.4f) || ax > 21.6f;
    // A pawn lined up with a gap and near the middle goes straight through. The lane entry at c =
    // -5.6 already passes the -6.4 limit, and the exit at 5.8 lies beyond the 4.6 at which the
    // goal itself is returned.
    if (in_gap && c > -6.4f)
        return {from.x, 0.0f, sign * 5.8f};
    return {lane, 0.0f, -sign * 5.6f};
}

// Plays out a straight run to the side's base at 12 units per second in steps of 50 ms, with a
// quarter second added at the end. A distance of 21 takes 2 s, about 40 steps.
bool State::run_is_clear(std::uint8_t t, Vec3 from, std::uint64_t now) const {
    const std::uint8_t k = side(t);
    const Vec3 target = base(k);
    const float d = ground_distance(from, target);
    const float steps = ((d / 12.0f) + 0.25f) / 0.05f;
    // Written as a negation so that a distance that is not a number is refused too, before the
    // conversion to an integer.
    if (!(steps <= kMostSteps))
        return false;
    const auto n = static_cast<std::uint32_t>(steps);
    const float dx = d > 0.0f ? (target.x - from.x) / d : 0.0f;
    const float dz = d > 0.0f ? (target.z - from.z) / d : 0.0f;
    for (std::uint32_t i = 0; i <= n; ++i) {
        const auto h = static_cast<std::uint64_t>(static_cast<float>(i) * 0.05f * 1000.0f);
        const float run = std::min(12.0f * static_cast<float>(h) / 1000.0f, d);
        const Vec3 runner{from.x + dx * run, 0.0f, from.z + dz * run};
        for (const Drone& drone : drones) {
            if (side(drone.team) != k)
                continue;
            const Vec3 at = drone.pos(now);
            Vec3 where = at;
            float radius = 7.6f;
            // A drone without a target and close to its path can be foretold with patrol, so 5.1
            // is enough, half a unit more than its reach. One that is chasing or flying back
            // cannot, so its present place counts with a wider radius.
            if (drone.lock == 0 && ground_distance(at, patrol(k, drone.n, now)) <= 1.0f) {
                where = patrol(k, drone.n, saturating_add_u64(now, h));
                radius = 5.1f;
            }
            if (ground_distance(runner, where) <= radius)
                return false;
        }
    }
    return true;
}

Guide State::hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const {
    const std::uint8_t t = side(pawn.team);
    const std::uint8_t e = t ^ 1u;
    // Splits pawns by even and odd id so that they favour opposite lanes and waiting spots.
    const float bias = pawn.id % 2 == 0 ? 1.0f : -1.0f;
    const Vec3 p = pawn.pos;
    const auto to = [&](Vec3 q) { return Guide{route(p, q, bias), false}; };
    const Pawn* enemy_near =
        kit::nearest_pawn(pawn, all, [&](const Pawn& o) { return side(o.team) == e; });

    // Every third teammate in list order defends: indices 1, 4, 7 and so on. A lone pawn has index
    // 0 and attacks.
    bool defender = false;
    {
        std::size_t index = 0;
        for (const Pawn& o : all) {
            if (o.id == pawn.id) {
                defender = index % 3 == 1;
                break;
            }
            if (side(o.team) == t)
                ++index;
        }
    }
    const auto guard = [&]() {
        const Vec3 home = base(t);
        const Vec3 foe = enemy_near ? enemy_near->pos : Vec3{};
        const float l = ground_distance(foe, home);
        // Stands between the base and the nearest opponent at 4.5, 6.5 or 8.5 units, by id, so
        // defenders do not pile up. A foe right on the base would mean dividing by zero, so the
        // base itself is used then.
        const float r = 4.5f + 2.0f * static_cast<float>(pawn.id % 3);
        Vec3 point = home;
        if (!(l < 0.0001f))
            point = {home.x + r * (foe.x - home.x) / l, 0.0f, home.z + r * (foe.z - home.z) / l};
        return to(point);
    };
    const auto attack = [&]() -> Guide {
        const Flag& f = flags[e];
        if (f.state == kCarried)
            return guard();
        const Vec3 target = f.state == kHome ? base(e) : f.at;
        const bool guarded = std::any_of(drones.begin(), drones.end(),
                                         [&](const Drone& d) { return side(d.team) == e; });
        if (guarded) {
            if (f.state == kDropped)
                return to(target);
            // A waiting spot 5.2 units into the guarded half, since 0.2166667 * 24 = 5.2, and 4
            // units to one side. It is about 19.2 from the base, inside the 21 from which a run
            // may start.
            const Vec3 wait{4.0f * bias, 0.0f, 0.2166667f * base_z(e)};
            const float d = ground_distance(p, target);
            if (std::fabs(p.z) > 4.8f && d < 21.0f && run_is_clear(e, p, now))
                return Guide{target, false};
            if (ground_distance(p, wait) <= 1.5f || d < 17.0f)
                return Guide{wait, false};
            return to(wait);
        }
        // The draw changes with each 2.5 s window and with the pawn's id; below 0.3 the pawn gets
        // an empty Guide for that window.
        if (kit::unit(static_cast<std::uint64_t>(pawn.id) * 977u, now / 2500) >= 0.3f)
            return to(target);
        return Guide{};
    };

    const Flag& own = flags[t];
    const bool carrier = (flags[0].state == kCarried && flags[0].by == pawn.id) ||
                         (flags[1].state == kCarried && flags[1].by == pawn.id);
    if (carrier) {
        const Vec3 home = base(t);
        std::vector<Vec3> threats;
        for (const Drone& d : drones) {
            const Vec3 at = d.pos(now);
            if (ground_distance(at, p) <= 9.0f)
                threats.push_back(at);
        }
        if (threats.empty()) {
            // With its own flag away the carrier cannot score, so once within 6 units of the base
            // it waits there, and backs off from an opponent closer than 9.
            if (own.state == kHome || ground_distance(p, home) > 6.0f)
                return to(home);
            const float d = enemy_near ? ground_distance(p, enemy_near->pos) : 0.0f;
            if (!enemy_near || !(d <= 9.0f))
                return Guide{home, false};
            float ox = 0.0f;
            float oz = 0.0f;
            if (!(d < 0.0001f)) {
                ox = (p.x - enemy_near->pos.x) / d;
                oz = (p.z - enemy_near->pos.z) / d;
            }
            return Guide{Vec3{std::clamp(p.x + 6.0f * ox, -26.0f, 26.0f), 0.0f,
                              std::clamp(home.z + 3.0f * oz, -28.0f, 28.0f)},
                         false};
        }
        // With drones near, sixteen directions are compared by their distance from the closest
        // drone five units ahead, plus up to 2 for following the route. At a clearance of 6,
        // heading straight along the route scores 8 and going across it 6.
        const Vec3 r = route(p, home, bias);
        const float l = ground_distance(p, r);
        const float ux = l < 0.0001f ? 0.0f : (r.x - p.x) / l;
        const float uz = l < 0.0001f ? 0.0f : (r.z - p.z) / l;
        float best = 0.0f;
        Vec3 way{};
        for (std::uint32_t i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * kPi / 8.0f;
            const float wx = std::cos(a);
            const float wz = std::sin(a);
            const float px = std::clamp(p.x + 5.0f * wx, -28.0f, 28.0f);
            const float pz = std::clamp(p.z + 5.0f * wz, -28.0f, 28.0f);
            float m = 99.0f;
            for (const Vec3& threat : threats)
                m = std::min(m, ground_distance({px, 0.0f, pz}, threat));
            // The halfway point is tested too, because a five-unit step could clear the wall's
            // four-unit depth without its end touching it.
            const float hx = p.x + 2.5f * wx;
            const float hz = p.z + 2.5f * wz;
            const bool blocked =
                in_wall(px, pz) || on_platform(px, pz) || in_wall(hx, hz) || on_platform(hx, hz);
            // The penalty of 50 outweighs clearance and route together in practice, as threats are
            // within 9 units, so a blocked way is taken only when the others are blocked as well.
            const float score = m + 2.0f * (ux * wx + uz * wz) - (blocked ? 50.0f : 0.0f);
            if (i == 0 || !total_less(score, best)) {
                best = score;
                way = {wx, 0.0f, wz};
            }
        }
        return Guide{Vec3{p.x + 8.0f * way.x, 0.0f, p.z + 8.0f * way.z}, false};
    }

    if (own.state == kCarried) {
        const auto c =
            std::find_if(all.begin(), all.end(), [&](const Pawn& o) { return o.id == own.by; });
        // The carrier may be absent from the given pawns; then the pawn plays its usual role.
        if (c == all.end())
            return defender ? guard() : attack();
        // Defenders go after the carrier from any distance, others only from within 14 units, so
        // an attack is not given up for a far-off chase.
        if (defender || ground_distance(p, c->pos) <= 14.0f)
            return to(c->pos);
        return attack();
    }
    if (own.state == kDropped) {
        if (defender || ground_distance(p, own.at) <= 14.0f)
            return to(own.at);
        return attack();
    }
    return defender ? guard() : attack();
}

}  // namespace kovali_gameplay::show::capture_the_flag

// Checks a State record and describes the first bad value found; an empty result means it passed.
// The flag test relies on kDropped being the highest flag state, so a state added above it would
// be refused here.
std::optional<std::string> kovali_gameplay::json::Record<
    kovali_gameplay::show::capture_the_flag::State>::check(const State& s) {
    for (const auto& f : s.flags) {
        if (f.state > kovali_gameplay::show::capture_the_flag::kDropped)
            return fmt::format("flag state {}", f.state);
    }
    for (const auto& d : s.drones) {
        if (d.team > 1)
            return fmt::format("drone team {}", d.team);
    }
    return std::nullopt;
}
