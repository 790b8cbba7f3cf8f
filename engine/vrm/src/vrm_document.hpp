#pragma once
// What the VRM loader reads from the JSON chunk beside the engine's glTF import: the extension
// and the document's textures (image and sampler), which MToon properties name by index.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <engine/mesh/image.hpp>
#include <engine/vrm/vrm_extension.hpp>

#include "json_reader.hpp"

namespace engine::vrm::detail {

struct TextureSlot {
    std::optional<std::uint32_t> image;
    mesh::ImageSampler sampler;
};

struct VrmDocument {
    VrmExtension extension;
    std::vector<TextureSlot> textures;
};

// How many of each thing the document has, for index checks.
struct DocumentCounts {
    std::size_t nodes = 0;
    std::size_t meshes = 0;
    std::size_t textures = 0;
    std::size_t materials = 0;
    // Per mesh: the most morph targets any of its primitives has.
    std::vector<std::size_t> morph_targets;
};

std::expected<VrmDocument, std::string> read_vrm_document(std::span<const std::uint8_t> glb);

// The parts of the extension, each reading its member of the "VRM" object.
void read_blend_shapes(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                       VrmExtension& out);
void read_secondary_animation(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                              VrmExtension& out);
void read_material_properties(JsonReader& reader, const Json& vrm, const DocumentCounts& counts,
                              VrmExtension& out);
std::vector<TextureSlot> read_textures(JsonReader& reader, const Json& document);

}  // namespace engine::vrm::detail
