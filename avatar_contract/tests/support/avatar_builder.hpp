#pragma once
// Builds avatar files (embedded VRM 0.x GLB) in memory for tests: a valid minimal humanoid that
// tests then change one rule at a time, plus writers for raw GLB containers and small images.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovali::avatar_testing {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// glTF component types.
inline constexpr std::uint64_t i8 = 5120;
inline constexpr std::uint64_t u8 = 5121;
inline constexpr std::uint64_t i16 = 5122;
inline constexpr std::uint64_t u16 = 5123;
inline constexpr std::uint64_t u32 = 5125;
inline constexpr std::uint64_t f32 = 5126;

// The humanoid bones every avatar needs, in the contract's order.
inline constexpr std::array<std::string_view, 15> required_bones{
    "hips",         "spine",         "head",          "leftUpperArm",  "leftLowerArm",
    "leftHand",     "rightUpperArm", "rightLowerArm", "rightHand",     "leftUpperLeg",
    "leftLowerLeg", "leftFoot",      "rightUpperLeg", "rightLowerLeg", "rightFoot",
};

class AvatarBuilder {
  public:
    // The glTF document; "buffers" is written by glb().
    Json document;
    // The BIN chunk's data, each view starting on a 4-byte boundary.
    Bytes bin;

    // Appends data as a new buffer view; returns its index.
    std::uint64_t add_view(std::span<const std::uint8_t> data,
                           std::optional<std::uint64_t> stride = std::nullopt);
    // Appends an accessor over a view; returns its index.
    std::uint64_t add_accessor(std::uint64_t view, std::uint64_t component_type,
                               std::string_view type, std::uint64_t count);
    // Float data in a view of its own with an accessor over it ("VEC3", "MAT4", ...).
    std::uint64_t add_floats(std::span<const float> values, std::string_view type);
    // VEC3 positions with their "min" and "max".
    std::uint64_t add_positions(std::span<const std::array<float, 3>> positions);
    // Indices as unsigned 8, 16 or 32-bit values.
    std::uint64_t add_indices(std::span<const std::uint32_t> indices,
                              std::uint64_t component_type = u16);
    // An image in a view of its own; returns the image index.
    std::uint64_t add_image(std::span<const std::uint8_t> data,
                            std::string_view mime_type = "image/png");
    // An image with a texture and a material that uses it; returns the material index.
    std::uint64_t add_textured_material(std::span<const std::uint8_t> image);

    Json& vrm() { return document["extensions"]["VRM"]; }
    Json& nodes() { return document["nodes"]; }
    Json& accessors() { return document["accessors"]; }
    Json& primitive(std::size_t mesh = 0, std::size_t index = 0) {
        return document["meshes"][mesh]["primitives"][index];
    }
    // Index of the node with this name.
    std::uint64_t node(std::string_view name) const;

    // The document as written to the file, with its one buffer.
    Json gltf() const;
    // The GLB file: the document (space-padded) and the BIN data (zero-padded).
    Bytes glb() const;
};

// A GLB file of this document and BIN data, padded as glTF asks.
Bytes glb_of(const Json& document, std::span<const std::uint8_t> bin);

// A humanoid with the 15 required bones under a root, one skinned triangle with a morph target,
// an expression bound to it, a spring chain with a collider, a title and an author, and no
// images.
AvatarBuilder minimal_avatar();

// A GLB container around the given JSON text and BIN data, each used exactly as given.
Bytes glb_file(std::string_view json, std::span<const std::uint8_t> bin);

// The JSON chunk of a GLB file, parsed, and its BIN chunk's data (the file must be sound).
Json document_of(std::span<const std::uint8_t> glb);
Bytes bin_of(std::span<const std::uint8_t> glb);

// Test images with a simple pattern.
Bytes png_image(int width, int height, int channels = 4);
Bytes jpeg_image(int width, int height);

}  // namespace kovali::avatar_testing
