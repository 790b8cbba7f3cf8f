#pragma once
// The one environment the rest of the client reads: the shown hour and weather, published each
// frame from the environment model by the environment feature, with the HUD readout. A world
// fact, so that the city and every feature above it read it without the environment feature.

#include <string>

#include <glm/vec3.hpp>

namespace kovali {

// Resource: written only by the per-frame environment update.
struct EnvironmentState {
    float hour = 12.0F;
    float rain = 0.0F;
    glm::vec3 wind{0.0F};
    float cloud = 0.0F;
    float wetness = 0.0F;
    bool atmospheric_lighting = false;
    bool day_night = false;
    bool weather = false;

    // The time-and-weather readout, "07:30 | Rain 46%"; the HUD splits it at the first " | ".
    std::string label() const;

    bool operator==(const EnvironmentState&) const = default;
};

}  // namespace kovali
