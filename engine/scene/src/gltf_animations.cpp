/*
 * Turns each glTF animation into an AnimationClip, registers it as a labelled asset and records
 * its handle in the Gltf. import_animations hands each channel to a helper that resolves the
 * target node and the sampler, reads key times and values through the accessors and checks that
 * their sizes agree. The first error ends the import and is prefixed with the animation's index.
 * Targets are checked against the nodes already in the Gltf, so the nodes must be imported first.
 */
#include <algorithm>

#include <fmt/format.h>

#include "gltf_access.hpp"
#include "gltf_import.hpp"

namespace engine::scene::detail {
namespace {

std::expected<AnimationChannel, std::string> channel(const tinygltf::Model& model,
                                                     const tinygltf::Animation& animation,
                                                     const tinygltf::AnimationChannel& source,
                                                     const Gltf& gltf) {
    AnimationChannel out;
    // The sign is tested before the cast, since -1, which tinygltf uses for an absent index, would
    // turn into a huge size_t.
    if (source.target_node < 0 ||
        static_cast<std::size_t>(source.target_node) >= gltf.nodes.size()) {
        return std::unexpected(std::string("channel targets a missing node"));
    }
    out.node = static_cast<std::uint32_t>(source.target_node);
    out.node_name = gltf.nodes[out.node].name;
    const std::string& path = source.target_path;
    if (path == "translation") {
        out.property = AnimatedProperty::Translation;
    } else if (path == "rotation") {
        out.property = AnimatedProperty::Rotation;
    } else if (path == "scale") {
        out.property = AnimatedProperty::Scale;
    } else if (path == "weights") {
        out.property = AnimatedProperty::MorphWeights;
    } else {
        return std::unexpected(fmt::format("channel animates unknown property \"{}\"", path));
    }
    if (source.sampler < 0 ||
        static_cast<std::size_t>(source.sampler) >= animation.samplers.size()) {
        return std::unexpected(std::string("channel names a missing sampler"));
    }
    const tinygltf::AnimationSampler& sampler =
        animation.samplers[static_cast<std::size_t>(source.sampler)];
    // Any other string counts as linear, which is also the glTF default.
    out.interpolation = sampler.interpolation == "STEP"          ? Interpolation::Step
                        : sampler.interpolation == "CUBICSPLINE" ? Interpolation::CubicSpline
                                                                 : Interpolation::Linear;
    auto times = read_floats(model, sampler.input, 1);
    auto values = read_floats(model, sampler.output, 0);
    if (!times || !values) {
        return std::unexpected(!times ? times.error() : values.error());
    }
    out.times = std::move(times->values);
    out.values = std::move(values->values);
    // A cubic spline key stores an in-tangent, a value and an out-tangent, hence three entries per
    // key time.
    std::size_t keys = out.times.size() * (out.interpolation == Interpolation::CubicSpline ? 3 : 1);
    if (out.property == AnimatedProperty::MorphWeights) {
        // Morph weights have no fixed width, so it is derived: 2 linear keys with 6 values give 3
        // weights per key. The division truncates, so 7 values also give 3, and the size check
        // below rejects them because 2 * 3 is not 7.
        out.components = keys == 0 ? 0 : static_cast<std::uint32_t>(out.values.size() / keys);
    } else {
        out.components = out.property == AnimatedProperty::Rotation ? 4 : 3;
    }
    if (out.values.size() != keys * out.components) {
        return std::unexpected(std::string("channel has not one value per key"));
    }
    return out;
}

}  // namespace

std::expected<void, std::string> import_animations(const tinygltf::Model& model,
                                                   asset::LoadContext& context, Gltf& out) {
    for (std::size_t a = 0; a < model.animations.size(); ++a) {
        const tinygltf::Animation& animation = model.animations[a];
        AnimationClip clip;
        clip.name = animation.name;
        for (const auto& source : animation.channels) {
            auto c = channel(model, animation, source, out);
            if (!c) {
                return std::unexpected(fmt::format("animation {}: {}", a, c.error()));
            }
            // For an empty range max_element returns the end iterator, which must not be
            // dereferenced.
            if (!c->times.empty()) {
                clip.duration = std::max(clip.duration, *std::ranges::max_element(c->times));
            }
            clip.channels.push_back(std::move(*c));
        }
        auto handle = context.add_labeled_asset(fmt::format("Animation{}", a), std::move(clip));
        // The name map gets a copy of the handle before the list takes it by move, so this order
        // matters.
        if (!animation.name.empty()) {
            out.named_animations.emplace(animation.name, handle);
        }
        out.animations.push_back(std::move(handle));
    }
    return {};
}

}  // namespace engine::scene::detail
