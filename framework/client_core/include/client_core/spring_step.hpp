#pragma once
// One damped Verlet step of a spring bone's tail, kept at its length from the head and outside
// sphere colliders. Pure; the same swing per second at any frame rate.

#include <span>

#include <glm/glm.hpp>

namespace spring {

// A collider placed in the world for this frame.
struct Sphere {
    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

// Largest integration step, seconds.
inline constexpr float max_step = 1.0f / 30.0f;

// The new tail. Drag is clamped to 0..1; dt (not finite counts as 0) is capped at max_step.
[[nodiscard]] glm::vec3 tail_step(glm::vec3 head, glm::vec3 rest_direction, float length,
                                  glm::vec3 tail, glm::vec3 previous_tail, float drag,
                                  float stiffness, glm::vec3 gravity, float dt, float hit_radius,
                                  std::span<const Sphere> spheres);

}  // namespace spring
