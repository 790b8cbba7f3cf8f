/*
 * Produces arm poses and a mouth opening from speech. SpeechMotion::advance eases a level and
 * turns a phase each frame; pose reads both without changing them, so one advance can serve
 * several seeds. Mouth keeps its own opening, and riding_pose depends on its weight alone.
 */
#include "client_core/speech_motion.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace speech {
namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

glm::quat rot(float a, glm::vec3 axis) {
    return glm::angleAxis(a, axis);
}
glm::quat rot_x(float a) {
    return rot(a, {1, 0, 0});
}
glm::quat rot_y(float a) {
    return rot(a, {0, 1, 0});
}
glm::quat rot_z(float a) {
    return rot(a, {0, 0, 1});
}

glm::quat xyz(float x, float y, float z) {
    // Applied to a vector, the z rotation acts first and the x rotation last.
    return rot_x(x) * rot_y(y) * rot_z(z);
}

}  // namespace

void SpeechMotion::advance(float dt, std::string_view state, bool talking, float amplitude) {
    if (state != "Idle" && state != "Interact") {
        // Other states drop the gesture at once, without easing; the phase is left as it was.
        level = 0.0f;
        return;
    }
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.05f) : 0.0f;
    float target = 0.0f;
    if (talking)
        target = std::isfinite(amplitude)
                     ? std::min(1.0f, 0.4f + 3.0f * std::clamp(amplitude, 0.0f, 1.0f))
                     : 0.4f;
    const float rate = target > level ? -10.0f : -7.0f;
    // The exponential makes easing independent of frame rate: a rising level closes about 18% of
    // the gap in 0.02 s.
    level += (1.0f - std::exp(rate * step)) * (target - level);
    phase = std::fmod(phase + 2.3f * step, two_pi);
}

Pose SpeechMotion::pose(std::uint32_t seed) const {
    const std::uint32_t mixed = seed * 0x9E3779B1u;  // wraps in 32 bits
    // The top 24 bits fit a float exactly and become a fraction of a turn below 1, so different
    // seeds move out of step.
    const float phi = static_cast<float>(mixed >> 8) * (1.0f / 16777216.0f) * two_pi + phase;
    const float d = 0.5f + 0.5f * std::sin(phi);
    const float g = 0.5f + 0.5f * std::sin(phi + 2.4f);
    const float e = std::sin(1.7f * phi + 0.8f);
    // Every angle is scaled by the level, so level 0 gives identity rotations.
    const float f = level;
    return {{
        {"leftUpperArm", xyz((-0.08f - 0.12f * d) * f, 0.025f * e * f, -0.035f * d * f)},
        {"leftLowerArm", xyz((-0.2f - 0.3f * d) * f, 0.05f * e * f, 0.035f * d * f)},
        {"leftHand", xyz((-0.04f - 0.035f * d) * f, 0.08f * e * f, 0.04f * d * f)},
        {"rightUpperArm", xyz((-0.08f - 0.12f * g) * f, -0.025f * e * f, 0.035f * g * f)},
        {"rightLowerArm", xyz((-0.2f - 0.3f * g) * f, -0.05f * e * f, -0.035f * g * f)},
        {"rightHand", xyz((-0.04f - 0.035f * g) * f, -0.08f * e * f, -0.04f * g * f)},
    }};
}

Pose SpeechMotion::riding_pose(float w) {
    w = std::clamp(w, 0.0f, 1.0f);
    return {{
        {"leftUpperArm", rot_x(-0.85f * w) * rot_z(-0.08f * w)},
        {"leftLowerArm", rot_x(-0.55f * w)},
        {"leftHand", rot_x(0.25f * w)},
        {"rightUpperArm", rot_x(-0.85f * w) * rot_z(0.08f * w)},
        {"rightLowerArm", rot_x(-0.55f * w)},
        {"rightHand", rot_x(0.25f * w)},
    }};
}

float Mouth::advance(float dt, bool speaking, float amplitude) {
    // The opening reaches its cap of 0.9 at amplitude 0.15.
    const float target = speaking && std::isfinite(amplitude)
                             ? std::min(0.9f, std::max(0.0f, 6.0f * amplitude))
                             : 0.0f;
    const float step = std::isfinite(dt) ? std::clamp(dt, 0.0f, 0.1f) : 0.0f;
    // Opens three times faster than it closes.
    const float tau = target > open ? 0.04f : 0.12f;
    open += (1.0f - std::exp(-step / tau)) * (target - open);
    // Easing alone would only approach zero, so a nearly shut mouth is closed exactly.
    if (open < 0.004f && target == 0.0f)
        open = 0.0f;
    return open;
}

}  // namespace speech
