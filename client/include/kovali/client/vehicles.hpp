#pragma once
// The cars as other features read them: which car the local player drives, and each shown
// server car with its driver and door transition.

#include <cstdint>
#include <optional>
#include <string>

namespace kovali {

// Resource; starts on foot.
struct Vehicles {
    std::optional<std::uint32_t> driving_car{};  // the car id the local player drives
};

// Component of each shown server car; its transform is the car's shown pose.
struct Car {
    std::uint32_t id = 0;
    std::uint32_t driver = 0;       // the driver's player id, 0 for none
    std::string phase;              // "Entering" and "Exiting" while a door transition runs
    float transition_progress = 0;  // 0..1 through the transition
    float exit_side = 0;            // negative (-0 too) for the far side
    float track = 0;                // metres between the left and right wheels
};

}  // namespace kovali
