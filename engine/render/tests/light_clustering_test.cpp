// Which screen tiles a light is sorted into.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/light_clustering.hpp>

namespace engine::render {
namespace {

// Sorts a single light into screen tiles and counts the tiles that list it. Each test calls
// cluster_lights with a view and a projection, then reads the flat data array. The array starts
// with two words per tile, where its list begins and how many lights it has, and the lists of
// light indices follow. The cases vary the light's place, its range and an optional shorter reach.
struct TileCase {
    const char* name;
    glm::vec3 position;
    float range;
    std::uint32_t expected_tiles;  // how many of the 4 x 4 tiles list the light
};

class ClusterTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(ClusterTest, LightLandsInTheTilesItsRangeCovers) {
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    // With 90 degrees and the eye 10 units from the origin, the half width there is 10 * tan(45) =
    // 10.
    const glm::mat4 projection = glm::perspective(glm::radians(90.0F), 1.0F, 0.1F, 100.0F);
    LightTiles tiles;
    const PointLight light{.position = GetParam().position, .range = GetParam().range};
    cluster_lights(view, projection, 0.1F, 64, 64, 16, std::span(&light, 1), {}, tiles);
    // 64 pixels in tiles of 16 make 4 a side; the loop below counts on exactly 16 tiles.
    ASSERT_EQ(tiles.tiles_x, 4U);
    ASSERT_EQ(tiles.tiles_y, 4U);
    std::uint32_t listed = 0;
    for (std::uint32_t t = 0; t < 16; ++t) {
        const std::uint32_t first = tiles.data[t * 2];
        const std::uint32_t count = tiles.data[t * 2 + 1];
        // Checked before the list is read, so a bad offset ends the test instead of reading past
        // the array.
        ASSERT_LE(first + count, tiles.data.size());
        if (count > 0) {
            // There is one light, so the only index a tile can list is 0.
            EXPECT_EQ(tiles.data[first], 0U);
            ++listed;
        }
    }
    EXPECT_EQ(listed, GetParam().expected_tiles);
}

// The view spans x and y from -10 to 10 at the origin; each tile is 5 units wide there.
INSTANTIATE_TEST_SUITE_P(Lights, ClusterTest,
                         ::testing::Values(TileCase{"centre_small", {0.1F, 0.1F, 0}, 1.0F, 4},
                                           TileCase{"inside_one_tile", {-7.5F, -7.5F, 0}, 1.0F, 1},
                                           TileCase{"off_screen", {40, 0, 0}, 2.0F, 0},
                                           TileCase{"behind_camera", {0, 0, 20}, 5.0F, 0},
                                           TileCase{"around_camera", {0, 0, 10}, 1.0F, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A light lands in the tiles its reach covers, not its whole range.
TEST(Cluster, ALightReachingShortOfItsRangeCoversFewerTiles) {
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(90.0F), 1.0F, 0.1F, 100.0F);
    const PointLight light{.position = {0.1F, 0.1F, 0}, .range = 20.0F};
    // Builds new tiles on every call, so the two counts do not affect each other.
    auto listed = [&](std::span<const float> reaches) {
        LightTiles tiles;
        cluster_lights(view, projection, 0.1F, 64, 64, 16, std::span(&light, 1), {}, tiles,
                       reaches);
        std::uint32_t count = 0;
        for (std::uint32_t t = 0; t < tiles.tiles_x * tiles.tiles_y; ++t) {
            count += tiles.data[t * 2 + 1] > 0 ? 1 : 0;
        }
        return count;
    };
    // Needs a name because the span only points at it.
    const float short_reach = 1.0F;
    // Without reaches the range of 20 counts. It takes in the camera 10 units away, so every tile
    // lists the light.
    EXPECT_EQ(listed({}), 16U);
    EXPECT_EQ(listed(std::span(&short_reach, 1)), 4U);
}

TEST(Cluster, RoundsPartialTilesUp) {
    LightTiles tiles;
    cluster_lights(glm::mat4(1), glm::perspective(1.0F, 1.0F, 0.1F, 10.0F), 0.1F, 1280, 800, 32, {},
                   {}, tiles);
    EXPECT_EQ(tiles.tiles_x, 40U);
    EXPECT_EQ(tiles.tiles_y, 25U);
    // With no lights there are no lists, only the two words of each tile: 40 * 25 * 2 = 2000.
    EXPECT_EQ(tiles.data.size(), 2000U);
}

}  // namespace
}  // namespace engine::render
