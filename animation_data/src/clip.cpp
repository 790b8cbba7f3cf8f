/*
 * Turns the first animation of a GLB into tracks keyed by humanoid bone name, and finds the keys
 * around a playback time. Each channel is resolved to a bone, its sampler's times and values are
 * read as floats, and the values are converted with the rest world matrices of the clip's own
 * skeleton. Rotations are kept for any mapped bone, translations only for the hips. Unmapped nodes
 * are skipped, while malformed data on a mapped one fails the whole load. The key checks run
 * before conversion, which indexes the flat values without further tests.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "gltf_document.hpp"
#include "kovali/animation_data/animation_data.hpp"
#include "kovali/animation_data/retarget.hpp"

namespace kovali::animation_data {

namespace {

// Floats and unsupported component types both give false, so the caller tests for floats
// separately.
bool is_normalized_integer(const tinygltf::Accessor& accessor) {
    switch (accessor.componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return accessor.normalized;
        default:
            return false;
    }
}

bool is_float(const tinygltf::Accessor& accessor, int type) {
    return accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && accessor.type == type;
}

// Playback indexes every key of a used track by its key times, so a track must have a key per
// time and keys of the type its path names.
std::expected<void, std::string> check_keys(const tinygltf::Accessor& output, std::size_t key_times,
                                            bool rotation) {
    if (rotation) {
        if (output.type != TINYGLTF_TYPE_VEC4 ||
            !(is_float(output, TINYGLTF_TYPE_VEC4) || is_normalized_integer(output)))
            return std::unexpected("rotation keys must be VEC4 floats or normalised integers");
    } else if (!is_float(output, TINYGLTF_TYPE_VEC3)) {
        return std::unexpected("hips translation keys must be VEC3 floats");
    }
    // Surplus keys are accepted and kept, so a track may hold more keys than times but not fewer.
    if (output.count < key_times) {
        return std::unexpected(
            fmt::format("animation has {} keys for {} key times", output.count, key_times));
    }
    return {};
}

}  // namespace

std::expected<Clip, std::string> load_clip_bytes(std::span<const std::uint8_t> bytes,
                                                 std::string_view label) {
    auto model = detail::parse_glb(bytes);
    if (!model)
        return std::unexpected(fmt::format("{}: {}", label, model.error()));
    auto nodes = detail::nodes(*model);
    if (!nodes)
        return std::unexpected(nodes.error());

    const auto hips = std::find_if(nodes->begin(), nodes->end(), [](const Node& node) {
        return retarget::semantic(node.name) == "hips";
    });
    if (hips == nodes->end())
        return std::unexpected("Mixamo hips missing");
    Clip clip;
    // The floor keeps the height above zero for hips at the origin: a y of -0.95 gives 0.95, a y
    // of 0 gives 0.001.
    clip.hips_height = std::max(std::abs(hips->world[3].y), 0.001f);
    if (model->animations.empty())
        return std::unexpected("GLB has no animation");

    const tinygltf::Animation& animation = model->animations.front();
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
        if (channel.target_node < 0 ||
            static_cast<std::size_t>(channel.target_node) >= nodes->size())
            return std::unexpected("animation channel targets no node of the file");
        const Node& target = (*nodes)[channel.target_node];
        const auto bone = retarget::semantic(target.name);
        // Skipped before the sampler is looked at, so a bad sampler on an unmapped node does not
        // fail the clip.
        if (!bone || channel.target_path == "scale")
            continue;
        if (channel.sampler < 0 ||
            static_cast<std::size_t>(channel.sampler) >= animation.samplers.size())
            return std::unexpected("animation channel names no sampler");
        const tinygltf::AnimationSampler& sampler = animation.samplers[channel.sampler];
        // A cubic sampler stores an in-tangent, a value and an out-tangent per key. The key check
        // accepts surplus keys, so without this test tangents would be read as poses.
        if (sampler.interpolation == "CUBICSPLINE")
            return std::unexpected("Cubic bundled animation curves must be baked to linear");

        auto times = detail::read_floats(*model, sampler.input);
        if (!times)
            return std::unexpected(times.error());
        // The outer result carries errors; the inner optional is empty when the accessor has no
        // stored data.
        if (!*times)
            return std::unexpected("animation has no times");
        // read_floats has already checked the index, so the accessor can be fetched directly.
        if (!is_float(model->accessors[sampler.input], TINYGLTF_TYPE_SCALAR))
            return std::unexpected("animation key times must be scalar floats");
        auto output = detail::read_floats(*model, sampler.output);
        if (!output)
            return std::unexpected(output.error());
        if (!*output)
            return std::unexpected("animation has no output");
        const std::vector<float>& keys_times = (*times)->values;
        // Runs before the path filter below, so a dropped translation still counts: a rotation
        // ending at 1.0 and a finger translation ending at 1.5 give 1.5. The last time is taken as
        // the latest.
        if (!keys_times.empty())
            clip.duration = std::max(clip.duration, keys_times.back());

        const bool rotation = channel.target_path == "rotation";
        const bool hips_translation = channel.target_path == "translation" && *bone == "hips";
        if (!rotation && !hips_translation)
            continue;
        if (auto ok = check_keys(model->accessors[sampler.output], keys_times.size(), rotation);
            !ok)
            return std::unexpected(ok.error());

        Track track;
        track.bone = *bone;
        track.times = keys_times;
        track.step = sampler.interpolation == "STEP";
        const std::vector<float>& v = (*output)->values;
        const std::size_t keys = (*output)->count;
        if (rotation) {
            // The parent's rest rotation comes from its world matrix; a root node has the identity
            // as its parent.
            const glm::quat parent = target.parent
                                         ? retarget::rotation_part((*nodes)[*target.parent].world)
                                         : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
            const glm::quat world = retarget::rotation_part(target.world);
            track.rotations.reserve(keys);
            for (std::size_t k = 0; k < keys; ++k) {
                // glTF stores x, y, z, w, while this constructor takes w first.
                const glm::quat r(v[4 * k + 3], v[4 * k], v[4 * k + 1], v[4 * k + 2]);
                track.rotations.push_back(retarget::normalized_rotation(parent, world, r));
            }
        } else {
            const glm::mat4 parent =
                target.parent ? (*nodes)[*target.parent].world : glm::mat4(1.0f);
            track.translations.reserve(keys);
            for (std::size_t k = 0; k < keys; ++k) {
                // With w at 1 the parent's translation and scale apply too, so keys are in the
                // same world units as the hips height.
                const glm::vec4 p = parent * glm::vec4(v[3 * k], v[3 * k + 1], v[3 * k + 2], 1.0f);
                // Half a turn about the vertical axis, matching the mirrored rotations: (1, 2, 3)
                // becomes (-1, 2, -3).
                track.translations.emplace_back(-p.x, p.y, -p.z);
            }
        }
        clip.tracks.push_back(std::move(track));
    }
    return clip;
}

// Empty times give index 0 twice, so the caller must not use the result to index an empty track.
KeyPosition keyframe(std::span<const float> times, float t) {
    const std::size_t n = times.size();
    if (n == 0)
        return {};
    // The first key later than t. With times 0, 0.5, 1 and t 0.75 this is 2, giving keys 1 and 2
    // and a factor of 0.5.
    const auto a =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const std::size_t i1 = std::min(a, n - 1);
    // Before the first key both indices are 0 and after the last both are n - 1, so playback holds
    // the end pose.
    const std::size_t i0 = std::min(a == 0 ? 0 : a - 1, n - 1);
    float f = 0.0f;
    // Different indices mean times[i0] <= t < times[i1] in ascending times, so the divisor is
    // above zero.
    if (i0 != i1)
        f = std::clamp((t - times[i0]) / (times[i1] - times[i0]), 0.0f, 1.0f);
    return {i0, i1, f};
}

}  // namespace kovali::animation_data
