// A directional light's shadow falls on the ground where the caster blocks it.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

struct ShadowCase {
    const char* name;
    std::uint32_t cascades;
};

class ShadowTest : public RenderTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowTest, CasterDarkensTheGroundAlongTheLight) {
    Frame frame;
    frame.camera = looking({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
    frame.ambient.brightness = 0.05F;
    // Light falls at 45 degrees towards +X: a box 2 m up throws its shadow 2 m to the +X side.
    frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(1, -1, 0)),
                                        .shadows = true,
                                        .cascades = GetParam().cascades,
                                        .shadow_distance = 40});
    const MaterialHandle white = solid({1, 1, 1, 1});
    frame.items.push_back({mesh(plane(30)), white});
    frame.items.push_back(
        {mesh(cuboid(glm::vec3(1, 0.2F, 1))), white, glm::translate(glm::mat4(1), {-2, 2, 0})});
    const Image image = draw(frame);
    const glm::uvec2 shadowed = project(frame.camera, {0, 0, 0});
    const glm::uvec2 lit = project(frame.camera, {0, 0, 4});
    const Rgb dark = pixel_at(image, shadowed.x, shadowed.y);
    const Rgb bright = pixel_at(image, lit.x, lit.y);
    EXPECT_GT(bright.r, 100);
    EXPECT_LT(dark.r * 2, bright.r);
    EXPECT_TRUE(errors.empty());
}

TEST_P(ShadowTest, WithoutShadowsTheGroundIsEvenlyLit) {
    Frame frame;
    frame.camera = looking({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
    frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(1, -1, 0)),
                                        .shadows = false,
                                        .cascades = GetParam().cascades});
    const MaterialHandle white = solid({1, 1, 1, 1});
    frame.items.push_back({mesh(plane(30)), white});
    frame.items.push_back(
        {mesh(cuboid(glm::vec3(1, 0.2F, 1))), white, glm::translate(glm::mat4(1), {-2, 2, 0})});
    const Image image = draw(frame);
    const glm::uvec2 a = project(frame.camera, {0, 0, 0});
    const glm::uvec2 b = project(frame.camera, {0, 0, 4});
    EXPECT_TRUE(near(pixel_at(image, a.x, a.y), pixel_at(image, b.x, b.y), 3));
}

INSTANTIATE_TEST_SUITE_P(Cascades, ShadowTest,
                         ::testing::Values(ShadowCase{"one", 1}, ShadowCase{"three", 3},
                                           ShadowCase{"four", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
