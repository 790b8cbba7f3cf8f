/*
 * Builds each shape generator's mesh from a table row and holds it to the same rules: exact
 * counts, bounds centred on the origin, indices in range, outward winding, unit normals and uvs
 * within the unit square. Separate tests cover the subdivision limit of the icosphere and the
 * merging of placed meshes. A new shape needs only another row, as the parameterised test knows
 * nothing about particular shapes.
 */
#include <engine/mesh/bounds.hpp>
#include <engine/mesh/shapes.hpp>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

using namespace engine::mesh;

struct ShapeRow {
    // Also becomes the suffix of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    std::function<Mesh()> make;
    std::size_t vertices;
    std::size_t indices;
    // Half the size along each axis. The bounds are expected at plus and minus this value, so a
    // shape that is not centred on the origin fails.
    glm::vec3 half_extents;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const ShapeRow& row, std::ostream* out) {
    *out << row.name;
}

class Shapes : public testing::TestWithParam<ShapeRow> {};

TEST_P(Shapes, CountsBoundsAndOutwardFaces) {
    const ShapeRow& row = GetParam();
    const Mesh mesh = row.make();
    EXPECT_EQ(mesh.vertex_count(), row.vertices);
    EXPECT_EQ(mesh.indices.size(), row.indices);
    // These are assertions, not expectations, because the loops below read normals and uvs by
    // vertex index.
    ASSERT_EQ(mesh.normals.size(), mesh.vertex_count());
    ASSERT_EQ(mesh.uv0.size(), mesh.vertex_count());
    const std::optional<Aabb> box = compute_aabb(mesh);
    ASSERT_TRUE(box);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(box->max[axis], row.half_extents[axis], 1e-4f) << axis;
        EXPECT_NEAR(box->min[axis], -row.half_extents[axis], 1e-4f) << axis;
    }
    // Has to come before the triangle loop, which uses the indices to read positions and normals
    // unchecked.
    for (std::uint32_t i : mesh.indices) {
        ASSERT_LT(i, mesh.vertex_count());
    }
    // Every triangle is wound counter-clockwise seen from outside: its face normal agrees with
    // its vertex normals. Normals are unit length and uvs lie in [0, 1].
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // The cross product's length is twice the triangle's area, so zero means that corners
        // coincide or lie on one line.
        const glm::vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a],
                                          mesh.positions[c] - mesh.positions[a]);
        ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
        const glm::vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
        ASSERT_GT(glm::dot(face, normal), 0.0f) << "inward triangle " << t / 3;
    }
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        ASSERT_NEAR(glm::length(mesh.normals[v]), 1.0f, 1e-4f);
        ASSERT_TRUE(mesh.uv0[v].x >= 0.0f && mesh.uv0[v].x <= 1.0f && mesh.uv0[v].y >= 0.0f &&
                    mesh.uv0[v].y <= 1.0f);
    }
}

// Counts follow from the grids. The sphere of 24 sectors and 12 stacks has 25 * 13 = 325 vertices,
// as the seam is doubled for the uvs, and 24 * 11 * 2 triangles, as the pole rows have one per
// sector: 1584 indices. An icosphere with n subdivisions has 10 * (n + 1)^2 + 2 vertices, so 42
// for 1 and 162 for 3. The torus ring of 10 sides has no vertex at its very top; the highest is at
// 72 degrees, hence the factor 0.9510565.
INSTANTIATE_TEST_SUITE_P(
    Kit, Shapes,
    testing::Values(
        ShapeRow{"plane",
                 [] {
                     return shapes::plane({5000, 5000});
                 },
                 4,
                 6,
                 {5000, 0, 5000}},
        ShapeRow{"plane_subdivided",
                 [] {
                     // Two subdivisions cut each side into three: 4 * 4 vertices and 3 * 3 * 6
                     // indices.
                     return shapes::plane({1, 2}, 2);
                 },
                 16,
                 54,
                 {1, 0, 2}},
        ShapeRow{"cuboid",
                 [] {
                     // Corners are not shared between faces, since each face needs its own normal:
                     // 6 * 4 vertices.
                     return shapes::cuboid({0.5f, 1, 2});
                 },
                 24,
                 36,
                 {0.5f, 1, 2}},
        ShapeRow{"uv_sphere", [] { return shapes::uv_sphere(1, 24, 12); }, 325, 1584, {1, 1, 1}},
        ShapeRow{"icosahedron",
                 [] { return shapes::icosahedron(1); },
                 12,
                 60,
                 {0.85065f, 0.85065f, 0.85065f}},
        ShapeRow{"icosphere_1", [] { return *shapes::icosphere(1, 1); }, 42, 240, {1, 1, 1}},
        ShapeRow{"icosphere_3", [] { return *shapes::icosphere(2, 3); }, 162, 960, {2, 2, 2}},
        ShapeRow{"cylinder", [] { return shapes::cylinder(1, 2, 28); }, 114, 324, {1, 1, 1}},
        ShapeRow{"cylinder_segments",
                 [] { return shapes::cylinder(1, 4, 4, 3, false); },
                 20,
                 72,
                 {1, 2, 1}},
        ShapeRow{"cone", [] { return shapes::cone(1, 2, 20); }, 62, 114, {1, 1, 1}},
        ShapeRow{"capsule",
                 [] { return shapes::capsule(0.5f, 0.5f, 16, 4); },
                 170,
                 768,
                 {0.5f, 1, 0.5f}},
        ShapeRow{"torus",
                 [] { return shapes::torus(0.95f, 0.05f, 10, 48); },
                 539,
                 2880,
                 {1, 0.05f * 0.9510565f, 1}}),
    [](const testing::TestParamInfo<ShapeRow>& info) { return std::string(info.param.name); });

TEST(Shapes, IcosphereRefusesTooManySubdivisions) {
    EXPECT_TRUE(shapes::icosphere(1, 80).has_value());
    EXPECT_EQ(shapes::icosphere(1, 81).error(), "An icosphere has at most 80 subdivisions, not 81");
}

TEST(Shapes, MergePlacesEachPartAndOffsetsItsIndices) {
    const Mesh cube = shapes::cuboid({0.5f, 0.5f, 0.5f});
    const Mesh spike = shapes::cone(0.23f, 0.72f, 8);
    // The parts point at the meshes, so cube and spike must outlive the merge; one mesh may be
    // placed several times.
    const shapes::Placed parts[] = {
        {&cube, glm::mat4(1.0f)},
        {&spike, glm::translate(glm::mat4(1.0f), {3, 0, 0})},
        {&spike, glm::scale(glm::translate(glm::mat4(1.0f), {0, -2, 0}), {1, 2, 1})},
    };
    std::expected<Mesh, std::string> merged = shapes::merge(parts);
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(merged->vertex_count(), 24 + 2 * spike.vertex_count());
    EXPECT_EQ(merged->indices.size(), 36 + 2 * spike.indices.size());
    const Aabb box = *compute_aabb(*merged);
    EXPECT_NEAR(box.min.x, -0.5f, 1e-5f);
    // The second part's centre at x = 3 plus the cone's radius of 0.23.
    EXPECT_NEAR(box.max.x, 3.23f, 1e-5f);
    // The cone reaches 0.36 below its centre; scaled by 2 and then moved down by 2, that gives
    // -2.72.
    EXPECT_NEAR(box.min.y, -2.72f, 1e-5f);
    EXPECT_NEAR(box.max.y, 0.5f, 1e-5f);
    // The second part's first triangle points at its own vertices.
    EXPECT_EQ(merged->indices[36], 24 + spike.indices[0]);
    // The third part is stretched along y only, which changes the length of slanted normals unless
    // they are normalised again.
    for (const glm::vec3& n : merged->normals) {
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    }
}

TEST(Shapes, MergeRefusesPartsWithOtherAttributes) {
    const Mesh cube = shapes::cuboid({1, 1, 1});
    Mesh bare = cube;
    bare.uv0.clear();
    Mesh strip = cube;
    strip.topology = PrimitiveTopology::TriangleStrip;
    const shapes::Placed mixed[] = {{&cube}, {&bare}};
    const shapes::Placed strips[] = {{&strip}};
    EXPECT_EQ(shapes::merge(mixed).error(), "Meshes to merge must have the same attributes");
    EXPECT_EQ(shapes::merge(strips).error(), "Only triangle lists can be merged");
    // Merging nothing is no error and gives an empty mesh.
    EXPECT_EQ(shapes::merge({}).value().vertex_count(), 0u);
}

}  // namespace
