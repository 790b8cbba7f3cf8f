#pragma once
// Animation clips as plain data: per channel, the target node, the animated property, the key
// times and the key values.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::scene {

enum class AnimatedProperty : std::uint8_t { Translation, Rotation, Scale, MorphWeights };
enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };

struct AnimationChannel {
    // The target node's index in the document and its name (empty when it has none).
    std::uint32_t node = 0;
    std::string node_name;
    AnimatedProperty property = AnimatedProperty::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;
    // Per key: 3 floats (translation, scale), 4 (rotation x, y, z, w) or one per morph target;
    // cubic splines hold in-tangent, value and out-tangent for each key.
    std::vector<float> values;
    std::uint32_t components = 3;
};

struct AnimationClip {
    std::string name;
    float duration = 0.0f;
    std::vector<AnimationChannel> channels;
};

}  // namespace engine::scene
