// The built-in shapes are closed, consistent triangle lists.
#include <gtest/gtest.h>

#include <functional>

#include <engine/render/mesh_data.hpp>

namespace engine::render {
namespace {

// Runs the same checks over each built-in shape in a table. Each row builds its mesh through a
// function and names the extent it should reach. One test checks array sizes, index range, unit
// normals and extent; the other checks that triangles face the way their normals point.
struct ShapeCase {
    const char* name;
    std::function<MeshData()> make;
    // The largest absolute coordinate on any axis, so half the longest side: 3 for a 2 x 4 x 6
    // cuboid, and 1.5 for the cylinder, from its height of 3 and not its radius.
    float extent;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, AttributesAgreeAndIndicesStayInRange) {
    const MeshData mesh = GetParam().make();
    ASSERT_FALSE(mesh.positions.empty());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.uv0.size(), mesh.positions.size());
    EXPECT_EQ(mesh.indices.size() % 3, 0U);
    for (std::uint32_t i : mesh.indices) {
        // Stops at the first bad index.
        ASSERT_LT(i, mesh.positions.size());
    }
    for (const glm::vec3& n : mesh.normals) {
        EXPECT_NEAR(glm::length(n), 1.0F, 1e-4F);
    }
    float reach = 0;
    for (const glm::vec3& p : mesh.positions) {
        reach = std::max({reach, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    }
    EXPECT_NEAR(reach, GetParam().extent, 1e-4F);
}

TEST_P(ShapeTest, TrianglesWindCounterClockwiseSeenFromOutside) {
    const MeshData mesh = GetParam().make();
    // Steps by whole triangles and reads t + 2, which relies on the index count being a multiple
    // of 3, as the test above checks.
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const glm::vec3 a = mesh.positions[mesh.indices[t]];
        const glm::vec3 b = mesh.positions[mesh.indices[t + 1]];
        const glm::vec3 c = mesh.positions[mesh.indices[t + 2]];
        // For counter-clockwise corners this points towards the viewer; its length is twice the
        // area, so near zero means a collapsed triangle.
        const glm::vec3 face = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(face), 1e-6F) << "degenerate triangle " << t / 3;
        // The sum need not be normalised, because only the sign of the dot product is used.
        const glm::vec3 normal = mesh.normals[mesh.indices[t]] + mesh.normals[mesh.indices[t + 1]] +
                                 mesh.normals[mesh.indices[t + 2]];
        ASSERT_GT(glm::dot(face, normal), 0.0F) << "triangle " << t / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest,
                         ::testing::Values(ShapeCase{"plane", [] { return plane(4); }, 2.0F},
                                           ShapeCase{"cuboid",
                                                     [] {
                                                         return cuboid({2, 4, 6});
                                                     },
                                                     3.0F},
                                           ShapeCase{"sphere", [] { return sphere(1.5F); }, 1.5F},
                                           ShapeCase{"cylinder",
                                                     [] { return cylinder(0.5F, 3.0F); }, 1.5F}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
