// The GPU's cluster grid: which clusters list a light at the grid's edges, and the lit picture
// it draws against the one of every light per fragment.
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>

#include <engine/render/cluster_grid.hpp>
#include <engine/render/light_clustering.hpp>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

using Cluster = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // tile x, y, slice

// A view from the origin along -Z with a 90 degree field: at depth d it spans -d to d, so the
// four tile columns (and rows) of a 64 x 64 view in 16-pixel tiles lie between x / d = -1,
// -0.5, 0, 0.5 and 1. Near 1, far 100 in two slices that meet at depth 10.
class ClusterAssignment : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        auto made = GpuClusterGrid::create();
        ASSERT_TRUE(made) << made.error();
        grid.emplace(std::move(*made));
        glGenBuffers(1, &lights);
    }
    void TearDown() override {
        if (lights != 0) {
            glDeleteBuffers(1, &lights);
        }
        grid.reset();
        RenderTest::TearDown();
    }

    // The words of the grid after assigning the spheres (position, range) in view space.
    std::vector<std::uint32_t> assign(const std::vector<glm::vec4>& spheres) {
        // The renderer's 64-byte light with only its position and range set, and shown across
        // its range (the colour's fourth part).
        std::vector<glm::vec4> words;
        for (const glm::vec4& s : spheres) {
            words.insert(words.end(), {s, glm::vec4(1, 1, 1, s.w), glm::vec4(0), glm::vec4(0)});
        }
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, lights);
        glBufferData(
            GL_SHADER_STORAGE_BUFFER,
            static_cast<GLsizeiptr>(std::max<std::size_t>(words.size(), 1) * sizeof(glm::vec4)),
            words.data(), GL_STREAM_DRAW);
        grid->assign(shape, glm::mat4(1), projection, lights,
                     static_cast<std::uint32_t>(spheres.size()));
        return grid->read_back();
    }

    // The clusters whose list holds the light, checking every list stays in its slot.
    std::set<Cluster> listing(const std::vector<std::uint32_t>& words, std::uint32_t light) {
        std::set<Cluster> found;
        EXPECT_EQ(words.size(), shape.words());
        for (std::uint32_t s = 0; s < shape.slices; ++s) {
            for (std::uint32_t y = 0; y < shape.tiles_y; ++y) {
                for (std::uint32_t x = 0; x < shape.tiles_x; ++x) {
                    const std::uint32_t c = shape.cluster(x, y, s);
                    const std::uint32_t first = words[2 * c];
                    const std::uint32_t count = words[2 * c + 1];
                    EXPECT_EQ(first, 2 * shape.clusters() + c * shape.lights_per_cluster);
                    EXPECT_LE(count, shape.lights_per_cluster);
                    for (std::uint32_t k = 0; k < count; ++k) {
                        if (words[first + k] == light) {
                            found.insert({x, y, s});
                        }
                    }
                }
            }
        }
        return found;
    }

    const glm::mat4 projection = glm::perspective(glm::radians(90.0F), 1.0F, 1.0F, 100.0F);
    ClusterGrid shape = cluster_grid_for(64, 64, 1.0F, 100.0F, {16, 2, 4});
    std::optional<GpuClusterGrid> grid;
    GLuint lights = 0;
};

struct AssignmentCase {
    const char* name;
    glm::vec4 sphere;  // view-space centre, range
    std::set<Cluster> clusters;
};

class ClusterAssignmentTable : public ClusterAssignment,
                               public ::testing::WithParamInterface<AssignmentCase> {};

TEST_P(ClusterAssignmentTable, LightIsListedInTheClustersItsRangeReaches) {
    // Two lights of no range first: the light's own index is the one listed.
    const auto words = assign({glm::vec4(0, 0, -5, 0), glm::vec4(1, 1, -2, 0), GetParam().sphere});
    EXPECT_TRUE(listing(words, 0).empty());
    EXPECT_TRUE(listing(words, 1).empty());
    EXPECT_EQ(listing(words, 2), GetParam().clusters);
}

std::set<Cluster> central(std::uint32_t slice) {
    return {{1, 1, slice}, {2, 1, slice}, {1, 2, slice}, {2, 2, slice}};
}

std::set<Cluster> whole_slice(std::uint32_t slice) {
    std::set<Cluster> all;
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            all.insert({x, y, slice});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ClusterAssignmentTable,
    ::testing::Values(
        AssignmentCase{"inside_one_cluster", {1.25F, 1.25F, -5, 0.25F}, {{2, 2, 0}}},
        AssignmentCase{"across_a_tile_side", {-0.2F, 1.25F, -5, 0.5F}, {{1, 2, 0}, {2, 2, 0}}},
        AssignmentCase{"across_a_tile_corner",
                       {-0.2F, -0.2F, -5, 0.5F},
                       {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, 0}}},
        AssignmentCase{"short_of_a_tile_side", {-0.6F, 1.25F, -5, 0.5F}, {{1, 2, 0}}},
        AssignmentCase{"across_a_slice_bound", {1.25F, 1.25F, -10, 0.5F}, {{2, 2, 0}, {2, 2, 1}}},
        AssignmentCase{"short_of_a_slice_bound", {1.25F, 1.25F, -9, 0.9F}, {{2, 2, 0}}},
        AssignmentCase{"behind_the_camera", {0, 0, 3, 2}, {}},
        AssignmentCase{"around_the_camera", {0, 0, 0.5F, 2}, whole_slice(0)},
        AssignmentCase{"across_the_near_plane", {0, 0, -0.9F, 0.3F}, central(0)},
        AssignmentCase{"into_the_far_slice", {0, 0, -101, 3}, central(1)},
        AssignmentCase{"beyond_the_far_slice", {0, 0, -105, 3}, {}},
        AssignmentCase{"beside_the_view", {20, 0, -5, 1}, {}},
        AssignmentCase{"zero_range", {1.25F, 1.25F, -5, 0}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClusterAssignment, FullListKeepsTheFirstLightsAndStaysInItsSlot) {
    const glm::vec4 here{1.25F, 1.25F, -5, 0.25F};
    const auto words = assign({here, here, here, here, here, here});
    const std::uint32_t c = shape.cluster(2, 2, 0);
    ASSERT_EQ(words[2 * c + 1], shape.lights_per_cluster);
    for (std::uint32_t k = 0; k < shape.lights_per_cluster; ++k) {
        EXPECT_EQ(words[words[2 * c] + k], k);
    }
    EXPECT_TRUE(listing(words, 4).empty());
    EXPECT_TRUE(listing(words, 5).empty());
    // The next cluster's list is untouched by the overflow.
    EXPECT_EQ(words[2 * (c + 1) + 1], 0U);
}

TEST_F(ClusterAssignment, NoLightsLeaveEveryListEmpty) {
    const auto words = assign({});
    for (std::uint32_t c = 0; c < shape.clusters(); ++c) {
        EXPECT_EQ(words[2 * c + 1], 0U);
    }
}

// Many coloured lamps over boxes on a ground, seen at a slant so the lamps spread over tiles
// and depth slices: the cluster grid lights every pixel as every light per fragment does.
class ClusterPicture : public RenderTest {
  protected:
    Frame scene() {
        Frame frame;
        frame.camera = looking({0, 7, 11}, {0, 0, -1});
        frame.camera.far_plane = 60.0F;
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(plane(30)), solid({0.8F, 0.8F, 0.8F, 1})});
        const MeshHandle box = mesh(cuboid({1, 1, 1}));
        const MaterialHandle white = solid({1, 1, 1, 1});
        for (int i = 0; i < 36; ++i) {
            const float x = static_cast<float>(i % 6) * 3.0F - 7.5F;
            const float z = static_cast<float>(i / 6) * -3.0F + 4.0F;
            frame.items.push_back(
                {box, white, glm::translate(glm::mat4(1), glm::vec3(x, 0.5F, z))});
        }
        for (int i = 0; i < 48; ++i) {
            const float x = static_cast<float>(i % 8) * 2.2F - 7.7F;
            const float z = static_cast<float>(i / 8) * -3.1F + 5.0F;
            const glm::vec3 color{0.3F + 0.7F * static_cast<float>(i % 3 == 0),
                                  0.3F + 0.7F * static_cast<float>(i % 3 == 1),
                                  0.3F + 0.7F * static_cast<float>(i % 3 == 2)};
            frame.point_lights.push_back(
                {.position = {x, 0.8F + 0.3F * static_cast<float>(i % 4), z},
                 .color = color,
                 .intensity = 40.0F,
                 .range = 2.0F + static_cast<float>(i % 5) * 0.6F});
        }
        return frame;
    }
    Image draw_with(const Frame& frame, bool every_light) {
        LightClustering clustering;
        clustering.every_light = every_light;
        clustering.grid = {16, 12, 32};
        renderer->set_light_clustering(clustering);
        return draw(frame);
    }
};

TEST_F(ClusterPicture, GridDrawsWhatEveryLightPerFragmentDraws) {
    const Frame frame = scene();
    const Image every = draw_with(frame, true);
    const Image grid = draw_with(frame, false);
    ASSERT_EQ(every.rgba.size(), grid.rgba.size());
    int worst = 0;
    std::size_t lit = 0;
    for (std::size_t i = 0; i < every.rgba.size(); ++i) {
        worst = std::max(worst, std::abs(int{every.rgba[i]} - int{grid.rgba[i]}));
        lit += (i % 4 != 3 && every.rgba[i] > 40) ? 1 : 0;
    }
    EXPECT_LE(worst, 2);
    // The picture is lit well beyond a few pixels, so the match means something.
    EXPECT_GT(lit, every.rgba.size() / 8);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
