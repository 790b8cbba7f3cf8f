/*
 * Builds each shape by appending vertices to a mesh and then indices that refer to them, wound
 * counter-clockwise as seen from outside. Cylinder, cone and capsule describe a profile from top
 * to bottom and let `lathe` turn it around Y; the flat ends come from `cap`. The shapes swept
 * around an axis repeat their first column of vertices at the end so that texture coordinates can
 * reach 1, whereas the icosphere shares its vertices between faces. `merge` works on finished
 * meshes, copying their attributes and shifting their indices.
 */
#include <engine/mesh/shapes.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace engine::mesh::shapes {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 2.0f * kPi;

// Adds to all three arrays at once, which keeps them equally long so that one index serves
// position, normal and uv.
void push(Mesh& mesh, glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uv0.push_back(uv);
}

void triangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A grid of rows x columns quads over vertices laid out row by row, `columns + 1` per row.
// Facing the side where the column direction crossed with the row direction points, the
// triangles are counter-clockwise; `flip` turns them to the other side.
void grid(Mesh& mesh, std::uint32_t base, std::uint32_t rows, std::uint32_t columns,
          bool flip = false) {
    // One more vertex than quads in each row. With 2 columns the stride is 3, so the quad at row
    // 1, column 0 has a = 3 and b = 6 and, unflipped, gives the triangles 3, 6, 4 and 4, 6, 7.
    const std::uint32_t stride = columns + 1;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t a = base + r * stride + c;
            const std::uint32_t b = a + stride;
            // Both windings cut the quad along the same diagonal, from a + 1 to b; only the order
            // of the corners differs.
            if (flip) {
                triangle(mesh, a, a + 1, b);
                triangle(mesh, a + 1, b + 1, b);
            } else {
                triangle(mesh, a, b, a + 1);
                triangle(mesh, a + 1, b, b + 1);
            }
        }
    }
}

// A flat disc of `sides` rim vertices at height y, facing up (+Y) or down, as a fan.
void cap(Mesh& mesh, float radius, float y, std::uint32_t sides, bool up) {
    // The disc gets its own rim vertices, even where a wall already has some at the same place,
    // because its normal points along Y and a shared vertex can hold just one normal.
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.positions.size());
    const glm::vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    for (std::uint32_t i = 0; i < sides; ++i) {
        const float theta = kTau * static_cast<float>(i) / static_cast<float>(sides);
        const float x = std::cos(theta);
        const float z = std::sin(theta);
        push(mesh, {radius * x, y, radius * z}, normal, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
    }
    // The fan starts at the first rim vertex, so there is no centre vertex and n sides take n - 2
    // triangles. Four sides facing up give 0, 2, 1 and 0, 3, 2.
    for (std::uint32_t i = 1; i + 1 < sides; ++i) {
        if (up) {
            // The rim runs from +X towards +Z, which is clockwise seen from above, so the upward
            // face takes its corners in reverse.
            triangle(mesh, base, base + i + 1, base + i);
        } else {
            triangle(mesh, base, base + i, base + i + 1);
        }
    }
}

// Rings of vertices around Y, ring r at height heights[r] and radius radii[r], with normals
// from `normal_of`; consecutive rings are joined by quads.
template <class Normal>
void lathe(Mesh& mesh, std::span<const float> heights, std::span<const float> radii,
           std::uint32_t sides, Normal normal_of) {
    // Vertices may already be in the mesh, so the indices start from the current count. `heights`
    // and `radii` must be equally long and hold at least two rings, since the v coordinate divides
    // by rings - 1.
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.positions.size());
    const std::size_t rings = heights.size();
    for (std::size_t r = 0; r < rings; ++r) {
        // Runs to `sides` inclusive: the last vertex lies where the first does but has u = 1.
        // Without it the last quad would squeeze the whole texture backwards from u near 1 to 0.
        for (std::uint32_t s = 0; s <= sides; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(sides);
            const float theta = kTau * u;
            const glm::vec3 around(std::cos(theta), 0.0f, std::sin(theta));
            const glm::vec3 p(radii[r] * around.x, heights[r], radii[r] * around.z);
            // `normal_of` receives the ring number and the unit direction away from the axis. v
            // follows the ring number, not the height, so unevenly spaced rings stretch the
            // texture.
            push(mesh, p, normal_of(r, around),
                 {u, static_cast<float>(r) / static_cast<float>(rings - 1)});
        }
    }
    // Rings run down and sides around +Y: outward faces need the flipped winding.
    grid(mesh, base, static_cast<std::uint32_t>(rings - 1), sides, true);
}

}  // namespace

Mesh plane(glm::vec2 half_size, std::uint32_t subdivisions) {
    Mesh mesh;
    // Subdivisions count the extra lines, so 0 gives one cell with 4 vertices, and 1 gives 2 x 2
    // cells with 9 vertices and 8 triangles.
    const std::uint32_t cells = subdivisions + 1;
    for (std::uint32_t r = 0; r <= cells; ++r) {
        for (std::uint32_t c = 0; c <= cells; ++c) {
            const glm::vec2 uv(static_cast<float>(c) / static_cast<float>(cells),
                               static_cast<float>(r) / static_cast<float>(cells));
            push(mesh,
                 {(uv.x * 2.0f - 1.0f) * half_size.x, 0.0f, (uv.y * 2.0f - 1.0f) * half_size.y},
                 {0.0f, 1.0f, 0.0f}, uv);
        }
    }
    // Rows step along +Z and columns along +X. Z x X is +Y, so the unflipped winding faces up.
    grid(mesh, 0, cells, cells);
    return mesh;
}

Mesh cuboid(glm::vec3 h) {
    Mesh mesh;
    // Each face: its normal and two in-plane axes (u, v) with u x v = normal.
    const std::array<std::array<glm::vec3, 3>, 6> faces = {{
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
    }};
    // Corners are not shared between faces, because each face needs its own normal: 24 vertices
    // and 36 indices in all.
    for (const auto& [n, u, v] : faces) {
        const std::uint32_t base = static_cast<std::uint32_t>(mesh.positions.size());
        for (auto [su, sv] :
             {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            // The corner is found on a cube of half size 1 and then scaled per axis. For h = (1,
            // 2, 3) the first corner of the +X face is (1, -1, 1) * h = (1, -2, 3) with uv (0, 1).
            // v falls as the corner rises, so the top row of an image lands at the top of the side
            // faces.
            push(mesh, (n + su * u + sv * v) * h, n, {(su + 1.0f) * 0.5f, (1.0f - sv) * 0.5f});
        }
        triangle(mesh, base, base + 1, base + 2);
        triangle(mesh, base, base + 2, base + 3);
    }
    return mesh;
}

Mesh uv_sphere(float radius, std::uint32_t sectors, std::uint32_t stacks) {
    sectors = std::max(sectors, 3u);
    stacks = std::max(stacks, 2u);
    Mesh mesh;
    for (std::uint32_t i = 0; i <= stacks; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(stacks);
        const float phi = kPi * v;  // from the north pole
        // The extra column at j = sectors closes the seam with u = 1. Each pole is a whole row of
        // vertices at nearly one point, each with its own u.
        for (std::uint32_t j = 0; j <= sectors; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(sectors);
            const float theta = kTau * u;
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                              std::sin(phi) * std::sin(theta));
            push(mesh, n * radius, n, {u, v});
        }
    }
    const std::uint32_t stride = sectors + 1;
    for (std::uint32_t i = 0; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < sectors; ++j) {
            const std::uint32_t a = i * stride + j;
            const std::uint32_t b = a + stride;
            // In the first row a and a + 1 both lie at the north pole, and in the last row b and b
            // + 1 both lie at the south pole, so these rows give one triangle per sector. 3
            // sectors and 2 stacks make 12 vertices and 6 triangles.
            if (i != 0) {
                triangle(mesh, a, a + 1, b);
            }
            if (i != stacks - 1) {
                triangle(mesh, a + 1, b + 1, b);
            }
        }
    }
    return mesh;
}

std::expected<Mesh, std::string> icosphere(float radius, std::uint32_t subdivisions) {
    if (subdivisions > 80) {
        return std::unexpected("An icosphere has at most 80 subdivisions, not " +
                               std::to_string(subdivisions));
    }
    // The golden ratio: with it the twelve corners below all lie at the same distance from the
    // origin and all edges are equally long.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const std::array<glm::vec3, 12> corners = {{{-1, t, 0},
                                                {1, t, 0},
                                                {-1, -t, 0},
                                                {1, -t, 0},
                                                {0, -1, t},
                                                {0, 1, t},
                                                {0, -1, -t},
                                                {0, 1, -t},
                                                {t, 0, -1},
                                                {t, 0, 1},
                                                {-t, 0, -1},
                                                {-t, 0, 1}}};
    const std::array<std::array<std::uint32_t, 3>, 20> faces = {{
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
    }};
    // The number of pieces each edge is cut into. Each face yields n * n triangles, so one
    // subdivision (n = 2) gives 80 triangles and 42 vertices.
    const std::uint32_t n = subdivisions + 1;
    Mesh mesh;
    // A point of the lattice is named by the corners of its edge or face and its weights, so
    // points on shared edges and corners are made once.
    std::map<std::array<std::uint32_t, 6>, std::uint32_t> made;
    // Returns the vertex at step i towards the second corner of the face and step j towards the
    // third, creating it on first use. The three weights add up to n, so i + j must not exceed n
    // or the unsigned subtraction wraps.
    auto point = [&](std::array<std::uint32_t, 3> f, std::uint32_t i, std::uint32_t j) {
        const std::array<std::pair<std::uint32_t, std::uint32_t>, 3> all = {
            {{f[0], n - i - j}, {f[1], i}, {f[2], j}}};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> w;
        for (const auto& cw : all) {
            // A corner with weight zero is left out, so an edge point does not depend on the face
            // it was reached from. With n = 2 the middle of edge 0-5 gets the key 0, 1, 5, 1 from
            // face 0, 11, 5 as well as from face 0, 5, 1.
            if (cw.second != 0) {
                w.push_back(cw);
            }
        }
        // Neighbouring faces list a shared edge in different orders; sorting by corner gives both
        // the same key.
        std::sort(w.begin(), w.end());
        std::array<std::uint32_t, 6> key;
        // The filler for unused slots cannot be mistaken for a corner, as those run from 0 to 11.
        key.fill(0xFFFFFFFFu);
        for (std::size_t k = 0; k < w.size(); ++k) {
            key[2 * k] = w[k].first;
            key[2 * k + 1] = w[k].second;
        }
        // The position count is the index the new vertex will get, so the push below must happen
        // before the next call.
        auto [it, fresh] = made.try_emplace(key, static_cast<std::uint32_t>(mesh.positions.size()));
        if (fresh) {
            glm::vec3 p(0.0f);
            for (const auto& [corner, weight] : w) {
                p += corners[corner] * static_cast<float>(weight);
            }
            // The weighted sum is not divided by n, as normalising keeps just its direction.
            const glm::vec3 dir = glm::normalize(p);
            const glm::vec2 uv(0.5f + std::atan2(dir.z, dir.x) / kTau,
                               std::acos(std::clamp(dir.y, -1.0f, 1.0f)) / kPi);
            push(mesh, dir * radius, dir, uv);
        }
        return it->second;
    };
    for (const auto& f : faces) {
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t j = 0; i + j < n; ++j) {
                // The order in which C++ evaluates these arguments is unspecified, so vertex
                // numbers may differ between compilers; the triangles still refer to the right
                // points.
                triangle(mesh, point(f, i, j), point(f, i + 1, j), point(f, i, j + 1));
                // Each step has a triangle pointing the same way as the face; the upside-down one
                // beside it exists only where it still fits inside. For n = 2 that makes 3 + 1 =
                // 4.
                if (i + j + 1 < n) {
                    triangle(mesh, point(f, i + 1, j), point(f, i + 1, j + 1), point(f, i, j + 1));
                }
            }
        }
    }
    return mesh;
}

Mesh icosahedron(float radius) {
    // Zero subdivisions is within the limit, so the result holds a mesh and can be dereferenced.
    // The 12 vertices are shared, which makes the normals smooth rather than flat per face.
    return *icosphere(radius, 0);
}

Mesh cylinder(float radius, float height, std::uint32_t sides, std::uint32_t segments, bool caps) {
    sides = std::max(sides, 3u);
    segments = std::max(segments, 1u);
    Mesh mesh;
    std::vector<float> heights;
    std::vector<float> radii(segments + 1, radius);
    for (std::uint32_t s = 0; s <= segments; ++s) {
        // From top to bottom, as `lathe` expects for outward faces. Height 2 with 4 segments gives
        // 1, 0.5, 0, -0.5 and -1.
        heights.push_back(height * 0.5f -
                          height * static_cast<float>(s) / static_cast<float>(segments));
    }
    // The wall is vertical, so the direction away from the axis is already the unit normal.
    lathe(mesh, heights, radii, sides, [](std::size_t, glm::vec3 around) { return around; });
    if (caps) {
        cap(mesh, radius, height * 0.5f, sides, true);
        cap(mesh, radius, -height * 0.5f, sides, false);
    }
    return mesh;
}

Mesh cone(float radius, float height, std::uint32_t sides) {
    sides = std::max(sides, 3u);
    Mesh mesh;
    // The side's normals lean up by the slope; the apex ring has one vertex per side.
    const float slope = radius / height;
    // The side runs outwards by `radius` while it drops by `height`, and (1, radius / height) is
    // perpendicular to that. Radius 1 and height 2 give a slope of 0.5 and a normal of about 0.894
    // outwards and 0.447 up. The height must not be zero.
    const std::array<float, 2> heights = {height * 0.5f, -height * 0.5f};
    const std::array<float, 2> radii = {0.0f, radius};
    lathe(mesh, heights, radii, sides, [slope](std::size_t, glm::vec3 around) {
        return glm::normalize(glm::vec3(around.x, slope, around.z));
    });
    // The apex row of quads is made of triangles with two equal corners: keep one per side.
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const std::uint32_t a = mesh.indices[i];
        const std::uint32_t b = mesh.indices[i + 1];
        const std::uint32_t c = mesh.indices[i + 2];
        // Exact comparison works because the apex ring has radius 0: its x and z are 0 or -0,
        // which compare equal.
        const bool degenerate = mesh.positions[a] == mesh.positions[b] ||
                                mesh.positions[b] == mesh.positions[c] ||
                                mesh.positions[a] == mesh.positions[c];
        if (!degenerate) {
            kept.insert(kept.end(), {a, b, c});
        }
    }
    mesh.indices = std::move(kept);
    // Added after the filtering, so its triangles are not tested. The cap takes its base from the
    // vertices, none of which were removed.
    cap(mesh, radius, -height * 0.5f, sides, false);
    return mesh;
}

Mesh capsule(float radius, float half_length, std::uint32_t longitudes, std::uint32_t latitudes) {
    longitudes = std::max(longitudes, 3u);
    latitudes = std::max(latitudes, 1u);
    Mesh mesh;
    // Rings from the top pole down: latitudes + 1 on the upper half sphere (its equator
    // last), then as many on the lower one (its equator first).
    std::vector<float> heights;
    // The three lists grow together, one entry per ring, and `lathe` passes the ring number back
    // to look up `normal_y`.
    std::vector<float> radii;
    std::vector<float> normal_y;
    for (std::uint32_t half = 0; half < 2; ++half) {
        for (std::uint32_t r = 0; r <= latitudes; ++r) {
            const float step = static_cast<float>(r) / static_cast<float>(latitudes);
            // The angle from the top pole: 0 to a quarter turn on the upper half, a quarter to a
            // half turn on the lower. With one latitude the four rings are at 0, 90, 90 and 180
            // degrees.
            const float phi = half == 0 ? kPi * 0.5f * step : kPi * 0.5f * (1.0f + step);
            const float y = std::cos(phi);
            heights.push_back(radius * y + (half == 0 ? half_length : -half_length));
            // The sine of pi in float is not quite 0. Setting the radius to exactly 0 makes the
            // vertices of a pole ring coincide, which the comparison further down depends on.
            const bool pole = (half == 0 && r == 0) || (half == 1 && r == latitudes);
            radii.push_back(pole ? 0.0f : radius * std::sin(phi));
            normal_y.push_back(y);
        }
    }
    lathe(mesh, heights, radii, longitudes, [&](std::size_t r, glm::vec3 around) {
        // The outward part follows from the unit length of the normal. Rounding could take the
        // difference just below zero, hence the max before the root.
        const float s = std::sqrt(std::max(0.0f, 1.0f - normal_y[r] * normal_y[r]));
        return glm::vec3(around.x * s, normal_y[r], around.z * s);
    });
    // Drop the triangles that collapse at the two poles.
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const glm::vec3& a = mesh.positions[mesh.indices[i]];
        const glm::vec3& b = mesh.positions[mesh.indices[i + 1]];
        const glm::vec3& c = mesh.positions[mesh.indices[i + 2]];
        // With a `half_length` of 0 the two equator rings coincide, and this test also removes the
        // band between them, leaving a plain sphere.
        if (a != b && b != c && a != c) {
            kept.insert(kept.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(i),
                        mesh.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
    }
    mesh.indices = std::move(kept);
    return mesh;
}

Mesh torus(float major_radius, float minor_radius, std::uint32_t minor_segments,
           std::uint32_t major_segments) {
    minor_segments = std::max(minor_segments, 3u);
    major_segments = std::max(major_segments, 3u);
    Mesh mesh;
    // Rows go around the ring and columns around the tube, and both repeat their first vertices at
    // the end for the texture seam. The minimum of 3 by 3 segments has 16 vertices and 18
    // triangles.
    for (std::uint32_t m = 0; m <= major_segments; ++m) {
        const float u = static_cast<float>(m) / static_cast<float>(major_segments);
        const float theta = kTau * u;
        const glm::vec3 out(std::cos(theta), 0.0f, std::sin(theta));
        for (std::uint32_t k = 0; k <= minor_segments; ++k) {
            const float v = static_cast<float>(k) / static_cast<float>(minor_segments);
            const float phi = kTau * v;
            const glm::vec3 n = out * std::cos(phi) + glm::vec3(0.0f, std::sin(phi), 0.0f);
            // `n` points from the centre of the tube to its surface. With radii 2 and 0.5 the
            // first vertex is at x = 2.5, and half way around the tube x is 1.5 with the normal
            // pointing back to the axis.
            push(mesh, out * major_radius + n * minor_radius, n, {u, v});
        }
    }
    const std::uint32_t stride = minor_segments + 1;
    for (std::uint32_t m = 0; m < major_segments; ++m) {
        for (std::uint32_t k = 0; k < minor_segments; ++k) {
            const std::uint32_t a = m * stride + k;
            const std::uint32_t b = a + stride;
            // Around the tube starts along +Y and around the ring along +Z; Y x Z is +X, which
            // points outwards there.
            triangle(mesh, a, a + 1, b);
            triangle(mesh, a + 1, b + 1, b);
        }
    }
    return mesh;
}

std::expected<Mesh, std::string> merge(std::span<const Placed> parts) {
    Mesh out;
    if (parts.empty()) {
        // No parts give an empty mesh, not an error.
        return out;
    }
    // Each part's mesh pointer must not be null; it is dereferenced without a test.
    const Mesh& first = *parts.front().mesh;
    // Describes which attributes a mesh has, not how long they are. Custom attributes must agree
    // in name, component count and order, because they are joined by position in the list. Indices
    // are left out, so indexed and unindexed parts can be mixed.
    auto layout = [](const Mesh& m) {
        std::vector<std::pair<std::string, std::uint32_t>> custom;
        for (const CustomAttribute& a : m.custom_attributes) {
            custom.emplace_back(a.name, a.components);
        }
        return std::tuple(m.normals.empty(), m.tangents.empty(), m.uv0.empty(), m.uv1.empty(),
                          m.colors.empty(), m.joint_indices.empty(), m.joint_weights.empty(),
                          custom);
    };
    // Set up before the loop so that `custom_attributes[a]` exists for each part once its layout
    // has matched.
    for (const CustomAttribute& a : first.custom_attributes) {
        out.custom_attributes.push_back({a.name, a.components, {}});
    }
    for (const Placed& part : parts) {
        const Mesh& m = *part.mesh;
        if (m.topology != PrimitiveTopology::TriangleList) {
            return std::unexpected("Only triangle lists can be merged");
        }
        if (!m.morph_targets.empty()) {
            return std::unexpected("Meshes with morph targets cannot be merged");
        }
        if (layout(m) != layout(first)) {
            return std::unexpected("Meshes to merge must have the same attributes");
        }
        // Must be read before this part's positions are added. After one cuboid of 24 vertices the
        // base is 24, so index 0 of the second part becomes 24.
        const std::uint32_t base = static_cast<std::uint32_t>(out.positions.size());
        // Under uneven scaling normals do not move like positions. Scaling x by 2 turns the
        // direction (1, 1, 0) into (0.5, 1, 0), which stays perpendicular to the stretched
        // surface. The transform must be invertible.
        const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
        for (const glm::vec3& p : m.positions) {
            out.positions.push_back(glm::vec3(part.transform * glm::vec4(p, 1.0f)));
        }
        for (const glm::vec3& n : m.normals) {
            out.normals.push_back(glm::normalize(normal_matrix * n));
        }
        for (const glm::vec4& t : m.tangents) {
            // Tangents lie in the surface, so they take the matrix itself; the 3 x 3 part leaves
            // out the translation.
            const glm::vec3 moved = glm::normalize(glm::mat3(part.transform) * glm::vec3(t));
            out.tangents.emplace_back(moved, t.w);
        }
        out.uv0.insert(out.uv0.end(), m.uv0.begin(), m.uv0.end());
        out.uv1.insert(out.uv1.end(), m.uv1.begin(), m.uv1.end());
        out.colors.insert(out.colors.end(), m.colors.begin(), m.colors.end());
        // Joint numbers are copied without an offset, so skinned parts must refer to the same list
        // of joints.
        out.joint_indices.insert(out.joint_indices.end(), m.joint_indices.begin(),
                                 m.joint_indices.end());
        out.joint_weights.insert(out.joint_weights.end(), m.joint_weights.begin(),
                                 m.joint_weights.end());
        for (std::size_t a = 0; a < m.custom_attributes.size(); ++a) {
            auto& values = out.custom_attributes[a].values;
            values.insert(values.end(), m.custom_attributes[a].values.begin(),
                          m.custom_attributes[a].values.end());
        }
        // An unindexed part uses its vertices in order. That order is written out as indices,
        // since the result is indexed as a whole.
        if (m.indices.empty()) {
            for (std::uint32_t i = 0; i < m.positions.size(); ++i) {
                out.indices.push_back(base + i);
            }
        } else {
            for (std::uint32_t i : m.indices) {
                out.indices.push_back(base + i);
            }
        }
    }
    return out;
}

}  // namespace engine::mesh::shapes
