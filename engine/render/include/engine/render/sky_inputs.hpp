#pragma once
// What the sky-view table, the aerial-view volume and the sky probe are drawn from besides the
// planet and the table settings: the lights that shine on the air and the camera's height. The
// sun moves slowly, so the tables are drawn again only once it has moved past a small angle, its
// light changed by a small share, or the camera climbed or sank past a small height.

#include <vector>

#include <glm/glm.hpp>

#include <engine/render/frame.hpp>

namespace engine::render {

struct SkyLight {
    // Towards the light (unit length).
    glm::vec3 towards{0.0F, 1.0F, 0.0F};
    // Colour times illuminance.
    glm::vec3 light{0.0F};
    friend bool operator==(const SkyLight&, const SkyLight&) = default;
};

struct SkyInputs {
    // The first four directional lights that light the air (illuminance above zero).
    std::vector<SkyLight> lights;
    float camera_height = 0.0F;
    friend bool operator==(const SkyInputs&, const SkyInputs&) = default;
};

// How far the inputs may move before the tables are drawn again: a light's turn (radians), the
// share of its brightest channel by which its light may change, and the camera's climb (metres,
// or the share of its height when that is more).
inline constexpr float sky_light_turn = 0.25F * 3.14159265F / 180.0F;
inline constexpr float sky_light_change = 0.01F;
inline constexpr float sky_height_change = 2.0F;
inline constexpr float sky_height_share = 0.02F;

SkyInputs sky_inputs(const Frame& frame, glm::vec3 camera_position);

// Whether tables drawn for `drawn` no longer do for `now`.
bool sky_moved(const SkyInputs& drawn, const SkyInputs& now);

}  // namespace engine::render
