// A glTF scene spawned under a scene root is drawn by the render plugin without further code:
// its meshes and materials where its node hierarchy places them, lit by the file's own light.
#include <fstream>

#include <engine/render/mesh_data.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>

#include <kovali/testing/scratch_folder.hpp>

#include "../../render/gui_tests/world_fixture.hpp"
#include "../tests/glb_builder.hpp"

namespace engine::scene {
namespace {

using render::Color8;

// A lit white box 0.5 m up inside a "block" node at x = -1.5 (ambient light off), a point light
// above it, and an unlit red box at x = 1.5.
std::vector<std::uint8_t> street() {
    GlbBuilder b;
    // Both meshes share this one cube's accessors and differ only in material and in the node that
    // places them.
    const render::MeshData box = render::cuboid(glm::vec3(1));
    std::vector<float> positions, normals;
    for (std::size_t i = 0; i < box.positions.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            positions.push_back(box.positions[i][c]);
            normals.push_back(box.normals[i][c]);
        }
    }
    const int pos = b.floats(positions, "VEC3", 3);
    // glTF requires min and max on a POSITION accessor. These are the corners of a cube with side
    // 1 centred on its origin, so they must follow any change to the cuboid's size.
    b.json["accessors"][pos]["min"] = {-0.5, -0.5, -0.5};
    b.json["accessors"][pos]["max"] = {0.5, 0.5, 0.5};
    const int nrm = b.floats(normals, "VEC3", 3);
    const int idx = b.accessor(box.indices, "SCALAR", 5125, box.indices.size());
    // glTF's default metallicFactor is 1, and a metal has no diffuse colour, so 0 is set to let
    // the white base colour show under the lamp.
    b.add("materials",
          {{"name", "wall"},
           {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 1}}, {"metallicFactor", 0.0}}}});
    b.add("materials", {{"name", "sign"},
                        {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0, 0, 1}}}},
                        {"extensions", {{"KHR_materials_unlit", nlohmann::json::object()}}}});
    // Material and mesh indices coincide: mesh 0 uses "wall" and mesh 1 uses "sign". The explicit
    // json::array keeps the single primitive inside an array, which plain braces around one json
    // value do not guarantee.
    for (int material : {0, 1}) {
        nlohmann::json prim = {{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}},
                               {"indices", idx},
                               {"material", material}};
        b.add("meshes", {{"primitives", nlohmann::json::array({prim})}});
    }
    b.json["extensionsUsed"] = {"KHR_lights_punctual", "KHR_materials_unlit"};
    b.json["extensions"]["KHR_lights_punctual"]["lights"] = {
        {{"type", "point"}, {"intensity", 30.0}, {"range", 10.0}}};
    // Node indices follow the order of these add calls: block 0, wall 1, lamp 2, sign 3. The
    // children list here and the scene's root list below depend on that order. The wall ends up at
    // (-1.5, 0.5, 0) and the lamp at (-1.5, 2, 1.5), in front of and above it.
    b.add("nodes", {{"name", "block"}, {"translation", {-1.5, 0, 0}}, {"children", {1, 2}}});
    b.add("nodes", {{"name", "wall"}, {"translation", {0, 0.5, 0}}, {"mesh", 0}});
    b.add("nodes", {{"name", "lamp"},
                    {"translation", {0, 2.0, 1.5}},
                    {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
    b.add("nodes", {{"name", "sign"}, {"translation", {1.5, 0.5, 0}}, {"mesh", 1}});
    b.add("scenes", {{"nodes", {0, 3}}});
    return b.glb();
}

// Writes the document into a scratch folder and makes that the asset folder, so the test loads it
// by file name. Both members are initialised before the constructor body runs, and the temporary
// stream closes the file at the end of its statement.
class SceneDraw : public render::WorldDrawTest {
  protected:
    SceneDraw() {
        asset_folder = scratch.path().string();
        std::ofstream(scratch.path() / "street.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void add_plugins_before_render() override { app.add_plugins(ScenePlugin{}); }

    ScratchFolder scratch;
    std::vector<std::uint8_t> bytes = street();
};

TEST_F(SceneDraw, ASceneUnderARootIsDrawnWithItsHierarchyMaterialsAndLight) {
    // With no ambient light, whatever brightness the wall shows has to come from the document's
    // lamp.
    app.world().resource_mut<render::AmbientLight>().brightness = 0.0F;
    spawn_camera({0, 2, 6}, {0, 0.5F, 0});
    auto scene = app.world().resource_mut<asset::AssetServer>().load<Scene>("street.glb#Scene0");
    const ecs::Entity root =
        app.world().spawn(transform::Transform::from_xyz(0, 0, 0), SceneRoot{scene});
    settle();
    // The instance component marks a finished spawn. Without it the pixel checks below would mean
    // nothing, so the test stops here.
    ASSERT_NE(app.world().get<SceneInstance>(root), nullptr);

    render::Image image = capture();
    // A point on the wall's front face, which spans x -2 to -1 at z = 0.5. Nearly equal channels
    // show a white surface under white light.
    const Color8 wall = at(image, {-1.5F, 0.6F, 0.5F});
    EXPECT_GT(wall.r, 60) << wall.r;
    EXPECT_TRUE(render::near(wall, {wall.r, wall.r, wall.r}, 3));
    // The unlit sign keeps its exact base colour whatever the lamp does. The next check looks
    // through the gap between the boxes, x -1 to 1, where only black background is expected.
    EXPECT_TRUE(render::near(at(image, {1.5F, 0.5F, 0.5F}), {255, 0, 0}));
    EXPECT_TRUE(render::near(at(image, {0, 0.5F, 0}), {0, 0, 0}));
    // One item for each of the two primitives.
    EXPECT_EQ(app.world().resource<render::RenderStats>().items, 2u);

    // Moving the root moves the whole scene.
    app.world().get_mut<transform::Transform>(root)->translation = {0, 3, 0};
    image = capture();
    // The sign now spans y 3 to 4, so its old place shows the background.
    EXPECT_TRUE(render::near(at(image, {1.5F, 0.5F, 0.5F}), {0, 0, 0}));
    // Despawning the root takes everything with it.
    app.world().despawn_recursive(root);
    image = capture();
    EXPECT_EQ(app.world().resource<render::RenderStats>().items, 0u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace engine::scene
