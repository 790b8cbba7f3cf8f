#pragma once
// The drawn show or mission stage as movement and the camera meet it: its solid boxes.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace kovali {

// One axis-aligned solid box of the stage.
struct SolidBox {
    glm::vec3 center{0.0F};
    glm::vec3 half_size{0.0F};
};

// Optional resource while a stage is drawn.
struct ShowStage {
    std::vector<SolidBox> solids;
    double clock_ms = 0.0;  // since the stage's show started, smoothed for drawing

    // The smallest distance in 0..max_distance at which the ray enters a solid box; a box the
    // origin is already inside does not count. `direction` is a unit vector.
    [[nodiscard]] std::optional<float> ray(glm::vec3 origin, glm::vec3 direction,
                                           float max_distance) const;
};

}  // namespace kovali
