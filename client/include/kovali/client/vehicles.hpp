#pragma once
// The cars and the air taxi as other features read them: which car the local player drives,
// each shown server car with its driver and door transition, and the ride of the local player.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace kovali {

// Resource; starts on foot.
struct Vehicles {
    std::optional<std::uint32_t> driving_car{};  // the car id the local player drives
    std::string status{};                        // the driving status line, empty while on foot
};

// The shown pose of the air taxi that carries the local player.
struct RidePose {
    glm::vec3 position{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
};

// Optional resource: the air taxi as the local player meets it.
struct AirView {
    bool riding = false;                    // a ride of the local player is under way
    std::optional<std::uint32_t> at_pad{};  // the air pad the player stands at
    bool picker_open = false;               // the pad picker (V at a pad) is open
    std::optional<RidePose> ride_pose{};    // none while no taxi carries the player
    std::optional<std::uint32_t> ready{};   // the parked taxi within reach, ready to board
};

// Component of each shown server car; its transform is the car's shown pose.
struct Car {
    std::uint32_t id = 0;
    std::uint32_t driver = 0;       // the driver's player id, 0 for none
    std::string phase;              // "Entering" and "Exiting" while a door transition runs
    float transition_progress = 0;  // 0..1 through the transition
    float exit_side = 0;            // negative (-0 too) for the far side
    float track = 0;                // metres between the left and right wheels
    float speed_mps = 0;            // signed: negative while reversing
    std::string name{};             // the car model's name
};

}  // namespace kovali
