/*
 * Turns positions, speed and mouse motion into camera angles and a field-of-view factor. Both
 * orbit yaw rules share one helper that yields the bearing opposite the target. Only mouse look
 * carries state between frames: holding freezes a reference yaw, and releasing shrinks the gap to
 * it until the record goes inactive.
 */
#include "client_core/camera_rig.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace camera_rig {

namespace {

constexpr float min_aim_distance = 0.2f;
constexpr float reticle_lift = 0.36f;
constexpr float step_out_near = 1.5f;
constexpr float step_out_far = 30.0f;
constexpr float min_turn_offset = 0.5f;
constexpr float look_return_rate = 10.0f;
constexpr float look_max_dt = 0.1f;
constexpr float look_settled = 0.01f;

// The yaw that looks along (dx, dz) from behind; none for a tiny or non-finite offset.
std::optional<float> behind(float dx, float dz) {
    if (!std::isfinite(dx) || !std::isfinite(dz) || std::abs(dx) + std::abs(dz) <= min_turn_offset)
        return std::nullopt;
    return std::atan2(-dx, -dz);
}

}  // namespace

std::optional<Angles> aim_angles(glm::vec3 eye, glm::vec3 target) {
    const glm::vec3 d = target - eye;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!std::isfinite(length) || length <= min_aim_distance)
        return std::nullopt;
    // Rounding can push the ratio just past 1, where asin would give NaN.
    return Angles{std::atan2(d.x, d.z), std::asin(std::clamp(d.y / length, -1.0f, 1.0f))};
}

glm::vec3 reticle_ray(float vertical_fov) {
    const float a = reticle_lift * std::tan(vertical_fov / 2.0f);
    return glm::vec3(0.0f, a, -1.0f) / std::sqrt(a * a + 1.0f);
}

std::optional<float> step_out_yaw(glm::vec3 player, glm::vec3 ride) {
    const float dx = ride.x - player.x;
    const float dz = ride.z - player.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    // The negated range also refuses a NaN distance.
    if (!(h >= step_out_near && h < step_out_far))
        return std::nullopt;
    return behind(dx, dz);
}

std::optional<float> entry_yaw(glm::vec3 offset, glm::vec3 goal) {
    return behind(goal.x - offset.x, goal.z - offset.z);
}

float speed_widening(float speed, bool vehicle) {
    // On foot at 7 m/s t is 0.5, giving a factor of 1.06.
    float t = vehicle ? (speed - 6.0f) / 28.0f : (speed - 4.5f) / 5.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return 1.0f + 0.12f * t * t * (3.0f - 2.0f * t);
}

std::pair<float, float> look(Recentre& state, float yaw, float mouse_dx, bool hold, float dt) {
    const float delta = look_per_pixel * mouse_dx;
    const float free = yaw + delta;
    if (hold) {
        // Captured on the first held frame only, before its mouse motion.
        if (!state.active)
            state.held = yaw;
        state.active = true;
        return {free, state.held};
    }
    if (!state.active)
        return {free, free};
    // Mouse motion shifts both yaws alike, leaving the gap unchanged.
    state.held += delta;
    constexpr float pi = std::numbers::pi_v<float>;
    // Wraps the gap into [-pi, pi) to return the short way: held 3.1 and free -3.1 give about
    // -0.08, not 6.2.
    float diff = std::fmod(state.held - free + pi, 2.0f * pi);
    if (diff < 0.0f)
        diff += 2.0f * pi;
    diff -= pi;
    const float h = std::exp(-look_return_rate * std::min(std::max(dt, 0.0f), look_max_dt)) * diff;
    // Snaps to the held yaw, which the exponential decay only approaches.
    if (std::abs(h) < look_settled) {
        state.active = false;
        return {state.held, state.held};
    }
    return {state.held - h, state.held};
}

}  // namespace camera_rig
