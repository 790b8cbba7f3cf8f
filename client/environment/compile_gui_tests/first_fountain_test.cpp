// The loading warm-up readies the fountain water before any fountain streams in: on a cold
// shader cache, with the driver's compile log preloaded (libkovali_driver_compiles), a kiosk
// whose water layers stay hidden through the loading frames and some walk frames after them
// shows its water without the driver compiling a fragment shader variant.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <engine/ecs/query.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>

#include "../gui_tests/midnight_city.hpp"
#include "kovali/assetgen/glow_models.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/asset_files.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using engine::transform::Transform;

// Resource: whether the water layers are kept hidden.
struct WaterHidden {
    bool hidden = true;
};

// Before visibility propagates, so the frame drawn after it sees the layers as they are meant.
void keep_water_hidden(ecs::World& world) {
    const render::Visibility wanted = world.resource<WaterHidden>().hidden
                                          ? render::Visibility::Hidden
                                          : render::Visibility::Inherited;
    std::vector<ecs::Entity> layers;
    for (const ecs::Entity e :
         ecs::Query<ecs::Entity, ecs::With<kovali::city_fx::WaterLayer>>(world)) {
        layers.push_back(e);
    }
    for (const ecs::Entity e : layers) {
        world.insert(e, wanted);
    }
}

class FirstFountain : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        // Read when the driver starts and at its first compile: before the window opens.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("KOVALI_COMPILE_LOG", compile_log().c_str(), 1);
        asset_folder = (scratch_.path() / "assets").string();
        asset_files::write(std::filesystem::path(asset_folder) / "city/plazas/kiosk.glb",
                           kovali::assetgen::kiosk_model({8, 4, 8}));
        WorldDrawTest::SetUp();
    }
    void add_plugins_before_render() override {
        add_midnight_city(app);
        app.insert_resource(WaterHidden{});
        app.add_systems(engine::app::PostUpdate, ecs::system("keep_water_hidden", keep_water_hidden)
                                                     .before<render::VisibilityPropagateSet>());
    }
    std::filesystem::path compile_log() const { return scratch_.path() / "compiles"; }
    // Fragment shader variants the driver compiled so far.
    std::size_t fragment_compiles() const {
        std::ifstream log(compile_log());
        std::size_t n = 0;
        for (std::string line; std::getline(log, line);) {
            n += line.find(" fs") != std::string::npos;
        }
        return n;
    }
    // Frames 0.1 s apart on the real clock, so the animation ticks run.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            app.world().resource_mut<engine::time::RealTime>().advance_by(
                std::chrono::milliseconds(100));
            settle();
        }
    }

    ScratchFolder scratch_;
};

TEST_F(FirstFountain, ItsWaterDrawsWithoutACompile) {
    spawn_camera({0, 3.5F, 12}, {0, 1.5F, 0});
    app.world().resource_mut<render::ShaderWarmupPace>().loading = true;
    auto scene = app.world().resource_mut<engine::asset::AssetServer>().load<engine::scene::Scene>(
        "city/plazas/kiosk.glb#Scene0");
    app.world().spawn(kovali::CityPiece{}, engine::scene::SceneRoot{scene},
                      Transform::from_translation({0, 0, 0}));
    run(3);
    ASSERT_GT(fragment_compiles(), 0U)
        << "no compile logged: the test runs with the compile log preloaded";
    app.world().resource_mut<render::ShaderWarmupPace>().loading = false;
    run(2);
    const std::size_t walking = fragment_compiles();
    run(2);
    ASSERT_EQ(fragment_compiles(), walking) << "the walk's frames compile nothing by themselves";
    std::size_t layers = 0;
    for (const ecs::Entity e :
         ecs::Query<ecs::Entity, ecs::With<kovali::city_fx::WaterLayer>>(app.world())) {
        (void)e;
        ++layers;
    }
    ASSERT_EQ(layers, 1U);
    const std::uint32_t drawn = app.world().resource<render::RenderStats>().items;
    app.world().resource_mut<WaterHidden>().hidden = false;
    run(2);
    ASSERT_EQ(app.world().resource<render::RenderStats>().items, drawn + 1) << "the water shows";
    EXPECT_EQ(fragment_compiles(), walking) << "the water's first draw compiled";
    EXPECT_TRUE(errors.empty());
}

}  // namespace
