#pragma once
// The glTF reader as both loaders use it: no file access, no image decoding, node hierarchy
// with rest world matrices, and a bounds-checked typed accessor reader.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "kovali/animation_data/animation_data.hpp"

namespace kovali::animation_data::detail {

// Parses a GLB; the error is the reader's own text.
std::expected<tinygltf::Model, std::string> parse_glb(std::span<const std::uint8_t> bytes);

// Every node with parent, rest rotation and translation and world matrix; refuses a child index
// that is not a node, a malformed transform and a cycle in the hierarchy.
std::expected<std::vector<Node>, std::string> nodes(const tinygltf::Model& model);

// The accessor's elements as floats, `width` components each (normalised integers converted);
// none when it has no data. Refuses an accessor whose elements reach past its view or buffer.
struct Floats {
    std::size_t count = 0;
    std::size_t width = 0;
    std::vector<float> values;
};
std::expected<std::optional<Floats>, std::string> read_floats(const tinygltf::Model& model,
                                                              int accessor);

}  // namespace kovali::animation_data::detail
