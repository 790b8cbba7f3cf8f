#pragma once
// Bounds-checked reading of glTF accessors into plain numbers.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <tiny_gltf.h>

namespace engine::scene::detail {

struct Floats {
    std::vector<float> values;
    int components = 0;
    std::size_t count = 0;
};

// Any component type; normalised integers are mapped to [0, 1] or [-1, 1] as glTF says.
// `components` 0 accepts any element type.
std::expected<Floats, std::string> read_floats(const tinygltf::Model& model, int accessor,
                                               int components);
// Unsigned integer components only (indices, joints).
std::expected<std::vector<std::uint32_t>, std::string> read_uints(const tinygltf::Model& model,
                                                                  int accessor, int components);

}  // namespace engine::scene::detail
