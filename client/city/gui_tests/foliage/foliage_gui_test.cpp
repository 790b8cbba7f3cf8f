// The demo city's bush on a real GL context: its leaf boxes are drawn as rounded, shaded lumps,
// so the corners of the boxes stay empty while the lumps' middles are leafy green, lighter at
// the top than at the bottom.
#include <filesystem>
#include <fstream>

#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>

#include "kovali/assetgen/foliage_models.hpp"
#include "kovali/city/foliage_reshape.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/asset_files.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
using engine::transform::Transform;

constexpr glm::vec3 bush_size{1.6F, 1.4F, 1.6F};

class BushDraw : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        asset_folder = (scratch_.path() / "assets").string();
        asset_files::write(scratch_.path() / "assets" / "city" / "props" / "bush.glb",
                           kovali::assetgen::bush_model(bush_size));
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.4F;
        render::DirectionalLight sun;
        sun.illuminance = 2.0F;
        // Straight down: the light travels along the entity's -Z axis.
        app.world().spawn(sun, Transform::from_rotation(
                                   glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0))));
    }
    void add_plugins_before_render() override {
        app.add_plugins(engine::scene::ScenePlugin{}, kovali::foliage::FoliagePlugin{});
    }

    ScratchFolder scratch_;
};

bool leafy(render::Color8 c) {
    return c.g > c.r + 10 && c.g > c.b + 10;
}

TEST_F(BushDraw, LeafBoxesBecomeRoundedLumps) {
    spawn_camera({0, 1.2F, 4}, {0, 0.8F, 0});
    auto scene = app.world().resource_mut<engine::asset::AssetServer>().load<engine::scene::Scene>(
        "city/props/bush.glb#Scene0");
    app.world().spawn(engine::scene::SceneRoot{scene}, Transform{});
    settle();
    const auto& stats = app.world().resource_mut<kovali::foliage::FoliageStats>();
    EXPECT_EQ(stats.meshes, 1U);
    EXPECT_EQ(stats.lumps, 3U);
    const render::Image image = capture();

    // The largest leaf box spans x -0.64..0.32, y 0.28..1.19 and z -0.48..0.48.
    const render::Color8 corner = at(image, {-0.6F, 1.15F, 0.48F});
    EXPECT_FALSE(leafy(corner)) << "the box's top corner is left out of the lump";
    EXPECT_TRUE(near(corner, {0, 0, 0}, 8)) << "background";
    const render::Color8 lower_corner = at(image, {-0.6F, 0.32F, 0.48F});
    EXPECT_FALSE(leafy(lower_corner));
    const render::Color8 middle = at(image, {-0.2F, 0.6F, 0.48F});
    EXPECT_TRUE(leafy(middle));
    // The lump shading and the light from above: lighter near the top than near the bottom.
    const render::Color8 top = at(image, {-0.3F, 0.95F, 0.48F});
    const render::Color8 bottom = at(image, {-0.3F, 0.42F, 0.48F});
    EXPECT_TRUE(leafy(top));
    EXPECT_TRUE(leafy(bottom));
    EXPECT_GT(top.g, bottom.g + 10) << int(top.g) << " over " << int(bottom.g);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
