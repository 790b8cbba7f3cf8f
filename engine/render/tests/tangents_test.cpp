// Generated tangents follow +u of the uv layout, keep the handedness of +v and stay orthogonal
// to the normals.
#include <gtest/gtest.h>

#include <engine/render/mesh_data.hpp>

namespace engine::render {
namespace {

// The w of a tangent is the sign that makes cross(normal, tangent) * w point along +v. In the
// first case cross(+Y, +X) is -Z while v runs along +Z, so w is -1; turning v round in the second
// case gives +1.
TEST(Tangents, FollowUAndTheHandednessOfV) {
    struct Case {
        const char* name;
        // uv of the corners (0,0,0), (1,0,0), (0,0,1) of a triangle facing +Y.
        glm::vec2 uv[3];
        glm::vec4 tangent;
    };
    const Case cases[] = {
        {"u along +x, v along +z", {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0, -1}},
        {"u along +x, v along -z", {{0, 1}, {1, 1}, {0, 0}}, {1, 0, 0, 1}},
        {"u along +z", {{0, 0}, {0, 1}, {1, 0}}, {0, 0, 1, 1}},
        {"u along -x", {{1, 0}, {0, 0}, {1, 1}}, {-1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<glm::vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        const std::vector<glm::vec3> normals(3, glm::vec3(0, 1, 0));
        // The order 0, 2, 1 makes the triangle wind counter-clockwise seen from +Y, in agreement
        // with the normals.
        const auto tangents =
            generate_tangents(positions, normals, {c.uv[0], c.uv[1], c.uv[2]}, {0, 2, 1});
        ASSERT_EQ(tangents.size(), 3U);
        for (const glm::vec4& t : tangents) {
            EXPECT_NEAR(t.x, c.tangent.x, 1e-5F) << c.name;
            EXPECT_NEAR(t.y, c.tangent.y, 1e-5F) << c.name;
            EXPECT_NEAR(t.z, c.tangent.z, 1e-5F) << c.name;
            // Compared exactly, since w is a sign and not a computed length.
            EXPECT_EQ(t.w, c.tangent.w) << c.name;
        }
    }
}

TEST(Tangents, ShapesGetUnitTangentsOrthogonalToTheirNormals) {
    for (const MeshData& mesh : {sphere(1.0F), cuboid(glm::vec3(1, 2, 3)), cylinder(1, 2)}) {
        const auto tangents =
            generate_tangents(mesh.positions, mesh.normals, mesh.uv0, mesh.indices);
        // One tangent per vertex, not per index, so the result can sit beside the other vertex
        // arrays.
        ASSERT_EQ(tangents.size(), mesh.positions.size());
        for (std::size_t i = 0; i < tangents.size(); ++i) {
            EXPECT_NEAR(glm::length(glm::vec3(tangents[i])), 1.0F, 1e-4F);
            EXPECT_NEAR(glm::dot(glm::vec3(tangents[i]), mesh.normals[i]), 0.0F, 1e-4F);
            EXPECT_TRUE(tangents[i].w == 1.0F || tangents[i].w == -1.0F);
        }
    }
}

// With all uvs equal the triangle gives no direction for u, and index 9 lies past the three
// vertices. The normals point along +x so that a fixed +x fallback would fail: the tangent has to
// be chosen perpendicular to the normal, with x = 0.
TEST(Tangents, DegenerateUvsAndIndicesOutOfRangeStillGiveUnitTangents) {
    const std::vector<glm::vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<glm::vec3> normals(3, glm::vec3(1, 0, 0));
    const auto tangents =
        generate_tangents(positions, normals, std::vector<glm::vec2>(3), {0, 1, 9});
    ASSERT_EQ(tangents.size(), 3U);
    for (const glm::vec4& t : tangents) {
        EXPECT_NEAR(glm::length(glm::vec3(t)), 1.0F, 1e-5F);
        EXPECT_NEAR(t.x, 0.0F, 1e-5F);
    }
}

}  // namespace
}  // namespace engine::render
