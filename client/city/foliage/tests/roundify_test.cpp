/*
 * Builds small meshes from boxes, octahedra and flat patches and checks what roundify makes of
 * them. TestMesh collects the arrays and passes them on, with a predicate that chooses the leaves.
 * The tests go from rejected input through clustering limits to the exact layout of the output,
 * the shape of a lump, and repeatability. Many expected counts follow from 15 vertices and 16
 * triangles per replaced triangle, added after the input vertices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kovali/city/roundify.hpp"

namespace {

using kovali::foliage::Rounded;
using kovali::foliage::roundify;
using kovali::foliage::Vec2;
using kovali::foliage::Vec3;

struct TestMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;

    // Adds to all three vertex arrays at once, so a mesh built this way has matching sizes. The
    // normal is a fixed placeholder, as roundify only copies input normals.
    std::uint32_t vertex(Vec3 p, Vec2 uv = {0.0f, 0.0f}) {
        positions.push_back(p);
        normals.push_back({0.0f, 0.0f, 1.0f});
        uvs.push_back(uv);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        indices.insert(indices.end(), {a, b, c});
    }
    std::size_t triangle_count() const { return indices.size() / 3; }

    // A closed box of 12 triangles over its 8 shared corners, two triangles per face.
    void box(Vec3 lo, Vec3 hi) {
        std::uint32_t c[8];
        // The bits of i choose the high end per axis, bit 0 for x, bit 1 for y and bit 2 for z:
        // corner 5 is high x, low y, high z.
        for (std::uint32_t i = 0; i < 8; ++i) {
            c[i] = vertex({(i & 1) != 0 ? hi[0] : lo[0], (i & 2) != 0 ? hi[1] : lo[1],
                           (i & 4) != 0 ? hi[2] : lo[2]},
                          {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1)});
        }
        // Faces come in the order low x, high x, low y, high y, low z, high z, and each is split
        // along the diagonal from its first to its third corner. Tests that select triangles by
        // number depend on this order.
        const std::uint32_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                           {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& f : faces) {
            triangle(c[f[0]], c[f[1]], c[f[2]]);
            triangle(c[f[0]], c[f[2]], c[f[3]]);
        }
    }

    // 8 triangles over 6 corners at +-1 along the axes around the centre.
    void octahedron(Vec3 centre) {
        std::uint32_t v[6];
        for (std::uint32_t i = 0; i < 6; ++i) {
            // i / 2 is the axis and an even i the positive side, so 0 and 1 are +x and -x, 2 and 3
            // are +y and -y.
            Vec3 p = centre;
            p[i / 2] += (i % 2 == 0) ? 1.0f : -1.0f;
            v[i] = vertex(p);
        }
        // One corner from each axis gives the 2 * 2 * 2 = 8 faces. Their winding alternates
        // between inward and outward, which does not matter here because roundify never examines
        // it.
        for (const std::uint32_t x : {0U, 1U}) {
            for (const std::uint32_t y : {2U, 3U}) {
                for (const std::uint32_t z : {4U, 5U}) {
                    triangle(v[x], v[y], v[z]);
                }
            }
        }
    }

    // A flat square of n x n cells, two triangles each.
    void patch(Vec3 origin, Vec3 du, Vec3 dv, std::uint32_t n) {
        // Offsets the grid indices, so a patch can be added to a mesh that already has vertices.
        const auto first = static_cast<std::uint32_t>(positions.size());
        for (std::uint32_t j = 0; j <= n; ++j) {
            for (std::uint32_t i = 0; i <= n; ++i) {
                const float a = static_cast<float>(i) / static_cast<float>(n);
                const float b = static_cast<float>(j) / static_cast<float>(n);
                vertex({origin[0] + a * du[0] + b * dv[0], origin[1] + a * du[1] + b * dv[1],
                        origin[2] + a * du[2] + b * dv[2]});
            }
        }
        for (std::uint32_t j = 0; j < n; ++j) {
            for (std::uint32_t i = 0; i < n; ++i) {
                // A row has n + 1 vertices, so v00 + n + 1 is the vertex one row up and v00 + n +
                // 2 the one diagonally across. With n = 2 the first cell uses 0, 1, 4 and 3, and
                // the patch has 8 triangles.
                const std::uint32_t v00 = first + j * (n + 1) + i;
                triangle(v00, v00 + 1, v00 + n + 2);
                triangle(v00, v00 + n + 2, v00 + n + 1);
            }
        }
    }

    std::optional<Rounded> run(const kovali::foliage::LeafTest& is_leaf) const {
        return roundify(positions, normals, uvs, indices, is_leaf);
    }
    std::optional<Rounded> run_all_leaves() const {
        return run([](std::size_t) { return true; });
    }
};

// Checks what must hold for any result: equal array lengths, whole triangles and indices in range.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void expect_consistent(const Rounded& r) {
    EXPECT_EQ(r.normals.size(), r.positions.size());
    EXPECT_EQ(r.uvs.size(), r.positions.size());
    EXPECT_EQ(r.colors.size(), r.positions.size());
    EXPECT_EQ(r.indices.size() % 3, 0U);
    for (const std::uint32_t i : r.indices) {
        ASSERT_LT(i, r.positions.size());
    }
}

TEST(Roundify, MalformedInputIsLeftAlone) {
    TestMesh good;
    good.box({0, 0, 0}, {1, 1, 1});
    // Shows that the unmodified mesh is rounded, so each rejection below comes from the single
    // defect put into its copy.
    ASSERT_TRUE(good.run_all_leaves().has_value());

    TestMesh fewer_normals = good;
    fewer_normals.normals.pop_back();
    TestMesh fewer_uvs = good;
    fewer_uvs.uvs.pop_back();
    TestMesh ragged_indices = good;
    ragged_indices.indices.push_back(0);
    TestMesh out_of_range = good;
    // The vertex count itself is the smallest index that is out of range.
    out_of_range.indices[7] = static_cast<std::uint32_t>(good.positions.size());
    for (const TestMesh* m : {&fewer_normals, &fewer_uvs, &ragged_indices, &out_of_range}) {
        EXPECT_FALSE(m->run_all_leaves().has_value());
    }
}

TEST(Roundify, NeedsALeafClusterOfEightTriangles) {
    TestMesh cube;
    cube.box({0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(cube.run([](std::size_t) { return false; }).has_value());
    EXPECT_FALSE(cube.run([](std::size_t t) { return t < 7; }).has_value());
    // Triangles 0 to 7 are the two x faces and the two y faces. They already span the whole cube,
    // so only the count separates this case from the one with seven.
    const auto eight = cube.run([](std::size_t t) { return t < 8; });
    ASSERT_TRUE(eight.has_value());
    EXPECT_EQ(eight->lumps, 1U);
    // An empty mesh is well formed but has no leaves.
    EXPECT_FALSE(TestMesh{}.run_all_leaves().has_value());
}

TEST(Roundify, SmallAndThinBoxesAreRejected) {
    struct Case {
        Vec3 size;
        bool rounded;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 0.2f}, false},  // 0.2 < 0.25 x 1
        {{1.0f, 1.0f, 0.3f}, true},     {{0.2f, 1.0f, 1.0f}, false},
        {{0.14f, 0.14f, 0.14f}, false},                              // under 0.15
        {{0.16f, 0.16f, 0.16f}, true},  {{4.0f, 1.0f, 1.0f}, true},  // exactly a quarter
    };
    for (const Case& c : cases) {
        TestMesh m;
        // A box always brings 12 triangles, more than the required 8, so the size alone decides.
        m.box({0, 0, 0}, c.size);
        EXPECT_EQ(m.run_all_leaves().has_value(), c.rounded)
            << c.size[0] << " x " << c.size[1] << " x " << c.size[2];
    }
}

TEST(Roundify, LeavesTouchingAtOneCornerFormOneCluster) {
    const auto with_gap = [](float gap) {
        TestMesh m;
        m.box({0, 0, 0}, {1, 1, 1});
        // The low corner of the second box meets the high corner of the first at (1, 1, 1). The
        // boxes have separate vertices there, so only welding can join them. A gap of 0.001 moves
        // x from 1000 to 1001 millimetres, while 0.0004 still rounds to 1000.
        m.box({1 + gap, 1, 1}, {2 + gap, 2, 2});
        return m.run_all_leaves();
    };
    const auto touching = with_gap(0.0f);
    ASSERT_TRUE(touching.has_value());
    EXPECT_EQ(touching->lumps, 1U);
    const auto apart = with_gap(0.001f);
    ASSERT_TRUE(apart.has_value());
    EXPECT_EQ(apart->lumps, 2U);
    // Welding is to the millimetre: half a millimetre still joins.
    EXPECT_EQ(with_gap(0.0004f)->lumps, 1U);

    // Two flat quads are thin on their own; touching at a corner, their box is not.
    const auto quads = [](float gap) {
        TestMesh m;
        // Each patch has 8 triangles, enough on its own, but one extent is 0. Joined, they span 2
        // x 1 x 1, and the smallest extent is half the largest.
        m.patch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2);
        m.patch({1 + gap, 1, 0}, {1, 0, 0}, {0, 0, 1}, 2);
        return m.run_all_leaves();
    };
    const auto joined = quads(0.0f);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->lumps, 1U);
    EXPECT_FALSE(quads(0.001f).has_value());
}

TEST(Roundify, EightTrianglesBecomeOneHundredTwentyVerticesAndKeepTheRest) {
    TestMesh m;
    const std::uint32_t a = m.vertex({5, 0, 0});
    const std::uint32_t b = m.vertex({6, 0, 0});
    const std::uint32_t c = m.vertex({5, 1, 0});
    // The two kept triangles stand before and after the leaves and use opposite winding, so the
    // tail check below can tell whether order or winding changed.
    m.triangle(a, b, c);      // 0: not a leaf
    m.octahedron({0, 0, 0});  // 1 to 8
    m.triangle(c, b, a);      // 9: not a leaf
    const std::size_t input_vertices = m.positions.size();
    const auto r = m.run([](std::size_t t) { return t != 0 && t != 9; });
    ASSERT_TRUE(r.has_value());
    expect_consistent(*r);
    EXPECT_EQ(r->lumps, 1U);
    EXPECT_EQ(r->positions.size(), input_vertices + 120);
    // 8 leaf triangles become 8 * 16 = 128, and the 2 others are kept.
    ASSERT_EQ(r->indices.size(), (128U + 2U) * 3U);
    // The kept triangles follow the lump, in input order.
    const std::vector<std::uint32_t> tail(r->indices.end() - 6, r->indices.end());
    EXPECT_EQ(tail, (std::vector<std::uint32_t>{a, b, c, c, b, a}));
    // The input vertices are unchanged and white.
    for (std::size_t i = 0; i < input_vertices; ++i) {
        EXPECT_EQ(r->positions[i], m.positions[i]);
        EXPECT_EQ(r->normals[i], m.normals[i]);
        EXPECT_EQ(r->uvs[i], m.uvs[i]);
        EXPECT_EQ(r->colors[i], (kovali::foliage::Vec4{1, 1, 1, 1}));
    }
    // The first source triangle's 16 sub-triangles over its 15 vertices, rows 5, 4, 3, 2, 1.
    const auto base = static_cast<std::uint32_t>(input_vertices);
    // Repeats the row layout independently of the code under test: 10 upright and 6 inverted
    // triangles make 48 indices.
    const std::uint32_t row[] = {0, 5, 9, 12, 14};
    std::vector<std::uint32_t> expected;
    for (std::uint32_t g = 0; g < 4; ++g) {
        for (std::uint32_t l = 0; l < 4 - g; ++l) {
            const auto v = [&](std::uint32_t gg, std::uint32_t ll) { return base + row[gg] + ll; };
            expected.insert(expected.end(), {v(g, l), v(g + 1, l), v(g, l + 1)});
            if (l + 1 < 4 - g) {
                expected.insert(expected.end(), {v(g + 1, l), v(g + 1, l + 1), v(g, l + 1)});
            }
        }
    }
    ASSERT_EQ(expected.size(), 48U);
    EXPECT_EQ(std::vector<std::uint32_t>(r->indices.begin(), r->indices.begin() + 48), expected);
}

TEST(Roundify, UnitCubeBecomesOneLumpInsideItsBox) {
    TestMesh m;
    m.box({0, 0, 0}, {1, 1, 1});
    const auto r = m.run_all_leaves();
    ASSERT_TRUE(r.has_value());
    expect_consistent(*r);
    EXPECT_EQ(r->lumps, 1U);
    // 12 triangles give 12 * 15 = 180 new vertices and 12 * 16 = 192 triangles.
    EXPECT_EQ(r->positions.size(), 8U + 180U);
    EXPECT_EQ(r->indices.size(), 192U * 3U);
    // Centre 36 % up the box; radii 0.5 sideways, 0.36 below and 0.64 above the centre.
    float lowest_shade = 10.0f;
    float highest_shade = 0.0f;
    float lowest_y = 10.0f;
    float highest_y = -10.0f;
    // Starts after the 8 input vertices, which are copied unchanged and do not lie on the lump.
    for (std::size_t i = 8; i < r->positions.size(); ++i) {
        const Vec3& p = r->positions[i];
        const float dy = p[1] - 0.36f;
        const float ry = dy < 0.0f ? 0.36f : 0.64f;
        const float x = (p[0] - 0.5f) / 0.5f;
        const float y = dy / ry;
        const float z = (p[2] - 0.5f) / 0.5f;
        // Dividing each offset by its radius undoes the stretching, so what remains is the dent
        // factor, between 0.8 and 1.02.
        const float radius = std::sqrt(x * x + y * y + z * z);
        EXPECT_GE(radius, 0.8f - 1e-5f) << i;
        EXPECT_LE(radius, 1.02f + 1e-5f) << i;
        const Vec3& n = r->normals[i];
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5f) << i;
        EXPECT_EQ(r->colors[i][3], 1.0f);
        if (p[1] < lowest_y) {
            lowest_y = p[1];
            // Green is the shade itself; red and blue also carry the tint.
            lowest_shade = r->colors[i][1];
        }
        if (p[1] > highest_y) {
            highest_y = p[1];
            highest_shade = r->colors[i][1];
        }
    }
    // The diagonals of the bottom and top faces have their midpoints straight below and above the
    // centre. With a factor of at least 0.8 those vertices reach y = 0.072 or lower and 0.872 or
    // higher; using 0.79 leaves a little room for rounding.
    EXPECT_LT(lowest_y, 0.36f - 0.36f * 0.79f);
    EXPECT_GT(highest_y, 0.36f + 0.64f * 0.79f);
    // Holds for any noise in 0 to 1: the bottom shade is at most 1.18 * (0.66 + 0.036), about
    // 0.82, and the top at least 0.82 * (0.66 + 0.436), about 0.90.
    EXPECT_LT(lowest_shade, highest_shade);  // darker at the bottom
}

TEST(Roundify, AVertexAtTheCentreFacesUp) {
    TestMesh m;
    m.box({0, 0, 0}, {1, 1, 1});
    // Halfway along its first edge this triangle passes exactly through the lump's centre.
    const std::uint32_t inner = m.vertex({1.0f, 0.72f, 1.0f});
    m.triangle(0, inner, 1);
    const auto r = m.run_all_leaves();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lumps, 1U);
    // Triangle 12's vertex (j = 2, k = 0) is number 9 of its 15.
    const std::size_t centre = 9 + 12 * 15 + 9;
    ASSERT_LT(centre, r->positions.size());
    // The fallback direction is straight up, so x and z keep the exact centre and the normal has
    // no sideways part.
    EXPECT_EQ(r->positions[centre][0], 0.5f);
    EXPECT_EQ(r->positions[centre][2], 0.5f);
    EXPECT_GE(r->positions[centre][1], 0.36f + 0.64f * 0.8f);
    EXPECT_FLOAT_EQ(r->normals[centre][0], 0.0f);
    EXPECT_FLOAT_EQ(r->normals[centre][1], 1.0f);
    EXPECT_FLOAT_EQ(r->normals[centre][2], 0.0f);
}

TEST(Roundify, SameInputSameOutput) {
    TestMesh m;
    // Three shapes far enough apart to stay separate clusters, so any dependence on hash order
    // would show in the order of the output. Floats are compared exactly on purpose.
    m.box({0, 0, 0}, {1, 1.5f, 1});
    m.octahedron({4, 0, 0});
    m.box({-3, 0, 0}, {-2, 1, 1});
    const auto first = m.run_all_leaves();
    const auto second = m.run_all_leaves();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->lumps, 3U);
    EXPECT_EQ(first->positions, second->positions);
    EXPECT_EQ(first->normals, second->normals);
    EXPECT_EQ(first->uvs, second->uvs);
    EXPECT_EQ(first->colors, second->colors);
    EXPECT_EQ(first->indices, second->indices);
}

TEST(Roundify, NanCoordinatesDoNotStopIt) {
    TestMesh m;
    m.box({0, 0, 0}, {1, 1, 1});
    const std::uint32_t odd = m.vertex({std::nanf(""), 0.5f, 0.5f});
    // The NaN corner welds as if its x were 0, but the triangle joins the cube through corners 0
    // and 1 anyway. The box ignores the NaN, so the lump keeps its size.
    m.triangle(0, 1, odd);
    const auto r = m.run_all_leaves();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->lumps, 1U);
    // The odd triangle is replaced like the others: 9 input vertices plus 13 * 15 new ones.
    EXPECT_EQ(r->positions.size(), 9U + 13U * 15U);
}

}  // namespace
