#pragma once

// The cars a player can take: parked free by the spawn, entered from near the car with
// `vehicle_interact` ("Entering" over the entry clip's length), driven with throttle, steering,
// brake and coast on the street plane, and left again ("Exiting"). A driven car that runs into
// someone on foot knocks them down ("HitByCar").

#include <cstdint>
#include <string>
#include <vector>

#include "kovali/protocol/velthorium.hpp"
#include "street_people.hpp"

namespace devserver {

inline constexpr std::uint32_t kFirstStreetCarId = 3'100'000;
inline constexpr std::size_t kMaxStreetCars = 64;
inline constexpr float kEnterSeconds = 3.0f;  // the "EnterCar" clip
inline constexpr float kExitSeconds = 3.2f;   // the "ExitCar" clip
inline constexpr float kHitByCarSeconds = 3.8f;
// A player gets in from within this many metres of the car as it is shown (its centre on the
// ground), as the game offers "V Get in the car"; the nearest free car is taken.
inline constexpr float kCarReach = 5.0f;
inline constexpr float kHitSpeed = 2.0f;  // a car slower than this pushes nobody over

struct StreetCar {
    std::uint32_t id = 0;
    std::string name;   // the entity's name
    std::string model;  // "vehicles/sedan.glb"
    float x = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;  // radians about +Y; 0 faces -z, as the models do
    float speed = 0.0f;
    float steering = 0.0f;  // radians of the front wheels, positive to the right
    float throttle = 0.0f;
    bool braking = false;
    std::uint32_t driver = 0;
    std::string phase = "Parked";  // "Parked", "Entering", "Driving", "Exiting"
    float progress = 0.0f;         // of the entry or exit, 0..1
    float wheels = 0.0f;           // wheel angle, radians
    float stopped = 0.0f;          // seconds a hack still holds it
    float distance = 0.0f;         // metres covered since its driver got in
};

// The two cars parked by the spawn of the demo city: a sedan and a delivery van.
std::vector<StreetCar> parked_by_spawn();

class StreetCars {
  public:
    // Getting in takes `enter_seconds`, getting out `exit_seconds`.
    explicit StreetCars(std::vector<StreetCar> cars = parked_by_spawn(),
                        float enter_seconds = kEnterSeconds, float exit_seconds = kExitSeconds);

    // One tick: interact presses enter and leave cars, the drivers' inputs move them, and the
    // people they run into are hit (their ids come back). Presses used here are cleared.
    std::vector<std::uint32_t> step(float dt, std::vector<Person*>& people);
    // Each car whose door is opening or closing has it through in the next step.
    void end_doors();
    // A car a hack stopped drives again from the next step.
    void end_stops();
    // The car `player` is in (entering, driving or leaving), if any.
    const StreetCar* car_of(std::uint32_t player) const;
    StreetCar* car(std::uint32_t id);
    // The players' poses and states follow their cars; everyone else is left as is.
    void dress(protocol::EntityState& person) const;
    void add_entities(std::vector<protocol::EntityState>& out) const;
    const std::vector<StreetCar>& cars() const { return cars_; }
    // Where the car's driver door is on the street.
    static Point door(const StreetCar& car);

  private:
    StreetCar* driven(std::uint32_t player);
    void interact(Person& person);
    void drive(StreetCar& car, const protocol::ClientInput& input, float dt);

    std::vector<StreetCar> cars_;
    float enter_seconds_;
    float exit_seconds_;
};

}  // namespace devserver
