// The built-in shapes.
#include <cmath>
#include <numbers>

#include <engine/render/mesh_data.hpp>

namespace engine::render {

namespace {

// One flat quad: corner plus two edges, normal from their cross product.
void add_quad(MeshData& mesh, glm::vec3 corner, glm::vec3 edge_u, glm::vec3 edge_v) {
    // Indices count from the vertices already present, so quads can be appended to one mesh: the
    // second quad has base 4 and uses 4, 5, 6, 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    // The edges must be non-zero and not parallel, or the cross product is zero and normalizing it
    // gives no valid normal. Swapping them turns the quad over.
    const glm::vec3 normal = glm::normalize(glm::cross(edge_u, edge_v));
    const glm::vec3 points[4] = {corner, corner + edge_u, corner + edge_u + edge_v,
                                 corner + edge_v};
    // v is 1 at the corner and falls to 0 along edge_v, so the top of an image lies at the far end
    // of that edge.
    const glm::vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        mesh.positions.push_back(points[i]);
        mesh.normals.push_back(normal);
        mesh.uv0.push_back(uvs[i]);
    }
    // Both triangles run counter-clockwise seen from the side the normal points to.
    for (std::uint32_t index : {0U, 1U, 2U, 0U, 2U, 3U}) {
        mesh.indices.push_back(base + index);
    }
}

}  // namespace

// Lies in the XZ plane around the origin, facing +Y: size 2 spans -1 to 1 on both axes.
MeshData plane(float size) {
    MeshData mesh;
    const float h = size * 0.5F;
    add_quad(mesh, {-h, 0, h}, {size, 0, 0}, {0, 0, -size});
    return mesh;
}

// Six separate quads make 24 vertices, because each corner needs a different normal for each of
// its three faces. In every call edge_u cross edge_v points outwards, provided all three extents
// are positive.
MeshData cuboid(glm::vec3 size) {
    MeshData mesh;
    const glm::vec3 h = size * 0.5F;
    add_quad(mesh, {-h.x, -h.y, h.z}, {size.x, 0, 0}, {0, size.y, 0});   // +Z
    add_quad(mesh, {h.x, -h.y, -h.z}, {-size.x, 0, 0}, {0, size.y, 0});  // -Z
    add_quad(mesh, {h.x, -h.y, h.z}, {0, 0, -size.z}, {0, size.y, 0});   // +X
    add_quad(mesh, {-h.x, -h.y, -h.z}, {0, 0, size.z}, {0, size.y, 0});  // -X
    add_quad(mesh, {-h.x, h.y, h.z}, {size.x, 0, 0}, {0, 0, -size.z});   // +Y
    add_quad(mesh, {-h.x, -h.y, -h.z}, {size.x, 0, 0}, {0, 0, size.z});  // -Y
    return mesh;
}

// Rows run from the +Y pole down to the -Y pole. Both counts divide, so neither may be zero, and a
// single stack yields no triangles. With 8 sectors and 4 stacks there are 45 vertices and 48
// triangles.
MeshData sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
    MeshData mesh;
    const float pi = std::numbers::pi_v<float>;
    for (std::uint32_t i = 0; i <= stacks; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(stacks);
        const float phi = v * pi;
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (std::uint32_t j = 0; j <= sectors; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(sectors);
            const float theta = u * 2.0F * pi;
            // The minus on z makes u grow to the right seen from outside, which the winding of the
            // triangles below relies on.
            const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                              -std::sin(phi) * std::sin(theta)};
            mesh.positions.push_back(n * radius);
            mesh.normals.push_back(n);
            mesh.uv0.push_back({u, v});
        }
    }
    const std::uint32_t row = sectors + 1;
    for (std::uint32_t i = 0; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < sectors; ++j) {
            // a is on the upper row and b directly below it: with 8 sectors, i = 1 and j = 2 give
            // a = 11 and b = 20.
            const std::uint32_t a = i * row + j;
            const std::uint32_t b = a + row;
            // The rows at the poles collapse to a point: one triangle per sector there.
            if (i != 0) {
                mesh.indices.insert(mesh.indices.end(), {a, b, a + 1});
            }
            if (i + 1 != stacks) {
                mesh.indices.insert(mesh.indices.end(), {a + 1, b, b + 1});
            }
        }
    }
    return mesh;
}

// Stands around the origin along Y. The side and the caps share no vertices, since their normals
// differ at the rim. sectors must not be zero, as it divides.
MeshData cylinder(float radius, float height, std::uint32_t sectors) {
    MeshData mesh;
    const float pi = std::numbers::pi_v<float>;
    const float h = height * 0.5F;
    // Side: two rings with outward normals.
    for (std::uint32_t j = 0; j <= sectors; ++j) {
        const float u = static_cast<float>(j) / static_cast<float>(sectors);
        const float theta = u * 2.0F * pi;
        const glm::vec3 n{std::cos(theta), 0, -std::sin(theta)};
        // Each column adds its bottom vertex, then its top one, so column j owns vertices 2j and
        // 2j + 1; the side's indices depend on this order.
        for (float y : {-h, h}) {
            mesh.positions.push_back({n.x * radius, y, n.z * radius});
            mesh.normals.push_back(n);
            mesh.uv0.push_back({u, y > 0 ? 0.0F : 1.0F});
        }
    }
    for (std::uint32_t j = 0; j < sectors; ++j) {
        const std::uint32_t a = j * 2;
        mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    // Caps: a centre vertex and a fan.
    for (float side : {1.0F, -1.0F}) {
        // Taken before the centre is added, so it is the centre's own index, and the rim starts
        // one after it. With 8 sectors the centres are 18 and 28.
        const auto centre = static_cast<std::uint32_t>(mesh.positions.size());
        mesh.positions.push_back({0, side * h, 0});
        mesh.normals.push_back({0, side, 0});
        mesh.uv0.push_back({0.5F, 0.5F});
        for (std::uint32_t j = 0; j <= sectors; ++j) {
            const float theta = static_cast<float>(j) / static_cast<float>(sectors) * 2.0F * pi;
            const float c = std::cos(theta);
            const float s = std::sin(theta);
            mesh.positions.push_back({c * radius, side * h, -s * radius});
            mesh.normals.push_back({0, side, 0});
            mesh.uv0.push_back({0.5F + 0.5F * c, 0.5F - 0.5F * s});
        }
        for (std::uint32_t j = 0; j < sectors; ++j) {
            const std::uint32_t a = centre + 1 + j;
            // The rim runs counter-clockwise seen from above, so the bottom fan swaps its last two
            // indices to face down.
            if (side > 0) {
                mesh.indices.insert(mesh.indices.end(), {centre, a, a + 1});
            } else {
                mesh.indices.insert(mesh.indices.end(), {centre, a + 1, a});
            }
        }
    }
    return mesh;
}

}  // namespace engine::render
