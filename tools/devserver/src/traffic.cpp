#include "traffic.hpp"

#include <cmath>
#include <numbers>

namespace devserver {
namespace {

constexpr float kWheelRadius = 0.35f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

protocol::entity_state::Transform placed(float x, float z, float yaw) {
    return protocol::entity_state::Transform{x, 0, z, 0, std::sin(yaw / 2), 0, std::cos(yaw / 2),
                                             1, 1, 1};
}

}  // namespace

std::vector<protocol::EntityState> Traffic::step(float step_seconds) {
    angle_ = std::fmod(angle_ + kTrafficSpeed / kTrafficRadius * step_seconds, kTwoPi);
    wheels_ = std::fmod(wheels_ + kTrafficSpeed / kWheelRadius * step_seconds, kTwoPi);
    protocol::EntityState car;
    car.id = kTrafficCarId;
    car.name = "Loop sedan";
    // The model faces -z; driving counter-clockwise it turns with the loop's tangent.
    car.transform = placed(kTrafficRadius * std::sin(angle_),
                           kTrafficCentreZ - kTrafficRadius * std::cos(angle_),
                           -angle_ - std::numbers::pi_v<float> / 2);
    car.render = protocol::entity_state::Render{"vehicles/sedan.glb"};
    protocol::VehicleState driving;
    driving.driver_id = 90;  // a resident at the wheel, not a player of the session
    driving.phase = "Driving";
    driving.speed_mps = kTrafficSpeed;
    driving.steering = std::atan(2.7f / kTrafficRadius);
    driving.throttle = 0.3f;
    driving.wheel_rotation = {wheels_, wheels_, wheels_, wheels_};
    driving.suspension = {0.3f, 0.3f, 0.3f, 0.3f};
    car.vehicle = std::move(driving);

    protocol::EntityState taxi;
    taxi.id = kTrafficTaxiId;
    taxi.name = "Air taxi";
    taxi.transform = placed(-4.0f, -3.0f, 0.0f);
    taxi.render = protocol::entity_state::Render{"vehicles/airtaxi.glb"};
    protocol::VehicleState parked;
    parked.phase = "parked";
    taxi.vehicle = std::move(parked);
    return {std::move(car), std::move(taxi)};
}

protocol::MissionUpdate Traffic::pads(std::uint32_t player_id) {
    protocol::MissionUpdate update;
    update.player_id = player_id;
    const auto pad = [](std::uint32_t id, const char* name, float x, float z, std::uint32_t fare,
                        bool first) {
        protocol::AirPad p;
        p.id = id;
        p.name = name;
        p.x = x;
        p.y = 0.0f;
        p.z = z;
        p.fare = fare;
        p.first_ride = first;
        return p;
    };
    // Harbour and Old Town stand on the demo city's cross streets, 120 m south and north of
    // the spawn, east and west of the main street (the Old Town nearer the spawn); Skyline
    // Tower and the Airfield lie beyond its ground.
    update.air_pads = {pad(1, "Harbour", 220.0f, -120.0f, 25, true),
                       pad(2, "Old Town", -160.0f, 120.0f, 18, false),
                       pad(3, "Skyline Tower", 90.0f, 1250.0f, 40, false),
                       pad(4, "Airfield", -1900.0f, -600.0f, 1, false),
                       // Back to the demo city: open ground just past the main street's south
                       // end, far enough from the spawn's taxi to be offered there too.
                       pad(5, "Main Street", 0.0f, 60.0f, 15, false)};
    return update;
}

}  // namespace devserver
