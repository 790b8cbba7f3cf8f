// The render plugin draws what the entities say: meshes where they stand, as long as they are
// visible and on the camera's layers, lit by light entities, with their shadows, and again after
// their mesh asset changes.
#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/ecs/system.hpp>
#include <engine/render/viewport_projection.hpp>
#include <engine/render/visibility.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_plugin.hpp>

#include "world_fixture.hpp"

namespace engine::render {
namespace {

constexpr glm::vec4 red{1, 0, 0, 1};
constexpr glm::vec4 blue{0, 0, 1, 1};
constexpr Color8 black{0, 0, 0};

class WorldDraw : public WorldDrawTest {
  protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        spawn_camera({0, 0, 8}, {0, 0, 0});
        cube = add_mesh(cuboid(glm::vec3(1)));
    }
    ecs::Entity spawn_cube(glm::vec3 at, glm::vec4 color) {
        return app.world().spawn(mesh::Mesh3d{cube}, mesh::MeshMaterial3d{add_material(color)},
                                 transform::Transform::from_translation(at));
    }
    asset::Handle<mesh::Mesh> cube;
};

TEST_F(WorldDraw, ACubeSpawnedByCommandsIsDrawnWhereItStandsUntilItsDespawn) {
    const auto material = add_material(red);
    std::optional<ecs::Entity> spawned;
    app.add_systems(app::Update, ecs::system("spawn_cube", [&, this](ecs::Commands commands) {
                        if (!spawned) {
                            spawned = commands
                                          .spawn(mesh::Mesh3d{cube}, mesh::MeshMaterial3d{material},
                                                 transform::Transform::from_xyz(-2, 0, 0))
                                          .id();
                        }
                    }));
    Image image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), {255, 0, 0}));
    EXPECT_TRUE(near(at(image, {0, 0, 0}), black));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), black));
    EXPECT_EQ(app.world().resource<RenderStats>().cameras, 1u);
    EXPECT_EQ(app.world().resource<RenderStats>().items, 1u);
    EXPECT_EQ(app.world().resource<RenderStats>().batches, 1u);
    EXPECT_EQ(app.world().resource<RenderStats>().slabs, (MeshSlabCounts{1, 1}));

    ASSERT_TRUE(spawned);
    app.world().despawn(*spawned);
    image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), black));
    EXPECT_EQ(app.world().resource<RenderStats>().items, 0u);
    // The GPU copy stays with the asset and goes with it.
    EXPECT_EQ(app.world().resource<RenderStats>().slabs, (MeshSlabCounts{1, 1}));
    app.world().resource_mut<asset::Assets<mesh::Mesh>>().remove(cube.id());
    capture();
    capture();
    EXPECT_EQ(app.world().resource<RenderStats>().slabs, (MeshSlabCounts{0, 0}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorldDraw, CubesOutsideTheViewAreCulledAndEqualOnesShareABatch) {
    const auto material = add_material(red);
    for (float x : {-2.0F, 0.0F, 2.0F, 40.0F}) {
        app.world().spawn(mesh::Mesh3d{cube}, mesh::MeshMaterial3d{material},
                          transform::Transform::from_xyz(x, 0, 0));
    }
    const Image image = capture();
    for (float x : {-2.0F, 0.0F, 2.0F}) {
        EXPECT_TRUE(near(at(image, {x, 0, 0}), {255, 0, 0})) << x;
    }
    const RenderStats& stats = app.world().resource<RenderStats>();
    EXPECT_EQ(stats.items, 3u);
    EXPECT_EQ(stats.batches, 1u);
    EXPECT_EQ(stats.culled, 1u);
}

TEST_F(WorldDraw, AHiddenParentHidesItsChildUnlessTheChildIsVisible) {
    const ecs::Entity hidden =
        app.world().spawn(transform::Transform::from_xyz(-2, 0, 0), Visibility::Hidden);
    const ecs::Entity inheriting = spawn_cube({0, 0, 0}, red);
    (void)app.world().set_parent(inheriting, hidden);
    const ecs::Entity other =
        app.world().spawn(transform::Transform::from_xyz(2, 0, 0), Visibility::Hidden);
    const ecs::Entity shown = spawn_cube({0, 0, 0}, blue);
    app.world().insert(shown, Visibility::Visible);
    (void)app.world().set_parent(shown, other);

    Image image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), black));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), {0, 0, 255}));

    app.world().insert(hidden, Visibility::Inherited);
    image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), {255, 0, 0}));
}

TEST_F(WorldDraw, AMeshOnAnotherLayerIsDrawnOnlyByACameraOfThatLayer) {
    app.world().insert(spawn_cube({-2, 0, 0}, red), RenderLayers{2});
    spawn_cube({2, 0, 0}, blue);
    Image image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), black));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), {0, 0, 255}));

    // A second window camera of layer 2, drawn after the first over what it drew.
    Camera overlay;
    overlay.order = 1;
    overlay.clear = ClearColorConfig::None;
    app.world().insert(spawn_camera({0, 0, 8}, {0, 0, 0}, overlay), RenderLayers{2});
    image = capture();
    EXPECT_TRUE(near(at(image, {-2, 0, 0}), {255, 0, 0}));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), {0, 0, 255}));
    EXPECT_EQ(app.world().resource<RenderStats>().cameras, 2u);
}

TEST_F(WorldDraw, ACameraDrawsIntoItsTextureWhichTheUiCanShow) {
    app.add_plugins(ui::UiPlugin{});
    Camera own;
    own.clear = ClearColorConfig::Custom;
    own.clear_color = {0.25F, 0.5F, 0.75F, 1.0F};
    const ecs::Entity offscreen = spawn_camera({0, 0, 3}, {0, 0, 0}, own);
    app.world().insert(offscreen, CameraTexture{64, 64}, RenderLayers{2});
    app.world().insert(spawn_cube({0, 0, 0}, red), RenderLayers{2});
    Image image = capture();
    // The window camera is not on layer 2.
    EXPECT_TRUE(near(at(image, {0, 0, 0}), black));
    EXPECT_EQ(app.world().resource<RenderStats>().cameras, 2u);
    const auto* texture = app.world().get<CameraTargetTexture>(offscreen);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->gl_texture, 0u);
    EXPECT_EQ(texture->width, 64u);

    ui::Node node;
    node.position_type = ui::PositionType::absolute;
    node.left = ui::Val::Px(10);
    node.top = ui::Val::Px(10);
    node.width = ui::Val::Px(64);
    node.height = ui::Val::Px(64);
    app.world().spawn(node, ui::ImageNode{ui::RenderTargetImage{texture->gl_texture, {64, 64}}});
    capture();
    image = capture();
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * image.width + x) * 4;
        return Color8{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    };
    // The cube fills the middle of the texture, the clear colour its corner, shown in the
    // window as the camera drew it.
    EXPECT_TRUE(near(pixel(42, 42), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(12, 12), {64, 128, 191})) << pixel(12, 12).r;
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorldDraw, ACameraTextureIsFreedOnResizeAndWithItsCamera) {
    const ecs::Entity offscreen = spawn_camera({0, 0, 3}, {0, 0, 0});
    app.world().insert(offscreen, CameraTexture{64, 64}, RenderLayers{2});
    const ecs::Entity second = spawn_camera({0, 0, 3}, {0, 0, 0});
    app.world().insert(second, CameraTexture{16, 16}, RenderLayers{2});
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().render_targets, 2u);
    // A new size replaces the texture: one new, the old one freed.
    app.world().insert(offscreen, CameraTexture{32, 32});
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().render_targets, 2u);
    EXPECT_EQ(app.world().get<CameraTargetTexture>(offscreen)->width, 32u);
    app.world().despawn(offscreen);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().render_targets, 1u);
    // A camera that stops asking for a texture loses it.
    app.world().remove<CameraTexture>(second);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().render_targets, 0u);
    EXPECT_EQ(app.world().get<CameraTargetTexture>(second), nullptr);
    EXPECT_TRUE(errors.empty());
}

// What the renderer keeps of a view across frames goes with its camera: when it is despawned
// or stops being a camera, not while it is only inactive.
TEST_F(WorldDraw, AViewsKeptStateGoesWithItsCamera) {
    // The window's own view, drawn while there is no camera, stays.
    ASSERT_TRUE(app.update().has_value());
    const std::uint32_t window_only = app.world().resource<RenderStats>().views;
    const ecs::Entity first = spawn_camera({0, 0, 3}, {0, 0, 0});
    const ecs::Entity second = spawn_camera({0, 0, 3}, {0, 0, 0});
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().views, window_only + 2);
    app.world().get_mut<Camera>(second)->active = false;
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().views, window_only + 2);
    app.world().despawn(first);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().views, window_only + 1);
    app.world().remove<Camera>(second);
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(app.world().resource<RenderStats>().views, window_only);
    EXPECT_TRUE(errors.empty());
}

// A camera texture the GPU cannot hold leaves that camera without one, said on the camera and
// not as a fault of the frame; the window camera draws on, and the camera is not tried again at
// that size.
TEST_F(WorldDraw, ACameraTextureTooLargeForTheGpuLeavesOnlyThatCameraBlank) {
    spawn_cube({0, 0, 0}, red);
    const ecs::Entity offscreen = spawn_camera({0, 0, 3}, {0, 0, 0});
    app.world().insert(offscreen, CameraTexture{1u << 20, 16});
    Image image = capture();
    EXPECT_TRUE(near(at(image, {0, 0, 0}), {255, 0, 0}));
    const auto* failed = app.world().get<CameraTextureFailed>(offscreen);
    ASSERT_NE(failed, nullptr);
    EXPECT_NE(failed->reason.find("larger than"), std::string::npos) << failed->reason;
    EXPECT_EQ(app.world().get<CameraTargetTexture>(offscreen), nullptr);
    EXPECT_EQ(app.world().resource<RenderStats>().cameras, 1u);
    EXPECT_TRUE(errors.empty());
    // A size it can hold is made.
    app.world().insert(offscreen, CameraTexture{16, 16});
    ASSERT_TRUE(app.update().has_value());
    EXPECT_NE(app.world().get<CameraTargetTexture>(offscreen), nullptr);
    EXPECT_EQ(app.world().get<CameraTextureFailed>(offscreen), nullptr);
}

// A toon material's own light stands in for the sun: with the sun behind the cubes, the plain
// lit cube's front stays dark while the toon cube's front is lit by a light from the camera's
// side; and one that follows the sun is dark like the plain one.
TEST_F(WorldDraw, AToonMaterialIsLitByItsOwnLightInPlaceOfTheSun) {
    app.world().spawn(DirectionalLight{.color = glm::vec3(1), .illuminance = 1.0F},
                      transform::Transform::from_rotation(
                          glm::angleAxis(3.1415927F, glm::vec3(0, 1, 0))));  // travels along +Z
    auto lit = [&](glm::vec3 at, std::optional<mesh::ToonLight> light) {
        mesh::StandardMaterial material;
        material.base_color = glm::vec4(1);
        material.perceptual_roughness = 1.0F;
        material.toon_light = light;
        const auto handle =
            app.world().resource_mut<asset::Assets<mesh::StandardMaterial>>().add(material);
        app.world().spawn(mesh::Mesh3d{cube}, mesh::MeshMaterial3d{handle},
                          transform::Transform::from_translation(at));
    };
    lit({-2.5F, 0, 0}, std::nullopt);
    lit({0, 0, 0}, mesh::ToonLight{glm::vec3(3.0F), {0, 0, 1}, false});
    lit({2.5F, 0, 0}, mesh::ToonLight{});
    app.world().resource_mut<AmbientLight>().brightness = 0.0F;
    const Image image = capture();
    EXPECT_LT(brightness(at(image, {-2.5F, 0, 0.5F})), 30);
    EXPECT_GT(brightness(at(image, {0, 0, 0.5F})), 300);
    EXPECT_LT(brightness(at(image, {2.5F, 0, 0.5F})), 30);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorldDraw, AProjectedWorldPointLandsOnThePixelWhereItIsDrawn) {
    // Off-centre and at an angle, on the 320 x 200 window.
    const ecs::Entity camera = spawn_camera({3, 2, 6}, {0, 0.5F, 0});
    const glm::vec3 corner{1.6F, 1.1F, -0.4F};
    app.world().spawn(mesh::Mesh3d{add_mesh(cuboid(glm::vec3(0.12F)))},
                      mesh::MeshMaterial3d{add_material(red)},
                      transform::Transform::from_translation(corner));
    const Image image = capture();
    const auto at_point = world_to_viewport(app.world(), camera, corner);
    ASSERT_TRUE(at_point);
    const auto x = static_cast<std::uint32_t>(at_point->x);
    const auto y = static_cast<std::uint32_t>(at_point->y);
    ASSERT_LT(x, image.width);
    ASSERT_LT(y, image.height);
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    EXPECT_TRUE(near({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}, {255, 0, 0}));
    // A few pixels beside the little cube is the black clear colour.
    const std::size_t j = (std::size_t{y} * image.width + x + 12) * 4;
    EXPECT_TRUE(near({image.rgba[j], image.rgba[j + 1], image.rgba[j + 2]}, black));
    EXPECT_FALSE(world_to_viewport(app.world(), camera, glm::vec3(6, 4, 12)));
}

TEST_F(WorldDraw, AModifiedMeshAssetIsDrawnAnew) {
    spawn_cube({0, 0, 0}, red);
    Image image = capture();
    EXPECT_TRUE(near(at(image, {0, 0, 0}), {255, 0, 0}));
    // The same mesh, moved 2 m to the right in its own space.
    mesh::Mesh* edited = app.world().resource_mut<asset::Assets<mesh::Mesh>>().get_mut(cube.id());
    ASSERT_NE(edited, nullptr);
    for (glm::vec3& p : edited->positions) {
        p.x += 2.0F;
    }
    capture();
    image = capture();
    EXPECT_TRUE(near(at(image, {0, 0, 0}), black));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), {255, 0, 0}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorldDraw, AMeshAssetReplacedByOneOfAnotherLayoutIsUploadedAgain) {
    const ecs::Entity shown = spawn_cube({0, 0, 0}, red);
    app.world().insert(shown, mesh::MeshMaterial3d{add_material(glm::vec4(1))});
    EXPECT_TRUE(near(at(capture(), {2, 0, 0}), black));
    // A larger mesh with more vertices and vertex colours, as tools that rebuild meshes write.
    mesh::Mesh* edited = app.world().resource_mut<asset::Assets<mesh::Mesh>>().get_mut(cube.id());
    ASSERT_NE(edited, nullptr);
    *edited = asset_mesh(sphere(2.5F));
    edited->colors.assign(edited->positions.size(), blue);
    capture();
    const Image image = capture();
    EXPECT_TRUE(near(at(image, {0, 0, 0}), {0, 0, 255}));
    EXPECT_TRUE(near(at(image, {2, 0, 0}), {0, 0, 255}));
    EXPECT_TRUE(errors.empty());
}

// A lit white floor seen from above at an angle, without ambient light.
class LitWorld : public WorldDrawTest {
  protected:
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        app.world().resource_mut<AmbientLight>().brightness = 0.0F;
        spawn_camera({0, 6, 6}, {0, 0, 0});
        floor = app.world().spawn(mesh::Mesh3d{add_mesh(plane(10))},
                                  mesh::MeshMaterial3d{add_material(glm::vec4(1), false)},
                                  transform::Transform{});
    }
    ecs::Entity floor;
};

TEST_F(LitWorld, APointLightLightsTheFloorAndItsRemovalDarkensIt) {
    EXPECT_TRUE(near(at(capture(), {0, 0, 0}), black));
    PointLight light;
    light.intensity = 251.0F;
    light.range = 10.0F;
    const ecs::Entity lamp = app.world().spawn(light, transform::Transform::from_xyz(0, 1.5F, 0));
    Image image = capture();
    EXPECT_GT(brightness(at(image, {0, 0, 0})), 300);
    // Brighter under the lamp than 2 m away.
    EXPECT_GT(brightness(at(image, {0, 0, 0})), brightness(at(image, {2, 0, 0})));

    app.world().despawn(lamp);
    EXPECT_TRUE(near(at(capture(), {0, 0, 0}), black));
}

TEST_F(LitWorld, AHiddenLightLightsNothing) {
    app.world().spawn(PointLight{}, transform::Transform::from_xyz(0, 1.5F, 0), Visibility::Hidden);
    EXPECT_TRUE(near(at(capture(), {0, 0, 0}), black));
}

// A cube above the floor in a sun that travels down and to +X: its shadow falls around (1, 0, 0).
TEST_F(LitWorld, ACubeCastsAShadowUnlessMarkedAndTheFloorCanRefuseIt) {
    DirectionalLight sun;
    sun.shadows = true;
    sun.illuminance = 3.0F;
    sun.shadow_distance = 30.0F;
    const glm::vec3 travel = glm::normalize(glm::vec3(1, -1, 0));
    app.world().spawn(
        sun, transform::Transform::from_rotation(glm::quatLookAtRH(travel, glm::vec3(0, 0, 1))));
    const ecs::Entity block =
        app.world().spawn(mesh::Mesh3d{add_mesh(cuboid(glm::vec3(0.6F)))},
                          mesh::MeshMaterial3d{add_material(glm::vec4(1), false)},
                          transform::Transform::from_xyz(0, 1, 0));
    Image image = capture();
    const int shadowed = brightness(at(image, {1, 0, 0}));
    const int open = brightness(at(image, {-2, 0, 2}));
    EXPECT_GT(open, 300);
    EXPECT_LT(shadowed, open / 3);
    // The block's own top faces the sun.
    EXPECT_GT(brightness(at(image, {0, 1.3F, 0.1F})), 300);

    app.world().insert(block, NotShadowCaster{});
    image = capture();
    EXPECT_NEAR(brightness(at(image, {1, 0, 0})), open, 12);

    app.world().remove<NotShadowCaster>(block);
    app.world().insert(floor, NotShadowReceiver{});
    image = capture();
    EXPECT_NEAR(brightness(at(image, {1, 0, 0})), open, 12);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::render
