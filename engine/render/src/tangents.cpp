// Tangents from the uv layout of each triangle.
#include <cmath>

#include <engine/render/mesh_data.hpp>

namespace engine::render {

namespace {

// Any unit vector orthogonal to `n`.
glm::vec3 orthogonal(glm::vec3 n) {
    // The axis is picked away from n so that the cross product cannot vanish: n = (1, 0, 0) takes
    // the y axis and gives (0, 0, -1).
    const glm::vec3 other = std::abs(n.x) < 0.9F ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(other, n));
}

}  // namespace

// Sums the u and v directions of the triangles at their vertices, then makes each sum orthogonal
// to the vertex normal. Both normals and uv0 must hold an entry for each position.
std::vector<glm::vec4> generate_tangents(const std::vector<glm::vec3>& positions,
                                         const std::vector<glm::vec3>& normals,
                                         const std::vector<glm::vec2>& uv0,
                                         const std::vector<std::uint32_t>& indices) {
    const std::size_t n = positions.size();
    std::vector<glm::vec3> along_u(n, glm::vec3(0.0F));
    std::vector<glm::vec3> along_v(n, glm::vec3(0.0F));
    const std::size_t corners = indices.empty() ? n : indices.size();
    auto vertex = [&](std::size_t corner) {
        return indices.empty() ? static_cast<std::uint32_t>(corner) : indices[corner];
    };
    // Corners left over after the last whole triangle are ignored: of 7, the triangles at 0 and 3
    // are read and corner 6 is not.
    for (std::size_t c = 0; c + 2 < corners; c += 3) {
        const std::uint32_t a = vertex(c);
        const std::uint32_t b = vertex(c + 1);
        const std::uint32_t d = vertex(c + 2);
        if (a >= n || b >= n || d >= n) {
            continue;
        }
        const glm::vec3 e1 = positions[b] - positions[a];
        const glm::vec3 e2 = positions[d] - positions[a];
        const glm::vec2 t1 = uv0[b] - uv0[a];
        const glm::vec2 t2 = uv0[d] - uv0[a];
        // Twice the signed uv area. Near zero the uvs lie on a line and give no direction, and
        // dividing by it would blow up.
        const float det = t1.x * t2.y - t2.x * t1.y;
        if (std::abs(det) < 1e-12F) {
            continue;
        }
        const float r = 1.0F / det;
        // Solves e1 = t1.x * u + t1.y * v and e2 = t2.x * u + t2.y * v. With t1 = (2, 0) and t2 =
        // (0, 1) det is 2, so u = e1 / 2 and v = e2.
        const glm::vec3 u = (e1 * t2.y - e2 * t1.y) * r;
        const glm::vec3 v = (e2 * t1.x - e1 * t2.x) * r;
        for (std::uint32_t i : {a, b, d}) {
            along_u[i] += u;
            along_v[i] += v;
        }
    }
    std::vector<glm::vec4> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 normal = glm::normalize(normals[i]);
        glm::vec3 t = along_u[i] - normal * glm::dot(normal, along_u[i]);
        t = glm::dot(t, t) > 1e-20F ? glm::normalize(t) : orthogonal(normal);
        // The sign that makes cross(normal, t) * w follow the summed v direction, so mirrored uvs
        // get -1. A zero dot product counts as 1.
        const float w = glm::dot(glm::cross(normal, t), along_v[i]) < 0.0F ? -1.0F : 1.0F;
        out[i] = glm::vec4(t, w);
    }
    return out;
}

}  // namespace engine::render
