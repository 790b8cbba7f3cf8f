#pragma once
// The mesh kit: primitive shapes built in code, centred on their origin, as triangle lists
// with normals and texture coordinates, ready for Assets<Mesh>; and merging meshes placed by
// their transforms into one. Side and segment counts below the least that makes a solid are
// raised to it (3 sides, 1 segment, 2 stacks).

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include <engine/mesh/mesh.hpp>

namespace engine::mesh::shapes {

// A flat rectangle facing +Y; `subdivisions` extra lines each way; uv 0 to 1 across.
Mesh plane(glm::vec2 half_size, std::uint32_t subdivisions = 0);

// A box; each face has its own four vertices, normal and uv 0 to 1.
Mesh cuboid(glm::vec3 half_size);

// A latitude-longitude sphere: `sectors` around Y, `stacks` from pole to pole.
Mesh uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks);

// A geodesic sphere: the icosahedron with each edge cut into `subdivisions` + 1 pieces, its
// points pushed out onto the sphere; 10 (n + 1)^2 + 2 vertices with smooth normals. More
// than 80 subdivisions is an error.
std::expected<Mesh, std::string> icosphere(float radius, std::uint32_t subdivisions);

// The icosahedron: 12 vertices, 20 faces (an icosphere without subdivision).
Mesh icosahedron(float radius);

// A cylinder along Y from -height/2 to +height/2, `sides` around, `segments` along its height,
// closed by flat caps at both ends when `caps` is set.
Mesh cylinder(float radius, float height, std::uint32_t sides, std::uint32_t segments = 1,
              bool caps = true);

// A cone along Y with its apex at +height/2 and its closed base at -height/2.
Mesh cone(float radius, float height, std::uint32_t sides);

// A capsule along Y: a cylinder of `half_length` either side of the origin with half spheres
// of `radius` on its ends; `longitudes` around, `latitudes` rings per half sphere.
Mesh capsule(float radius, float half_length, std::uint32_t longitudes, std::uint32_t latitudes);

// A ring in the XZ plane: a tube of `minor_radius` around a circle of `major_radius`, with
// `minor_segments` around the tube and `major_segments` around the ring.
Mesh torus(float major_radius, float minor_radius, std::uint32_t minor_segments,
           std::uint32_t major_segments);

struct Placed {
    const Mesh* mesh = nullptr;
    glm::mat4 transform{1.0f};
};

// One triangle list of all the parts, each moved by its transform (normals by its inverse
// transpose). The parts must be triangle lists with the same attributes, and no morph targets.
std::expected<Mesh, std::string> merge(std::span<const Placed> parts);

}  // namespace engine::mesh::shapes
