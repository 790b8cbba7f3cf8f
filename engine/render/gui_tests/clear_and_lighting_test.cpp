// The clear colour, the sky, lit and unlit materials, fog, layers and visibility.
#include "render_fixture.hpp"

namespace engine::render {
namespace {

TEST_F(RenderTest, ClearColourShowsWhereNothingIsDrawn) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    // The corners must show these values times 255, that is 51, 102 and 153, with no linear
    // conversion or tone mapping changing them.
    frame.camera.clear_color = {0.2F, 0.4F, 0.6F, 1.0F};
    frame.items.push_back({mesh(cuboid(glm::vec3(1))), solid({1, 0, 0, 1})});
    const Image image = draw(frame);
    ASSERT_EQ(image.width, static_cast<std::uint32_t>(size));
    for (auto [x, y] : {std::pair{0U, 0U}, {95U, 0U}, {0U, 95U}, {95U, 95U}}) {
        EXPECT_TRUE(near(pixel_at(image, x, y), {51, 102, 153})) << x << "," << y;
    }
    EXPECT_FALSE(near(pixel_at(image, 48, 48), {51, 102, 153}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderTest, SkyFillsWhatNothingCoversInsteadOfTheClearColour) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    // Magenta shares its red with neither the zenith nor the horizon, so a clear colour showing
    // through above the horizon would be noticed.
    frame.camera.clear_color = {1, 0, 1, 1};
    frame.camera.sky = Sky{.zenith = {0, 0, 1}, .horizon = {0, 1, 0}, .ground = {1, 0, 0}};
    StandardMaterial m;
    m.unlit = true;
    frame.items.push_back({mesh(cuboid(glm::vec3(0.5F))), renderer->add_material(m)});
    const Image image = draw(frame);
    // The view looks at the horizon: green across the middle, bluer above, redder below.
    const Rgb left = pixel_at(image, 2, 48);
    EXPECT_GT(left.g, 240);
    EXPECT_GT(pixel_at(image, 48, 0).b, 100);
    EXPECT_GT(pixel_at(image, 48, 95).r, 100);
    // Between green horizon and blue zenith there is no red; the clear colour would give 255 here.
    EXPECT_EQ(pixel_at(image, 48, 0).r, 0);
    EXPECT_TRUE(near(pixel_at(image, 48, 48), {255, 255, 255}));
}

TEST_F(RenderTest, LitRedCubeIsRed) {
    Frame frame;
    frame.camera = looking({3, 3, 5}, {0, 0, 0});
    // The direction is the way the light travels: down and away from the camera, so it strikes the
    // three cube faces in view.
    frame.directional_lights.push_back({.direction = glm::normalize(glm::vec3(-1, -2, -1.5F))});
    frame.ambient.brightness = 0.05F;
    frame.items.push_back({mesh(cuboid(glm::vec3(1.5F))), solid({0.8F, 0.02F, 0.02F, 1})});
    const Rgb c = probe(frame, {0, 0, 0});
    EXPECT_GT(c.r, 80);
    // Compares channels by ratio because shading and tone mapping decide the exact values; a red
    // of 90 allows a green of 29 at most.
    EXPECT_LT(c.g * 3, c.r);
    EXPECT_LT(c.b * 3, c.r);
}

TEST_F(RenderTest, UnlitMaterialShowsItsColourThroughNoToneMapping) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    StandardMaterial m;
    // Linear 0.2140 is sRGB 128.
    m.base_color = {0.2140F, 0.2140F, 0.2140F, 1};
    m.unlit = true;
    // The plane lies flat facing +Y; a quarter turn about X makes it face +Z, where the camera is.
    frame.items.push_back({mesh(plane(4.0F)), renderer->add_material(m),
                           glm::rotate(glm::mat4(1), glm::radians(90.0F), {1, 0, 0})});
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {128, 128, 128}));
}

TEST_F(RenderTest, HiddenAndOtherLayerItemsAreNotDrawn) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.render_layers = 0b01;
    frame.camera.tonemapping = Tonemapping::None;
    StandardMaterial m;
    m.base_color = {1, 1, 1, 1};
    m.unlit = true;
    const MaterialHandle white = renderer->add_material(m);
    const MeshHandle box = mesh(cuboid(glm::vec3(1)));
    // The item's mask 0b10 shares no bit with the camera's 0b01, so it is skipped although it is
    // visible.
    frame.items.push_back({box, white, glm::mat4(1), 0b10});
    DrawItem hidden{box, white};
    hidden.visible = false;
    frame.items.push_back(hidden);
    // Black means that neither box was drawn, as both are white and cover the probed point.
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {0, 0, 0}));
    // The item now shares bit 0 with the camera; one common bit is enough, and the extra one does
    // no harm.
    frame.items.front().render_layers = 0b11;
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
}

TEST_F(RenderTest, FogCoversFarSurfacesAndSkipsMaterialsWithoutIt) {
    Frame frame;
    frame.camera = looking({0, 0, 50}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    // The camera is 50 units from the cube's centre, so even its near face lies well beyond the
    // end distance and the fog covers it fully: the black surface must come out white.
    frame.camera.fog = {.enabled = true, .color = {1, 1, 1}, .start = 5, .end = 20};
    StandardMaterial m;
    m.base_color = {0, 0, 0, 1};
    m.unlit = true;
    frame.items.push_back({mesh(cuboid(glm::vec3(8))), renderer->add_material(m)});
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    m.fog_enabled = false;
    // Replaces the material behind the existing handle, so the frame's item picks up the change
    // without being rebuilt.
    renderer->set_material(frame.items.front().material, m);
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {0, 0, 0}));
}

TEST_F(RenderTest, FogTurnsToTheTintLookingIntoTheDirectionalLight) {
    Frame frame;
    frame.camera = looking({0, 0, 50}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    // The colour's fourth part is the strength of the tint: 1 here replaces the white fog fully
    // when looking straight into the light, and 0 further down turns the tint off.
    frame.camera.fog = {.enabled = true,
                        .color = {1, 1, 1},
                        .start = 5,
                        .end = 20,
                        .directional_light_color = {1, 0, 0, 1}};
    StandardMaterial m;
    m.base_color = {0, 0, 0, 1};
    m.unlit = true;
    frame.items.push_back({mesh(cuboid(glm::vec3(8))), renderer->add_material(m)});
    // No directional light: nothing to tint towards.
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    // The light shines towards the camera: the view looks straight into it.
    frame.directional_lights.push_back({.direction = {0, 0, 1}});
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 0, 0}));
    // From behind the camera: no tint.
    frame.directional_lights.front().direction = {0, 0, -1};
    // The light now travels the same way as the view, along -Z, so the fog goes back to its own
    // colour even though a directional light exists.
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    // A transparent tint colour leaves the fog as it is.
    frame.directional_lights.front().direction = {0, 0, 1};
    frame.camera.fog.directional_light_color = {1, 0, 0, 0};
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {255, 255, 255}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(RenderTest, MaterialExtensionChangesTheColour) {
    Frame frame;
    frame.camera = looking({0, 0, 5}, {0, 0, 0});
    frame.camera.tonemapping = Tonemapping::None;
    StandardMaterial m;
    m.unlit = true;
    m.base_color = {1, 0, 0, 1};
    // The swizzle gbra moves red into the blue channel: (1, 0, 0, 1) becomes (0, 0, 1, 1). Blue at
    // the probe therefore proves that the extension ran on the base colour and that its result was
    // used.
    m.extension_glsl =
        "vec4 extend_material(vec4 color, vec3 world_pos, vec2 uv) { return color.gbra; }";
    frame.items.push_back({mesh(cuboid(glm::vec3(1))), renderer->add_material(m)});
    EXPECT_TRUE(near(probe(frame, {0, 0, 0}), {0, 0, 255}));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
