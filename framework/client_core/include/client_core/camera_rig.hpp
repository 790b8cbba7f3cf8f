#pragma once
// The small geometric rules of the third-person camera: the aim angles towards a target, the ray
// through the on-screen reticle, the orbit yaw after leaving an air taxi or at the start of a
// mission stage, the field-of-view widening with speed and the mouse-look yaw step. Plain values
// in and out; `look` updates a re-centring record its caller keeps.
//
// A yaw names the ground direction (sin yaw, cos yaw) in the (x, z) plane, as atan2(x, z) gives
// it. Units are metres and radians; the world is Y-up.

#include <optional>
#include <utility>

#include <glm/vec3.hpp>

namespace camera_rig {

// Horizontal angle and elevation of a direction.
struct Angles {
    float yaw = 0.0f;
    float pitch = 0.0f;
    friend bool operator==(const Angles&, const Angles&) = default;
};

// What mouse look keeps while the right button holds the walking direction.
struct Recentre {
    bool active = false;  // a held yaw is being kept or returned to
    float held = 0.0f;    // the yaw to keep or return to, meaningful only while active
    friend bool operator==(const Recentre&, const Recentre&) = default;
};

// Radians of yaw per pixel of horizontal mouse motion.
inline constexpr float look_per_pixel = -0.0025f;

// The direction from `eye` to `target`; none when they are 0.2 m apart or less, or the distance
// is not finite.
[[nodiscard]] std::optional<Angles> aim_angles(glm::vec3 eye, glm::vec3 target);

// The unit ray through the reticle in camera space (-z forward, +y up): the reticle sits above
// the screen centre by 0.36 of the half screen height.
[[nodiscard]] glm::vec3 reticle_ray(float vertical_fov);

// The yaw that puts the camera behind the player looking back at the air taxi it just left;
// only while the player is 1.5 m (included) to 30 m (excluded) away on the ground plane.
[[nodiscard]] std::optional<float> step_out_yaw(glm::vec3 player, glm::vec3 ride);

// The yaw that looks from behind the player towards the goal, both in the same frame.
[[nodiscard]] std::optional<float> entry_yaw(glm::vec3 offset, glm::vec3 goal);

// The factor 1 .. 1.12 for the field of view: a smoothstep over 4.5 .. 9.5 m/s on foot and over
// 6 .. 34 m/s in a vehicle.
[[nodiscard]] float speed_widening(float speed, bool vehicle);

// One frame of mouse-look yaw: (new camera yaw, the reference yaw the walking follows). While
// `hold` is set the camera turns alone; once released the yaw closes back on the held one.
[[nodiscard]] std::pair<float, float> look(Recentre& state, float yaw, float mouse_dx, bool hold,
                                           float dt);

}  // namespace camera_rig
