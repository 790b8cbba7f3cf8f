#pragma once
// Meshes as plain data and the built-in shapes.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// An attribute of the mesh's own, `components` floats (1 to 4) per vertex. The first one of a
// mesh reaches material extensions as `v_custom` (missing components read as 0, the 4th as 1).
struct CustomAttribute {
    std::string name;
    std::uint32_t components = 1;
    std::vector<float> values;
};

// Displacements added to the base vertices, scaled by the target's weight; each list is empty or
// has one entry per vertex.
struct MorphTarget {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
};

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv0;
    // Per vertex xyz along +u of uv0, w the handedness (+1 or -1) of the bitangent
    // cross(normal, tangent) * w. Generated when missing on meshes with normals and uv0.
    std::vector<glm::vec4> tangents;
    // Linear RGBA multiplying the base colour; white when missing.
    std::vector<glm::vec4> colors;
    // Up to four joints per vertex and their weights; empty for meshes without skin.
    std::vector<glm::uvec4> joint_indices;
    std::vector<glm::vec4> joint_weights;
    std::vector<CustomAttribute> custom_attributes;
    std::vector<MorphTarget> morph_targets;
    // Triangle list.
    std::vector<std::uint32_t> indices;
};

// Tangents for a triangle list (indices, or every three vertices without them) from its
// positions, normals and uv0: per vertex the sum over its triangles, orthogonal to the normal.
// Vertices whose triangles have no uv extent get any unit vector orthogonal to the normal.
std::vector<glm::vec4> generate_tangents(const std::vector<glm::vec3>& positions,
                                         const std::vector<glm::vec3>& normals,
                                         const std::vector<glm::vec2>& uv0,
                                         const std::vector<std::uint32_t>& indices);

// A square in the XZ plane facing +Y, centred on the origin.
MeshData plane(float size);
// A box centred on the origin with the given full extents.
MeshData cuboid(glm::vec3 size);
// A UV sphere.
MeshData sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 16);
// A capped cylinder along Y, centred on the origin.
MeshData cylinder(float radius, float height, std::uint32_t sectors = 32);

}  // namespace engine::render
