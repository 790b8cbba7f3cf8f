// Point and spot lights reach only what their range and cone cover, whether the GPU sorts them
// into its cluster grid, the CPU sorts them into screen tiles or every fragment tests every light.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

// Draws a white floor from above in the dark and checks which spots the lights reach, once for
// each way of sorting lights. Each parameter is turned into clustering settings by the fixture's
// floor builder, which hands them to the renderer before the test adds its lights and draws. The
// expected pixels are the same for the three cases, so a sorting that loses a light or lets one
// spill over fails under its own name.
struct ClusteringCase {
    const char* name;
    bool gpu;
    bool every_light;
};

class LightTest : public RenderTest, public ::testing::WithParamInterface<ClusteringCase> {
  protected:
    Frame ground() {
        LightClustering clustering;
        clustering.gpu_clustering = GetParam().gpu;
        clustering.every_light = GetParam().every_light;
        clustering.tile_size = 16;
        clustering.grid.tile_size = 16;
        renderer->set_light_clustering(clustering);
        Frame frame;
        // The camera looks straight down, so the default up of +Y would be parallel to the view
        // and leave lookAt without a sideways axis; -Z is up in the image instead.
        frame.camera = looking({0, 8, 0}, {0, 0, 0}, {0, 0, -1});
        frame.ambient.brightness = 0.0F;
        frame.items.push_back({mesh(plane(20)), solid({1, 1, 1, 1})});
        return frame;
    }
    Rgb at(const Image& image, const Frame& frame, glm::vec3 point) {
        const glm::uvec2 p = project(frame.camera, point);
        return pixel_at(image, p.x, p.y);
    }
};

TEST_P(LightTest, PointLightLightsOnlyWithinItsRange) {
    Frame frame = ground();
    frame.point_lights.push_back({.position = {-2, 1, 0}, .intensity = 63, .range = 2.0F});
    frame.point_lights.push_back({.position = {2, 1, -2}, .color = {0, 0, 1}, .range = 1.5F});
    const Image image = draw(frame);
    EXPECT_GT(at(image, frame, {-2, 0, 0}).r, 100);
    EXPECT_GT(at(image, frame, {2, 0, -2}).b, 100);
    // The red channel must be exactly 0: the white light is about 4.6 m away with a range of 2 m,
    // and the light overhead is pure blue.
    EXPECT_EQ(at(image, frame, {2, 0, -2}).r, 0);
    EXPECT_TRUE(near(at(image, frame, {2, 0, 2}), {0, 0, 0}));
    EXPECT_TRUE(near(at(image, frame, {-2, 0, 2.5F}), {0, 0, 0}));
}

TEST_P(LightTest, SpotLightLightsOnlyInsideItsCone) {
    Frame frame = ground();
    frame.spot_lights.push_back({.position = {0, 2, 0},
                                 .direction = {0, -1, 0},
                                 .intensity = 251,
                                 .range = 6,
                                 .inner_angle = 0.3F,
                                 .outer_angle = 0.4F});
    const Image image = draw(frame);
    EXPECT_GT(at(image, frame, {0, 0, 0}).r, 100);
    // The cone's radius on the floor is 2 * tan(0.4), about 0.85 m. This point is 2.8 m from the
    // light, well within the range of 6, so only the cone keeps it dark.
    EXPECT_TRUE(near(at(image, frame, {2, 0, 0}), {0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Clustering, LightTest,
                         ::testing::Values(ClusteringCase{"gpu_grid", true, false},
                                           ClusteringCase{"cpu_tiles", false, false},
                                           ClusteringCase{"every_light", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
