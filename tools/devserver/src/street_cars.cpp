/*
 * Runs the street's drivable cars: people claim them, drive them, get out of them and are knocked
 * aside by them. A car goes from Parked through Entering, Driving and Exiting back to Parked, and
 * its `driver` id, 0 when free, is what ties it to a person. step() handles the interact presses
 * first, then advances each car, carries its driver along and tests for people hit. dress() and
 * add_entities() only read the resulting state to fill in what is sent to clients, so they belong
 * after the step.
 */
#include "street_cars.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace devserver {
namespace {

constexpr float kWheelbase = 2.7f;
constexpr float kWheelRadius = 0.35f;
constexpr float kMaxSteer = 0.55f;   // radians
constexpr float kSteerRate = 2.5f;   // radians a second
constexpr float kAccel = 6.0f;       // m/s² at full throttle
constexpr float kBrake = 12.0f;      // m/s² on the brake
constexpr float kCoastDrag = 1.5f;   // m/s² rolling with no pedal
constexpr float kTopSpeed = 30.0f;   // m/s forward
constexpr float kTopReverse = 6.0f;  // m/s backward
constexpr float kHitRadius = 1.8f;   // metres from the car's centre
// The height given to a person in or beside a car; the cars themselves lie at y 0.
constexpr float kStandingHeight = 0.8f;
// The driver's door beside the seat, in the car's frame (x right, z back), and a step out.
constexpr float kDoorX = 1.0f;
constexpr float kDoorZ = 0.2f;
constexpr float kStepOut = 0.7f;

// Turns an offset in the car's frame into a world offset. At yaw 0 the car faces -z and its right
// is +x; at a yaw of a quarter turn it faces -x and its right is -z.
Point rotate(float x, float z, float yaw) {
    return {x * std::cos(yaw) + z * std::sin(yaw), 0.0f, -x * std::sin(yaw) + z * std::cos(yaw)};
}

// One line per change of a car's phase, so a run can be followed from outside.
void say(const StreetCar& car, std::uint32_t driver) {
    std::printf("CAR id=%u driver=%u phase=%s x=%.1f z=%.1f\n", car.id, driver, car.phase.c_str(),
                car.x, car.z);
    std::fflush(stdout);
}

// One line each time a driven car has covered another kDrivenLineMetres since its driver got in.
constexpr float kDrivenLineMetres = 5.0f;
// Compares whole 5 m marks before and after the move: going from 4.9 to 5.2 prints metres=5, going
// from 5.2 to 5.4 prints nothing. A step that passes several marks prints only the last.
void say_driven(const StreetCar& car, float before) {
    const auto metres = [](float d) { return static_cast<int>(d / kDrivenLineMetres); };
    if (metres(car.distance) == metres(before))
        return;
    std::printf("CAR_DRIVEN id=%u driver=%u metres=%d\n", car.id, car.driver,
                metres(car.distance) * static_cast<int>(kDrivenLineMetres));
    std::fflush(stdout);
}

// Stops at the target instead of overshooting, so a braked car comes to rest exactly at 0 and does
// not swing into reverse.
float approach(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

std::vector<StreetCar> parked_by_spawn() {
    StreetCar sedan;
    sedan.id = kFirstStreetCarId;
    sedan.name = "Parked sedan";
    sedan.model = "vehicles/sedan.glb";
    sedan.x = 3.5f;
    sedan.z = -2.5f;
    // Copying the sedan gives the van the same z and heading; only what is set below differs.
    StreetCar van = sedan;
    van.id = kFirstStreetCarId + 1;
    van.name = "Delivery van";
    van.model = "vehicles/van.glb";
    van.x = 8.0f;
    return {sedan, van};
}

StreetCars::StreetCars(std::vector<StreetCar> cars, float enter_seconds, float exit_seconds)
    : cars_(std::move(cars)), enter_seconds_(enter_seconds), exit_seconds_(exit_seconds) {
    // Cars beyond the limit are dropped from the end of the list.
    if (cars_.size() > kMaxStreetCars)
        cars_.resize(kMaxStreetCars);
}

// A point 1.7 m to the car's right, clear of the body. For a car at (3.5, -2.5) with yaw 0 it is
// (5.2, 0.8, -2.3).
Point StreetCars::door(const StreetCar& car) {
    const Point side = rotate(kDoorX + kStepOut, kDoorZ, car.yaw);
    return {car.x + side.x, kStandingHeight, car.z + side.z};
}

const StreetCar* StreetCars::car_of(std::uint32_t player) const {
    const auto it = std::ranges::find(cars_, player, &StreetCar::driver);
    // Free cars carry driver 0, so without the check on `player` an id of 0 would match the first
    // parked car.
    return player != 0 && it != cars_.end() ? &*it : nullptr;
}

StreetCar* StreetCars::car(std::uint32_t id) {
    const auto it = std::ranges::find(cars_, id, &StreetCar::id);
    return it != cars_.end() ? &*it : nullptr;
}

StreetCar* StreetCars::driven(std::uint32_t player) {
    const auto it = std::ranges::find(cars_, player, &StreetCar::driver);
    return player != 0 && it != cars_.end() ? &*it : nullptr;
}

// Clearing the press marks it as used. Someone already in a car uses it up in any case, even when
// the car is too fast to leave or a door is still moving, so it can't set off something else
// nearby.
void StreetCars::interact(Person& person) {
    if (StreetCar* own = driven(person.id)) {
        person.presses.interact = false;
        if (own->phase == "Driving" && std::abs(own->speed) < 1.0f) {
            own->phase = "Exiting";
            own->progress = 0.0f;
            // drive() no longer runs while Exiting, so a leftover speed would stay: the wheels
            // would go on turning and clients would be sent a moving car.
            own->speed = 0.0f;
            say(*own, person.id);
            person.act("ExitCar", exit_seconds_);
        }
        return;
    }
    if (person.action_left > 0.0f)
        return;  // hit, downed or busy: no car now
    StreetCar* chosen = nullptr;
    // Starting from the reach makes one comparison do both jobs, in range and nearest. Of two cars
    // equally far, the earlier in the list wins.
    float best = kCarReach;
    for (StreetCar& car : cars_) {
        const float d = distance(person.at, {car.x, 0.0f, car.z});
        if (car.driver == 0 && d < best) {
            chosen = &car;
            best = d;
        }
    }
    if (chosen == nullptr)
        return;  // the press is left for whatever else stands near
    person.presses.interact = false;
    // Claimed at once, so a second person pressing in the same step finds the car taken.
    chosen->driver = person.id;
    chosen->phase = "Entering";
    chosen->progress = 0.0f;
    chosen->distance = 0.0f;
    say(*chosen, person.id);
    person.act("EnterCar", enter_seconds_);
}

// Works in a fixed order: steering, speed, heading, then position along the new heading. It is the
// only place where a car moves, and step() calls it only in the Driving phase.
void StreetCars::drive(StreetCar& car, const protocol::ClientInput& input, float dt) {
    // The wheels turn at a limited rate: from straight to full lock takes 0.55 / 2.5 = 0.22 s.
    car.steering = approach(car.steering, input.vehicle_steering * kMaxSteer, kSteerRate * dt);
    car.throttle = input.vehicle_throttle;
    car.braking = input.vehicle_brake || (input.vehicle_throttle < 0.0f && car.speed > 0.5f);
    // Steering and pedals are stored before this return, so a held car still shows what its driver
    // is doing.
    if (car.stopped > 0.0f) {
        car.speed = 0.0f;
        return;
    }
    // Backward throttle brakes while the car rolls forward faster than 0.5 m/s and drives it
    // backward below that. Forward throttle in reverse gets no such braking; it slows the car at
    // the ordinary acceleration.
    if (input.vehicle_brake || (input.vehicle_throttle < 0.0f && car.speed > 0.5f))
        car.speed = approach(car.speed, 0.0f, kBrake * dt);
    else if (input.vehicle_throttle != 0.0f)
        car.speed += input.vehicle_throttle * kAccel * dt;
    else
        car.speed = approach(car.speed, 0.0f, kCoastDrag * dt);
    car.speed = std::clamp(car.speed, -kTopReverse, kTopSpeed);
    // Turning right (positive steering) turns the heading clockwise from above: yaw falls.
    car.yaw -= car.speed * std::tan(car.steering) / kWheelbase * dt;
    // Keeps the heading within half a turn either way, so it doesn't grow, and lose float
    // precision, as a car circles.
    car.yaw = std::remainder(car.yaw, 2.0f * std::numbers::pi_v<float>);
    car.x -= std::sin(car.yaw) * car.speed * dt;
    car.z -= std::cos(car.yaw) * car.speed * dt;
    const float before = car.distance;
    // Reversing counts as distance too.
    car.distance += std::abs(car.speed) * dt;
    say_driven(car, before);
}

// Only fills the progress; the next step() then makes the phase change the usual way, including
// setting a leaving driver down at the door.
void StreetCars::end_doors() {
    for (StreetCar& car : cars_)
        if (car.phase == "Entering" || car.phase == "Exiting")
            car.progress = 1.0f;
}

void StreetCars::end_stops() {
    for (StreetCar& car : cars_)
        car.stopped = 0.0f;
}

// Returns the ids of those hit in this step. `people` must hold each driver every time, since a
// car whose driver is not in it is set free.
std::vector<std::uint32_t> StreetCars::step(float dt, std::vector<Person*>& people) {
    for (Person* person : people)
        if (person->player && person->presses.interact)
            interact(*person);
    std::vector<std::uint32_t> hit;
    for (StreetCar& car : cars_) {
        car.stopped = std::max(0.0f, car.stopped - dt);
        const auto driver = std::ranges::find_if(
            people, [&](const Person* p) { return car.driver != 0 && p->id == car.driver; });
        if (car.driver != 0 && driver == people.end()) {
            // The driver has gone (a closed session): the car stays where it is, free.
            StreetCar left;
            // Starting from a fresh StreetCar puts driver, phase, speed and pedals back to their
            // defaults. A field that should outlive its driver has to be copied here.
            left.id = car.id;
            left.name = std::move(car.name);
            left.model = std::move(car.model);
            left.x = car.x;
            left.z = car.z;
            left.yaw = car.yaw;
            car = std::move(left);
            continue;
        }
        // The phases are exclusive within a step, so a car that has just become Driving first
        // moves in the next one.
        if (car.phase == "Entering") {
            car.progress = std::min(1.0f, car.progress + dt / enter_seconds_);
            if (car.progress >= 1.0f) {
                car.phase = "Driving";
                say(car, car.driver);
            }
        } else if (car.phase == "Exiting") {
            car.progress = std::min(1.0f, car.progress + dt / exit_seconds_);
            if (car.progress >= 1.0f) {
                Person& left = **driver;
                // Placed before the driver id is cleared; the block further down that carries a
                // driver along then leaves this person alone.
                left.at = door(car);
                left.action_left = 0.0f;
                car.driver = 0;
                car.phase = "Parked";
                car.progress = 0.0f;
                car.throttle = 0.0f;
                car.steering = 0.0f;
                say(car, left.id);
            }
        } else if (car.phase == "Driving") {
            drive(car, (*driver)->input, dt);
        }
        // Rolling without slip: the angle grows by distance over radius, is kept within one turn,
        // and runs negative in reverse.
        car.wheels =
            std::fmod(car.wheels + car.speed / kWheelRadius * dt, 2.0f * std::numbers::pi_v<float>);
        if (car.driver != 0) {
            Person& in = **driver;
            // Overwrites any movement of the person's own for as long as they belong to the car.
            // dress() repeats this position and half turn, so the two must change together.
            in.at = car.phase == "Driving" ? Point{car.x, kStandingHeight, car.z} : door(car);
            in.yaw = car.yaw + std::numbers::pi_v<float>;
        }
        // The absolute value lets a reversing car hit people as well.
        if (std::abs(car.speed) < kHitSpeed)
            continue;
        for (Person* person : people) {
            // Someone already thrown is passed over while that action lasts, so a single collision
            // isn't counted again at each step. People seated in another car can't be hit.
            if (person->id == car.driver || car_of(person->id) != nullptr ||
                person->acting("HitByCar") ||
                ground_distance(person->at, {car.x, 0.0f, car.z}) > kHitRadius)
                continue;
            person->act("HitByCar", kHitByCarSeconds);
            // Thrown clear to the side of the car it stood on.
            const Point side = rotate(1.0f, 0.0f, car.yaw);
            // The dot product with the car's right tells the side; dead centre counts as right.
            // With the car at (0, 0), yaw 0, a person at (-1, -1) ends at (-2.3, 0), outside the
            // 1.8 m hit radius.
            const float sign =
                (person->at.x - car.x) * side.x + (person->at.z - car.z) * side.z >= 0 ? 1.0f
                                                                                       : -1.0f;
            person->at.x = car.x + side.x * sign * (kHitRadius + 0.5f);
            person->at.z = car.z + side.z * sign * (kHitRadius + 0.5f);
            hit.push_back(person->id);
        }
    }
    return hit;
}

// Overrides the pose and animation of a person who has a car and leaves others untouched. The last
// branch needs no test, since a car with a driver is in one of three phases.
void StreetCars::dress(protocol::EntityState& person) const {
    const StreetCar* car = car_of(person.id);
    if (car == nullptr)
        return;
    const Point at = car->phase == "Driving" ? Point{car->x, kStandingHeight, car->z} : door(*car);
    person.transform = pose(at, car->yaw + std::numbers::pi_v<float>);
    if (car->phase == "Entering")
        person.animation_state = "EnterCar";
    else if (car->phase == "Exiting")
        person.animation_state = "ExitCar";
    else
        person.animation_state = "Driving";
}

// Appends to `out` without clearing it, one entity for each car, parked or driven.
void StreetCars::add_entities(std::vector<protocol::EntityState>& out) const {
    for (const StreetCar& car : cars_) {
        protocol::EntityState entity;
        entity.id = car.id;
        entity.name = car.name;
        entity.transform.emplace(pose({car.x, 0.0f, car.z}, car.yaw));
        entity.render = protocol::entity_state::Render{car.model};
        protocol::VehicleState state;
        state.driver_id = car.driver;
        state.phase = car.phase;
        state.speed_mps = car.speed;
        state.steering = car.steering;
        state.throttle = car.throttle;
        state.braking = car.braking;
        state.transition_progress = car.progress;
        state.exit_side = 0;  // the driver's side
        // The model keeps one rolling angle and no suspension, so the four wheels share the angle
        // and the suspension is constant.
        state.wheel_rotation = {car.wheels, car.wheels, car.wheels, car.wheels};
        state.suspension = {0.3f, 0.3f, 0.3f, 0.3f};
        state.hacked = car.stopped > 0.0f;
        entity.vehicle = std::move(state);
        out.push_back(std::move(entity));
    }
}

}  // namespace devserver
