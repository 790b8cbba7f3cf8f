#pragma once
// Talking motion: arm gestures that swell while an idle speaker talks, and the mouth opening
// that follows the loudness of the voice. Pure.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

namespace speech {

// One humanoid bone's extra rotation, layered on the animated pose.
struct PoseEntry {
    std::string_view bone;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
// Upper arm, lower arm and hand, left then right.
using Pose = std::array<PoseEntry, 6>;

struct SpeechMotion {
    float level = 0.0f;  // 0..1, how strongly the gestures show
    float phase = 0.0f;  // radians in [0, 2 pi)

    // Gestures only while "Idle" or "Interact"; any other state drops the level at once.
    void advance(float dt, std::string_view state, bool talking, float amplitude);
    // The gesture pose; the seed (the speaker's id) puts each speaker out of step.
    [[nodiscard]] Pose pose(std::uint32_t seed) const;
    // Arms raised to hold handlebars, w clamped to 0..1.
    [[nodiscard]] static Pose riding_pose(float w);
};

struct Mouth {
    float open = 0.0f;  // 0..0.9

    // The new opening after a frame.
    float advance(float dt, bool speaking, float amplitude);
};

}  // namespace speech
