/*
 * Each step flies the drones first, then drops the hacks and tethers of people no longer on the
 * street, then runs every player's hack and tether. A finished hack stops a car, jams a police
 * drone, or darkens a courier and sets an idle police drone on the player; that chase is first
 * flown in the next step. Chases end in a lost player, a jam, or a full scan that summons the
 * officer through StreetFights. Hacks and tethers sit in flat lists holding at most one entry per
 * player. The const methods copy this state into the outgoing entities and mission updates.
 */
#include "street_drones.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "kovali/gameplay/mission/kit.hpp"

namespace devserver {
namespace {

namespace kit = kovali_gameplay::mission::kit;

constexpr float kChaseSpeed = 12.0f;  // the police drone's, metres a second
constexpr float kChaseHeight = 6.0f;  // above the chased player
constexpr float kOutSeconds = 20.0f;  // a cracked courier stays dark
constexpr float kJamSeconds = 8.0f;
constexpr float kCarStopSeconds = 8.0f;
constexpr float kEyeHeight = 0.5f;
constexpr float kPullSpeed = 8.0f;
constexpr std::size_t kMaxPaid = 256;

// Angle 0 lies on the -z side of the centre and a growing angle heads towards +x. The first
// courier, centred at (0, 9, 6) with radius 18, starts at (0, 9, -12).
Point loop_point(const Drone& d) {
    return {d.centre.x + d.radius * std::sin(d.angle), d.centre.y,
            d.centre.z - d.radius * std::cos(d.angle)};
}

// Moves `at` towards `to` by at most `step` metres; true once there.
bool move_towards(Point& at, Point to, float step) {
    const float d = distance(at, to);
    // Snapping to the goal prevents overshoot, and it also catches a distance of 0 before the
    // division below.
    if (d <= step) {
        at = to;
        return true;
    }
    at = {at.x + (to.x - at.x) / d * step, at.y + (to.y - at.y) / d * step,
          at.z + (to.z - at.z) / d * step};
    return false;
}

kovali_gameplay::Vec3 vec(Point p) {
    return {p.x, p.y, p.z};
}

Point eye_of(const Person& p) {
    return {p.at.x, p.at.y + kEyeHeight, p.at.z};
}

}  // namespace

std::vector<Drone> demo_drones() {
    Drone courier;
    courier.id = kFirstDroneId;
    courier.centre = {0.0f, 9.0f, 6.0f};
    courier.radius = 18.0f;
    courier.speed = 6.0f;
    Drone second = courier;
    second.id = kFirstDroneId + 1;
    second.centre.y = 12.0f;
    second.radius = 26.0f;
    second.speed = -7.0f;
    // Half a turn puts it on the far side of its loop from the first courier, at z = 6 + 26 = 32.
    second.angle = std::numbers::pi_v<float>;
    Drone police;
    police.id = kFirstDroneId + 2;
    police.police = true;
    police.centre = {0.0f, 15.0f, 6.0f};
    police.radius = 32.0f;
    police.speed = 9.0f;
    std::vector<Drone> drones{courier, second, police};
    // Without this the drones would start at a default position and first have to fly to their
    // loops.
    for (Drone& d : drones)
        d.at = loop_point(d);
    return drones;
}

StreetDrones::StreetDrones(std::vector<Drone> drones, float hack_let_go_seconds,
                           float tether_seconds, float scan_seconds)
    : drones_(std::move(drones)),
      hack_let_go_seconds_(hack_let_go_seconds),
      tether_seconds_(tether_seconds),
      scan_seconds_(scan_seconds) {
    // Surplus drones are cut from the end. The list keeps its size from here on.
    if (drones_.size() > kMaxDrones)
        drones_.resize(kMaxDrones);
}

// With a radius of 0 the loop shrinks to its centre, so fly() holds the drone there. A police
// drone can still leave to chase, and returns to this point afterwards.
void StreetDrones::hover(std::uint32_t id, Point at) {
    for (Drone& drone : drones_)
        if (drone.id == id) {
            drone.centre = at;
            drone.radius = 0.0f;
            drone.speed = 0.0f;
            drone.at = at;
        }
}

// Filling the scan is enough, since fly() tests for a full scan even when the player has moved out
// of scan reach. A jam, or a player gone or beyond kLostReach, still ends the chase first.
void StreetDrones::end_scans() {
    for (Drone& drone : drones_)
        if (drone.chasing != 0 && drone.scan > 0.0f)
            drone.scan = 1.0f;
}

void StreetDrones::fly(Drone& drone, float dt, const std::vector<Person*>& people,
                       StreetFights& fights, const Reply& reply) {
    // The countdown stops at exactly 0, which the tests for an available drone compare against. A
    // dark courier keeps flying its loop; only a jammed police drone stands still.
    drone.out = std::max(0.0f, drone.out - dt);
    const Point before = drone.at;
    if (drone.police && drone.out > 0.0f)
        return;  // jammed: it hangs where it is
    // May be the end iterator. It is dereferenced only after the check below has cleared a chase
    // whose player is gone.
    const auto chased = std::ranges::find(people, drone.chasing, &Person::id);
    if (drone.chasing != 0 && chased == people.end()) {
        drone.chasing = 0;
        drone.scan = 0.0f;
    }
    if (drone.chasing != 0) {
        const Person& suspect = **chased;
        // Measured along the ground and before this step's move, so the drone's height above the
        // player does not count against the scan.
        const float across = ground_distance(drone.at, suspect.at);
        if (across > kLostReach) {
            reply(suspect.id, "POLICE_LOST");
            drone.chasing = 0;
            drone.scan = 0.0f;
        } else {
            move_towards(drone.at, {suspect.at.x, suspect.at.y + kChaseHeight, suspect.at.z},
                         kChaseSpeed * dt);
            if (across <= kScanReach) {
                // A scan of exactly 0 marks its first step, so the line is printed once per scan.
                // Progress is kept, not lowered, while the player is out of reach.
                if (drone.scan == 0.0f) {
                    std::printf("POLICE_SCAN drone=%u player=%u\n", drone.id, suspect.id);
                    std::fflush(stdout);
                }
                drone.scan = std::min(1.0f, drone.scan + dt / scan_seconds_);
            }
            if (drone.scan >= 1.0f) {
                std::printf("POLICE_IDENTIFIED drone=%u player=%u\n", drone.id, suspect.id);
                std::fflush(stdout);
                reply(suspect.id, "POLICE_IDENTIFIED");
                fights.summon(suspect.id);
                drone.chasing = 0;
                drone.scan = 0.0f;
            }
        }
    } else {
        // Along its loop; back to it first when a chase took it away.
        const Point on_loop = loop_point(drone);
        // The angle stands still during the return, so the drone heads for a fixed point and
        // resumes the loop from there.
        if (distance(drone.at, on_loop) > 1.0f) {
            move_towards(drone.at, on_loop, kChaseSpeed * dt);
        } else {
            // Speed over radius gives radians a second: 6 / 18 is a third of a radian, about 19
            // seconds a lap. The remainder keeps the angle within half a turn of 0, and the test
            // keeps a hovering drone from dividing by 0.
            if (drone.radius > 0.0f)
                drone.angle = std::remainder(drone.angle + drone.speed / drone.radius * dt,
                                             2.0f * std::numbers::pi_v<float>);
            drone.at = loop_point(drone);
        }
    }
    // A drone that has not moved across the ground keeps its heading. Yaw 0 faces -z, hence both
    // signs are negated.
    if (std::hypot(drone.at.x - before.x, drone.at.z - before.z) > 1e-4f)
        drone.yaw = std::atan2(-(drone.at.x - before.x), -(drone.at.z - before.z));
}

void StreetDrones::finish(Person& player, const Hack& hack, StreetCars& cars, const Wallet& wallet,
                          const Reply& reply) {
    std::printf("HACK_DONE player=%u target=%u\n", player.id, hack.target);
    std::fflush(stdout);
    if (StreetCar* car = cars.car(hack.target)) {
        car->stopped = kCarStopSeconds;
        reply(player.id, "HACK_CAR");
        return;
    }
    const auto drone = std::ranges::find(drones_, hack.target, &Drone::id);
    if (drone == drones_.end())
        return;
    if (drone->police) {
        drone->out = kJamSeconds;
        // Jamming also calls off the chase, and the scan starts from nothing in the next one.
        drone->chasing = 0;
        drone->scan = 0.0f;
        reply(player.id, "POLICE_JAMMED");
        return;
    }
    drone->out = kOutSeconds;
    // Each courier pays a given player once. When its list is full it pays nobody new, though it
    // still goes dark and still draws the police.
    if (std::ranges::find(drone->paid, player.id) != drone->paid.end() ||
        drone->paid.size() >= kMaxPaid) {
        reply(player.id, "HACK_PAID_NONE");
    } else if (wallet && wallet(player.id, kCourierPay)) {
        // Noted only after the wallet has accepted the pay, so a player left unpaid can earn it
        // from this courier later.
        drone->paid.push_back(player.id);
        reply(player.id, "HACK_PAID");
    } else {
        reply(player.id, "HACK_UNPAID");
    }
    // Cracking a courier is noticed: the police drone comes for the player.
    for (Drone& police : drones_)
        if (police.police && police.out == 0.0f && police.chasing == 0) {
            // Only the first idle, unjammed police drone is sent. If there is none, the player
            // gets no POLICE_SENT.
            police.chasing = player.id;
            police.scan = 0.0f;
            reply(player.id, "POLICE_SENT");
            break;
        }
}

void StreetDrones::hack(Person& player, float dt, StreetCars& cars, StreetFights& fights,
                        const Wallet& wallet, const Reply& reply) {
    // Erasing invalidates this iterator, so each branch that erases through it returns at once.
    const auto current = std::ranges::find(hacks_, player.id, &Hack::player);
    if (fights.down(player.id)) {
        if (current != hacks_.end())
            hacks_.erase(current);
        return;
    }
    if (!player.input.hack) {
        // Let go for longer than the hack's let-go time, it starts over at the next press.
        if (current != hacks_.end() && (current->let_go += dt) > hack_let_go_seconds_)
            hacks_.erase(current);
        return;
    }
    if (cars.car_of(player.id) != nullptr || fights.hack_locked(player.id) > 0.0f) {
        // Answered only on the press, so holding the key does not repeat the message every step.
        if (player.presses.hack)
            reply(player.id, cars.car_of(player.id) != nullptr ? "EXIT_VEHICLE" : "HACK_LOCKED");
        if (current != hacks_.end())
            hacks_.erase(current);
        return;
    }
    // The targets and the pick the client's hack offer uses, so what it offers is what runs.
    const Point eye = eye_of(player);
    const Point aim = aim_direction(player.input);
    std::vector<kit::Target> targets;
    for (const Drone& drone : drones_)
        if (drone.out == 0.0f)
            targets.push_back(drone.police ? kit::Target{drone.id, vec(drone.at), 22.0f, 1600}
                                           : kit::Target{drone.id, vec(drone.at), 26.0f, 1400});
    for (const StreetCar& car : cars.cars())
        if (car.stopped == 0.0f)
            targets.push_back({car.id, {car.x, 0.4f, car.z}, 24.0f, 1000});
    const std::optional<kit::Target> picked = kit::pick(vec(eye), vec(aim), targets);
    // Aiming at nothing drops the hack at once; the let-go time covers only a released key.
    if (!picked) {
        if (current != hacks_.end())
            hacks_.erase(current);
        return;
    }
    const std::uint32_t target = picked->id;
    const Point end{picked->pos.x, picked->pos.y, picked->pos.z};
    // Taken as a pointer because push_back may move the list and leave `current` dangling.
    Hack* running = current != hacks_.end() ? &*current : nullptr;
    if (running == nullptr) {
        hacks_.push_back(Hack{player.id, target, end, 0.0f, 0.0f});
        running = &hacks_.back();
    }
    // Swinging the aim to another target starts again from 0, so progress never carries over.
    if (running->target != target)
        *running = Hack{player.id, target, end, 0.0f, 0.0f};
    // The target may be moving, so the end of the link is refreshed each step.
    running->at = end;
    running->let_go = 0.0f;
    // The target's `ms` is the full hacking time. A courier's 1400 at a dt of 0.05 adds 50 / 1400,
    // about 0.036 a step, so it takes about 28 steps.
    running->progress =
        std::min(1.0f, running->progress + dt * 1000.0f / static_cast<float>(picked->ms));
    if (running->progress >= 1.0f) {
        // Copied first, because the erase below destroys the entry `running` points to.
        const Hack done = *running;
        std::erase_if(hacks_, [&](const Hack& h) { return h.player == player.id; });
        finish(player, done, cars, wallet, reply);
    }
}

void StreetDrones::tether(Person& player, float dt) {
    const auto line = std::ranges::find(tethers_, player.id, &Tether::player);
    // A press while a tether is already up is ignored: the old line runs out its time.
    if (player.presses.grapple && line == tethers_.end()) {
        const Point eye = eye_of(player);
        const Point aim = aim_direction(player.input);
        Point anchor{eye.x + aim.x * kTetherReach, eye.y + aim.y * kTetherReach,
                     eye.z + aim.z * kTetherReach};
        // Aiming level or downwards still hangs the anchor at least 3 metres up.
        anchor.y = std::max(anchor.y, 3.0f);
        tethers_.push_back(Tether{player.id, anchor, tether_seconds_});
        std::printf("TETHER player=%u x=%.1f y=%.1f z=%.1f\n", player.id, anchor.x, anchor.y,
                    anchor.z);
        std::fflush(stdout);
        return;
    }
    if (line == tethers_.end())
        return;
    // The step that throws the line returns above, so time and pull begin with the next one.
    line->left -= dt;
    if (line->left <= 0.0f) {
        std::printf("TETHER_END player=%u\n", player.id);
        std::fflush(stdout);
        tethers_.erase(line);
        return;
    }
    // Pulled along the line, over the ground, up to beneath its anchor.
    Point ground = player.at;
    // Only x and z change; the player's height is kept. At 8 metres a second for 1.5 seconds the
    // pull covers about 12 metres, so a level throw of 20 ends short of its anchor.
    if (ground_distance(ground, line->anchor) > 1.5f)
        move_towards(ground, {line->anchor.x, player.at.y, line->anchor.z}, kPullSpeed * dt);
    player.at = ground;
}

void StreetDrones::step(float dt, std::vector<Person*>& people, StreetCars& cars,
                        StreetFights& fights, const Wallet& wallet, const Reply& reply) {
    for (Drone& drone : drones_)
        fly(drone, dt, people, fights, reply);
    // Done before the players are stepped, so someone who left does not leave a link or line
    // behind.
    std::erase_if(hacks_, [&](const Hack& h) {
        return std::ranges::find(people, h.player, &Person::id) == people.end();
    });
    std::erase_if(tethers_, [&](const Tether& t) {
        return std::ranges::find(people, t.player, &Person::id) == people.end();
    });
    for (Person* person : people) {
        if (!person->player)
            continue;
        hack(*person, dt, cars, fights, wallet, reply);
        if (cars.car_of(person->id) == nullptr && !fights.down(person->id))
            tether(*person, dt);
    }
}

void StreetDrones::dress(protocol::EntityState& person) const {
    const auto hack = std::ranges::find(hacks_, person.id, &Hack::player);
    if (hack != hacks_.end())
        person.hack = {hack->at.x, hack->at.y, hack->at.z, hack->progress};
    const auto line = std::ranges::find(tethers_, person.id, &Tether::player);
    if (line != tethers_.end())
        person.tether = {line->anchor.x, line->anchor.y, line->anchor.z};
}

void StreetDrones::add_entities(std::vector<protocol::EntityState>& out) const {
    for (const Drone& drone : drones_) {
        protocol::EntityState entity;
        entity.id = drone.id;
        entity.name = drone.police ? "Police drone" : "Courier drone";
        entity.transform.emplace(pose(drone.at, drone.yaw));
        entity.render = protocol::entity_state::Render{drone.police ? "city/police-drone"
                                                                    : "city/courier-drone"};
        if (drone.out > 0.0f)
            entity.animation_state = drone.police ? "Jammed" : "Dark";
        // The player is looked up among the entities already in `out`, so people must be added
        // before the drones or the beam is left out.
        if (drone.police && drone.chasing != 0) {
            // The scan beam: the chased player and how far the scan has come.
            const auto suspect = std::ranges::find(out, drone.chasing, &protocol::EntityState::id);
            if (suspect != out.end() && suspect->transform)
                entity.hack = {suspect->transform->x, suspect->transform->y, suspect->transform->z,
                               drone.scan};
        }
        out.push_back(std::move(entity));
    }
}

// The test against 0 matters because an idle drone's `chasing` is 0 too. Without a chase the
// update is left as it was.
void StreetDrones::mission(std::uint32_t player, protocol::MissionUpdate& update) const {
    for (const Drone& drone : drones_)
        if (drone.police && drone.chasing == player && player != 0)
            update.police_unit = drone.id;
}

}  // namespace devserver
