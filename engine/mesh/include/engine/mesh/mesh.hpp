#pragma once
// A mesh: vertex attributes, optional indices and morph targets, as plain data.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::mesh {

enum class PrimitiveTopology : std::uint8_t {
    PointList,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
};

// Displacements added to the base attributes, scaled by the target's weight.
struct MorphTarget {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec3> tangents;
};

// An attribute of the document's own ("_NAME" in glTF), `components` floats per vertex.
struct CustomAttribute {
    std::string name;
    std::uint32_t components = 1;
    std::vector<float> values;
};

struct Mesh {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::vec2> uv0;
    std::vector<glm::vec2> uv1;
    std::vector<glm::vec4> colors;
    std::vector<glm::uvec4> joint_indices;
    std::vector<glm::vec4> joint_weights;
    std::vector<CustomAttribute> custom_attributes;
    // Empty when the mesh is not indexed.
    std::vector<std::uint32_t> indices;
    std::vector<MorphTarget> morph_targets;
    std::vector<std::string> morph_target_names;

    std::size_t vertex_count() const { return positions.size(); }
};

}  // namespace engine::mesh
