// Dressed city pieces on a real GL context: the demo city's building module shows lit windows
// well above its wall at midnight and none at noon; the kiosk's screen, neon and fountain glow
// at night and its water layer lies over the basin.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <engine/ecs/query.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/client/city_fx.hpp"
#include "kovali/client/environment.hpp"
#include "kovali/client/settings.hpp"
#include "kovali/client/weather_visuals.hpp"
#include "kovali/client/world_state.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using engine::transform::Transform;

// The model files are on disk and asset_folder is set before the base SetUp runs, so the world it
// builds can load them. A test then spawns pieces with piece(), moves the clock with run(),
// captures an image and compares medians from probe().
class DressedCity : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        asset_folder = (scratch_.path() / "assets").string();
        write("city/buildings/block.glb",
              kovali::assetgen::building_model({8, 12, 8}, {0.78F, 0.64F, 0.52F}));
        write("city/plazas/kiosk.glb", kovali::assetgen::kiosk_model({8, 4, 8}));
        WorldDrawTest::SetUp();
        // A skip in the base SetUp leaves just that function, so the check is repeated here before
        // anything touches the app's world.
        if (IsSkipped())
            return;
        // A dim ambient light keeps unlit walls dark, so what glows by itself stands out at night.
        app.world().resource_mut<render::AmbientLight>().brightness = 0.05F;
    }
    void add_plugins_before_render() override {
        app.add_plugins(engine::scene::ScenePlugin{});
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::Settings(kovali::Config{}));
        kovali::EnvironmentState state;
        // Hour 0 starts every test at midnight; the building test moves the same resource to noon
        // later.
        state.hour = 0.0F;
        app.insert_resource(state);
        app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
    }
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        const auto file = std::filesystem::path(asset_folder) / path;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before anything can load it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The entity is spawned at once with the scene's handle, so the tests run a few frames before
    // they capture.
    ecs::Entity piece(const std::string& path, glm::vec3 at) {
        auto scene =
            app.world().resource_mut<engine::asset::AssetServer>().load<engine::scene::Scene>(
                path + "#Scene0");
        return app.world().spawn(kovali::CityPiece{}, engine::scene::SceneRoot{scene},
                                 Transform::from_translation(at));
    }
    // Frames 0.1 s apart on the real clock, so the surface and animation ticks run.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the frame is settled, so that frame already sees the new
            // time; run(4) covers 0.4 s.
            app.world().resource_mut<engine::time::RealTime>().advance_by(
                std::chrono::milliseconds(100));
            settle();
        }
    }
    // The brightest pixel and the median of a screen rectangle between two world points.
    struct Probe {
        int median = 0;
        int brightest = 0;
    };
    // Both corners are projected through the first view. The first must land above and left of the
    // second on screen, otherwise the loops visit no pixel and both values stay 0. Pixels past the
    // image's edge are left out.
    Probe probe(const render::Image& image, glm::vec3 top_left, glm::vec3 bottom_right) {
        const glm::uvec2 a = project(views.front(), top_left);
        const glm::uvec2 b = project(views.front(), bottom_right);
        std::vector<int> levels;
        for (std::uint32_t y = a.y; y < b.y && y < image.height; ++y) {
            for (std::uint32_t x = a.x; x < b.x && x < image.width; ++x) {
                // Rows follow one another with four bytes to a pixel: at width 800, pixel (10, 2)
                // starts at (2 * 800 + 10) * 4 = 6440.
                const std::size_t i = (std::size_t{y} * image.width + x) * 4;
                levels.push_back(
                    render::brightness({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}));
            }
        }
        Probe out;
        if (levels.empty())
            return out;
        out.brightest = *std::max_element(levels.begin(), levels.end());
        // A partial sort is enough to place the middle element. With an even count it is the upper
        // of the two: 10, 20, 30, 40 gives 30.
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        out.median = levels[levels.size() / 2];
        return out;
    }

    ScratchFolder scratch_;
};

TEST_F(DressedCity, ABuildingModuleLightsItsWindowsAtNight) {
    spawn_camera({0, 7, 22}, {0, 6, 0});
    piece("city/buildings/block.glb", {0, 0, 0});
    run(4);
    // The +z wall: the first storey's lit window band, and the wall between it and the next.
    const auto window = [&](const render::Image& image) {
        return probe(image, {-2.5F, 6.7F, 4.0F}, {2.5F, 5.6F, 4.0F});
    };
    const auto wall = [&](const render::Image& image) {
        return probe(image, {-2.5F, 8.4F, 4.0F}, {2.5F, 7.1F, 4.0F});
    };
    const render::Image night = capture();
    // Medians are compared, so a few bright pixels in the band cannot pass for lit windows.
    EXPECT_GT(window(night).median, wall(night).median + 100)
        << window(night).median << " over " << wall(night).median;
    auto& state = app.world().resource_mut<kovali::EnvironmentState>();
    // The piece spawned at midnight stays, so its windows have to go dark in place.
    state.hour = 12.0F;
    render::DirectionalLight sun;
    // The light travels towards -z and so falls on the +z wall that the camera sees.
    sun.direction = glm::normalize(glm::vec3(-0.3F, -1.0F, -0.6F));
    sun.illuminance = 2.0F;
    app.world().spawn(sun, Transform{});
    app.world().resource_mut<render::AmbientLight>().brightness = 0.5F;
    run(4);
    const render::Image day = capture();
    // With the glow gone, the window band has to be darker than the sunlit wall.
    EXPECT_LT(window(day).median, wall(day).median)
        << window(day).median << " under " << wall(day).median;
    EXPECT_TRUE(errors.empty());
}

TEST_F(DressedCity, TheKioskGlowsAndItsFountainHasWater) {
    spawn_camera({0, 3.5F, 12}, {0, 1.5F, 0});
    const ecs::Entity kiosk = piece("city/plazas/kiosk.glb", {0, 0, 0});
    run(4);
    const render::Image night = capture();
    // The advertising screen on the pavilion's front.
    const Probe screen = probe(night, {-1.2F, 2.4F, -0.44F}, {1.2F, 1.2F, -0.44F});
    EXPECT_GT(screen.median, 120);
    // One water layer over the basin, drawn.
    int layers = 0;
    for (auto [e, layer] :
         ecs::Query<ecs::Entity, const kovali::city_fx::WaterLayer&>(app.world())) {
        (void)layer;
        ++layers;
        EXPECT_TRUE(app.world().descendants(kiosk).size() > 0);
        (void)e;
    }
    EXPECT_EQ(layers, 1);
    // Both corners have the same height. The camera looks down from the +z side, so the far edge
    // at z = 1.2 lands higher on screen than the near edge at z = 2.8, which gives probe() its top
    // and bottom.
    const Probe pool = probe(night, {-1.2F, 0.46F, 1.2F}, {1.2F, 0.46F, 2.8F});
    EXPECT_GT(pool.median, 30) << "the lit water over a grey basin";
    EXPECT_TRUE(errors.empty());
}

}  // namespace
