// A directional light's shadow falls on the ground where the caster blocks it.
#include <array>
#include <vector>

#include "render_fixture.hpp"

namespace engine::render {
namespace {

struct ShadowCase {
    const char* name;
    std::uint32_t cascades;
};

class ShadowTest : public RenderTest, public ::testing::WithParamInterface<ShadowCase> {
  protected:
    // Seen from above: the floor's red at `points` under `lights`, with a box 2 m above the
    // floor at `box_x` on X, whose shadow falls along each light that casts one.
    std::vector<int> floor_red(std::vector<DirectionalLight> lights, float box_x,
                               const std::vector<glm::vec3>& points, bool floor_receives = true) {
        Frame frame;
        frame.camera = looking({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
        frame.ambient.brightness = 0.05F;
        frame.directional_lights = std::move(lights);
        const MaterialHandle white = solid({1, 1, 1, 1});
        DrawItem floor{mesh(plane(30)), white};
        floor.receives_shadows = floor_receives;
        frame.items.push_back(floor);
        frame.items.push_back({mesh(cuboid(glm::vec3(1, 0.2F, 1))), white,
                               glm::translate(glm::mat4(1), {box_x, 2, 0})});
        const Image image = draw(frame);
        std::vector<int> red;
        for (const glm::vec3& p : points) {
            const glm::uvec2 px = project(frame.camera, p);
            red.push_back(pixel_at(image, px.x, px.y).r);
        }
        return red;
    }
};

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

TEST_P(ShadowTest, ASecondShadowedDirectionalLightCastsItsOwnShadow) {
    auto ground_at = [&](bool second_shadows) {
        // One light falls towards +X, the other towards -X, each with its own cascades.
        return floor_red({{.direction = glm::normalize(glm::vec3(1, -1, 0)),
                           .illuminance = 1.5F,
                           .shadows = true,
                           .cascades = GetParam().cascades,
                           .shadow_distance = 40},
                          {.direction = glm::normalize(glm::vec3(-1, -1, 0)),
                           .illuminance = 1.5F,
                           .shadows = second_shadows,
                           .cascades = 2,
                           .shadow_distance = 30,
                           .first_cascade_far_bound = 10,
                           .soft_shadow_size = 2.0F}},
                         0, {{2, 0, 0}, {-2, 0, 0}, {0, 0, 4}});
    };
    const auto one = ground_at(false);
    const auto both = ground_at(true);
    // The first light's shadow lies at +X either way; the second's at -X only with its shadows.
    EXPECT_LT(one[0] + 20, one[2]);
    EXPECT_GT(one[1] + 5, one[2]);
    EXPECT_LT(both[0] + 20, both[2]);
    EXPECT_LT(both[1] + 20, both[2]);
    EXPECT_TRUE(errors.empty());
}

// Ground that takes no shadows stays evenly lit under the caster; a kernel far under a texel
// still throws a shadow as dark as the default one.
TEST_P(ShadowTest, OnlyReceiversTakeTheShadowAndAHardKernelStillCastsIt) {
    auto ground = [&](bool receives, float soft_shadow_size) {
        return floor_red({{.direction = glm::normalize(glm::vec3(1, -1, 0)),
                           .shadows = true,
                           .cascades = GetParam().cascades,
                           .shadow_distance = 40,
                           .soft_shadow_size = soft_shadow_size}},
                         -2, {{0, 0, 0}, {0, 0, 4}}, receives);
    };
    const auto receiving = ground(true, 1.0F);
    const auto hard = ground(true, 0.012F);
    const auto not_receiving = ground(false, 1.0F);
    EXPECT_LT(receiving[0] * 2, receiving[1]);
    EXPECT_NEAR(hard[0], receiving[0], 3);
    EXPECT_NEAR(hard[1], receiving[1], 3);
    EXPECT_NEAR(not_receiving[0], not_receiving[1], 3);
    EXPECT_TRUE(errors.empty());
}

// A light that does not shine between two that do: the others keep their shadows, each along
// its own direction.
TEST_P(ShadowTest, ADarkLightBetweenTwoLeavesTheirShadowsInPlace) {
    const DirectionalLight towards_plus_x{.direction = glm::normalize(glm::vec3(1, -1, 0)),
                                          .illuminance = 1.5F,
                                          .shadows = true,
                                          .cascades = GetParam().cascades,
                                          .shadow_distance = 40};
    DirectionalLight dark = towards_plus_x;
    dark.direction = glm::vec3(0, -1, 0);
    dark.illuminance = 0.0F;
    DirectionalLight towards_minus_x = towards_plus_x;
    towards_minus_x.direction = glm::normalize(glm::vec3(-1, -1, 0));
    const auto red =
        floor_red({towards_plus_x, dark, towards_minus_x}, 0, {{2, 0, 0}, {-2, 0, 0}, {0, 0, 4}});
    EXPECT_LT(red[0] + 20, red[2]);
    EXPECT_LT(red[1] + 20, red[2]);
    EXPECT_TRUE(errors.empty());
}

// A single-sided sheet casts its shadow whichever of its sides faces the light: a roof or an
// awning seen from above by the sun shows it its back.
TEST_P(ShadowTest, ASingleSidedSheetCastsItsShadowFromEitherSide) {
    struct Case {
        const char* name;
        CullMode cull;
        float turn_degrees;  // about X; 180 turns the sheet's front towards the ground
    };
    const Case cases[] = {
        {"front towards the light", CullMode::Back, 0.0F},
        {"back towards the light", CullMode::Back, 180.0F},
        {"front faces culled, front towards the light", CullMode::Front, 0.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame;
        frame.camera = looking({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
        frame.ambient.brightness = 0.05F;
        frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(1, -1, 0)),
                                            .shadows = true,
                                            .cascades = GetParam().cascades,
                                            .shadow_distance = 40});
        frame.items.push_back({mesh(plane(30)), solid({1, 1, 1, 1})});
        StandardMaterial sheet;
        sheet.base_color = {1, 1, 1, 1};
        sheet.cull_mode = c.cull;
        frame.items.push_back({mesh(plane(1.2F)), renderer->add_material(sheet),
                               glm::rotate(glm::translate(glm::mat4(1), {-2, 2, 0}),
                                           glm::radians(c.turn_degrees), {1, 0, 0})});
        const Image image = draw(frame);
        const glm::uvec2 shadowed = project(frame.camera, {0, 0, 0});
        const glm::uvec2 lit = project(frame.camera, {0, 0, 4});
        const Rgb dark = pixel_at(image, shadowed.x, shadowed.y);
        const Rgb bright = pixel_at(image, lit.x, lit.y);
        EXPECT_GT(bright.r, 100);
        EXPECT_LT(dark.r * 2, bright.r) << ::testing::PrintToString(dark);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderTest, ALampsPointShadowFallsAwayFromIt) {
    auto ground = [&](bool shadows, bool second_lamp, float depth_bias = 0.02F) {
        Frame frame;
        frame.camera = looking({0, 12, 0}, {0, 0, 0}, {0, 0, -1});
        frame.ambient.brightness = 0.0F;
        frame.point_lights.push_back({.position = {-1, 1.5F, 0},
                                      .intensity = 150,
                                      .range = 8,
                                      .shadows = shadows,
                                      .shadow_depth_bias = depth_bias});
        if (second_lamp) {
            frame.point_lights.push_back(
                {.position = {0, 1.5F, 2}, .intensity = 150, .range = 8, .shadows = shadows});
        }
        const MaterialHandle white = solid({1, 1, 1, 1});
        frame.items.push_back({mesh(plane(20)), white});
        // A post between the lamp and the +X side.
        frame.items.push_back({mesh(cuboid(glm::vec3(0.4F, 3, 0.4F))), white,
                               glm::translate(glm::mat4(1), {0, 1.5F, 0})});
        const Image image = draw(frame);
        auto at = [&](glm::vec3 p) {
            const glm::uvec2 px = project(frame.camera, p);
            return pixel_at(image, px.x, px.y).r;
        };
        return std::array<int, 3>{at({1.5F, 0, 0}), at({-2.5F, 0, 0}), at({0, 0, -2.5F})};
    };
    const auto lit = ground(false, false);
    const auto shadowed = ground(true, false);
    // Behind the post, seen from the lamp, the ground goes dark; elsewhere it stays lit.
    EXPECT_GT(lit[0], 60);
    EXPECT_LT(shadowed[0] * 3, lit[0]);
    EXPECT_NEAR(shadowed[1], lit[1], 4);
    EXPECT_NEAR(shadowed[2], lit[2], 4);
    // A second lamp with its own shadow: the post now also shades the ground at -Z.
    // The lamp's own depth bias: one longer than the way from the post to the ground behind it
    // lets that ground see the lamp again.
    const auto biased = ground(true, false, 2.5F);
    EXPECT_NEAR(biased[0], lit[0], 4);
    const auto two = ground(true, true);
    const auto two_lit = ground(false, true);
    EXPECT_LT(two[2] + 10, two_lit[2]);
    EXPECT_TRUE(errors.empty());
}

// The far cascade keeps its map while its casters stay as they were; a caster whose mesh is
// rebuilt in place under the same handle is not as it was, and its shadow follows the new
// vertices.
TEST_F(RenderTest, AMeshRebuiltInPlaceMovesItsFarShadow) {
    Frame frame;
    frame.camera = looking({0, 20, 0}, {0, 0, 0}, {0, 0, -1});
    frame.ambient.brightness = 0.05F;
    // The ground, 20 m from the camera, lies in the second cascade.
    frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(1, -1, 0)),
                                        .shadows = true,
                                        .cascades = 2,
                                        .shadow_distance = 40,
                                        .first_cascade_far_bound = 5});
    const MaterialHandle white = solid({1, 1, 1, 1});
    frame.items.push_back({mesh(plane(30)), white});
    // A box 2 m up at -2 on X throws its shadow to the origin; rebuilt 5 m farther along X.
    const auto box_at = [](float x) {
        MeshData box = cuboid(glm::vec3(1, 0.2F, 1));
        for (glm::vec3& p : box.positions) {
            p += glm::vec3(x, 2, 0);
        }
        return box;
    };
    const MeshHandle box = mesh(box_at(-2));
    frame.items.push_back({box, white});
    const auto red = [&](const Image& image, glm::vec3 p) {
        const glm::uvec2 px = project(frame.camera, p);
        return pixel_at(image, px.x, px.y).r;
    };
    const Image before = draw(frame);
    ASSERT_TRUE(renderer->update_mesh(box, box_at(3)));
    const Image after = draw(frame);
    const int lit = red(before, {0, 0, 6});
    EXPECT_LT(red(before, {0, 0, 0}) * 2, lit) << "no shadow before";
    EXPECT_GT(red(after, {0, 0, 0}) * 2, lit) << "the old shadow stayed";
    EXPECT_LT(red(after, {5, 0, 0}) * 2, lit) << "no shadow at the new place";
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cascades, ShadowTest,
                         ::testing::Values(ShadowCase{"one", 1}, ShadowCase{"three", 3},
                                           ShadowCase{"four", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::render
