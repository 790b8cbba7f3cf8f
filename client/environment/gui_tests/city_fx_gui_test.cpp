// Dressed city pieces on a real GL context: the demo city's building module shows lit windows
// well above its wall at midnight and none at noon; the kiosk's screen, neon and fountain glow
// at night and its water layer lies over the basin; its screen dims between slides. At dusk in
// rain, through the sky and weather systems, the dressed kiosk and a far facade tower leave the sky
// above the horizon as it was.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

#include <engine/ecs/query.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/scene/scene_spawner.hpp>
#include <engine/time/time.hpp>

#include "kovali/assetgen/glow_models.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "kovali/city/facade.hpp"
#include "kovali/city/glow_rules.hpp"
#include "kovali/environment/city_fx.hpp"
#include "kovali/environment/environment.hpp"
#include "kovali/environment/sky.hpp"
#include "kovali/environment/weather_visuals.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "kovali/world/world_state.hpp"
#include "midnight_city.hpp"
#include "support/asset_files.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using engine::transform::Transform;

class DressedCity : public render::WorldDrawTest {
  protected:
    void SetUp() override {
        asset_folder = (scratch_.path() / "assets").string();
        write("city/buildings/block.glb",
              kovali::assetgen::building_model({8, 12, 8}, {0.78F, 0.64F, 0.52F}));
        write("city/plazas/kiosk.glb", kovali::assetgen::kiosk_model({8, 4, 8}));
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.05F;
    }
    void add_plugins_before_render() override { add_midnight_city(app); }
    void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        asset_files::write(std::filesystem::path(asset_folder) / path, bytes);
    }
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
    Probe probe(const render::Image& image, glm::vec3 top_left, glm::vec3 bottom_right) {
        const glm::uvec2 a = project(views.front(), top_left);
        const glm::uvec2 b = project(views.front(), bottom_right);
        std::vector<int> levels;
        for (std::uint32_t y = a.y; y < b.y && y < image.height; ++y) {
            for (std::uint32_t x = a.x; x < b.x && x < image.width; ++x) {
                const std::size_t i = (std::size_t{y} * image.width + x) * 4;
                levels.push_back(
                    render::brightness({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}));
            }
        }
        Probe out;
        if (levels.empty())
            return out;
        out.brightest = *std::max_element(levels.begin(), levels.end());
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        out.median = levels[levels.size() / 2];
        return out;
    }

    ScratchFolder scratch_;
};

TEST_F(DressedCity, ABuildingModuleLightsItsWindowsAtNight) {
    // The demo city's block in the light the devserver gives it: with atmospheric lighting the
    // glow rules lift the room lights far above the modest emissive the model carries, and its
    // dark wall stays dark.
    write("city/buildings/block.glb",
          kovali::assetgen::building_model({8, 12, 8}, kovali::assetgen::demo_block_colour));
    app.world().resource_mut<kovali::EnvironmentState>().atmospheric_lighting = true;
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
    EXPECT_GT(window(night).median, wall(night).median + 100)
        << window(night).median << " over " << wall(night).median;
    auto& state = app.world().resource_mut<kovali::EnvironmentState>();
    state.hour = 12.0F;
    // Noon light many times the rooms' daytime glow, as the noon exposure shows the city.
    render::DirectionalLight sun;
    sun.direction = glm::normalize(glm::vec3(-0.3F, -1.0F, -0.6F));
    sun.illuminance = 4.0F;
    app.world().spawn(sun, Transform{});
    app.world().resource_mut<render::AmbientLight>().brightness = 1.0F;
    run(4);
    const render::Image day = capture();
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
    const Probe pool = probe(night, {-1.2F, 0.46F, 1.2F}, {1.2F, 0.46F, 2.8F});
    EXPECT_GT(pool.median, 30) << "the lit water over a grey basin";
    EXPECT_TRUE(errors.empty());
}

TEST_F(DressedCity, TheKioskScreenDimsBetweenSlides) {
    spawn_camera({0, 3.5F, 12}, {0, 1.5F, 0});
    const ecs::Entity kiosk = piece("city/plazas/kiosk.glb", {0, 0, 0});
    run(4);
    std::optional<kovali::city_glow::Motion> motion;
    for (const ecs::Entity e : app.world().descendants(kiosk)) {
        const auto* name = app.world().get<engine::scene::MaterialName>(e);
        const auto* user = app.world().get<kovali::city_fx::VariantUser>(e);
        if (name != nullptr && name->name == "NK_ads" && user != nullptr)
            motion = user->key.motion;
    }
    ASSERT_TRUE(motion.has_value());
    ASSERT_EQ(motion->kind, kovali::city_glow::MotionKind::Slideshow);
    // The next moments of a full slide and of the deepest fade between slides.
    double bright = 0.0;
    double dim = 0.0;
    float most = 0.0F;
    float least = 2.0F;
    for (double t = 1.0; t < 40.0; t += 0.05) {
        const float fade = kovali::city_glow::screen_frame(motion->payload, t).fade;
        if (fade > most)
            std::tie(most, bright) = std::pair(fade, t);
        if (fade < least)
            std::tie(least, dim) = std::pair(fade, t);
    }
    ASSERT_LT(least, 0.5F * most);
    const auto at = [&](double t) {
        auto& clock = app.world().resource_mut<engine::time::RealTime>();
        clock.advance_by(std::chrono::duration_cast<engine::time::Duration>(
            std::chrono::duration<double>(t - clock.elapsed_secs_f64())));
        settle();
        return capture();
    };
    const glm::vec3 screen_from{-1.2F, 2.4F, -0.44F};
    const glm::vec3 screen_to{1.2F, 1.2F, -0.44F};
    const auto [first, second] = std::minmax(bright, dim);
    const render::Image one = at(first);
    const render::Image two = at(second);
    const render::Image& lit = bright < dim ? one : two;
    const render::Image& faded = bright < dim ? two : one;
    EXPECT_GT(probe(lit, screen_from, screen_to).median,
              probe(faded, screen_from, screen_to).median + 40)
        << "slide at " << bright << " s, fade at " << dim << " s";
    EXPECT_TRUE(errors.empty());
}

// The game's sky and weather at the demo city's rainy dusk, with the glowing city's dressing.
class DressedCityAtDusk : public DressedCity {
  protected:
    void add_plugins_before_render() override {
        app.add_plugins(engine::scene::ScenePlugin{});
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(kovali::Settings(kovali::Config{}));
        kovali::EnvironmentState state;
        state.hour = 18.0F;
        state.rain = 0.8F;
        state.cloud = 0.76F;
        state.wetness = 0.8F;
        state.atmospheric_lighting = true;
        state.day_night = true;
        state.weather = true;
        app.insert_resource(state);
        app.add_plugins(kovali::sky::EnvironmentPlugin{});
        app.add_plugins(kovali::weather_visuals::WeatherVisualsPlugin{});
        app.add_plugins(kovali::facade::FacadePlugin{});
    }
    // Frames on both clocks, 0.1 s apart.
    render::Image frames(int count) {
        for (int i = 0; i < count; ++i) {
            app.world().resource_mut<engine::time::Time>().advance_by(
                std::chrono::milliseconds(100));
            app.world().resource_mut<engine::time::RealTime>().advance_by(
                std::chrono::milliseconds(100));
            settle();
        }
        return capture();
    }
    // The darkest pixel of a row's left quarter (clear of the kiosk and the tower), so one black
    // patch there shows.
    static int darkest(const render::Image& image, std::uint32_t y) {
        int out = 255 * 3;
        for (std::uint32_t x = 0; x < image.width / 4; x += 2) {
            const std::size_t i = (std::size_t{y} * image.width + x) * 4;
            out = std::min(out, image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]);
        }
        return out;
    }
};

TEST_F(DressedCityAtDusk, TheDressedCityLeavesTheRainyDuskSkyLit) {
    render::Camera view;
    view.far_plane = 12000.0F;
    spawn_camera({0, 1.7F, 14}, {0, 3.0F, -60}, view);
    const render::Image empty = frames(3);
    // The kiosk in the street with its screen, fixtures and water; a far facade tower behind.
    piece("city/plazas/kiosk.glb", {0, 0, -4});
    auto& materials = app.world().resource_mut<engine::asset::Assets<mesh::StandardMaterial>>();
    auto facade = materials.add(kovali::facade::facade_material(
        {0.62F, 0.66F, 0.72F}, kovali::facade::facade_at(18.0F, true)));
    app.world().spawn(
        mesh::Mesh3d{app.world().resource_mut<engine::asset::Assets<mesh::Mesh>>().add(
            mesh::shapes::cuboid(glm::vec3(0.5F)))},
        mesh::MeshMaterial3d{facade},
        Transform::from_xyz(30.0F, 16.0F, -420.0F).with_scale({8.0F, 32.0F, 8.0F}));
    const render::Image dressed = frames(3);
    int layers = 0;
    for ([[maybe_unused]] const ecs::Entity e :
         ecs::Query<ecs::Entity, ecs::With<kovali::city_fx::WaterLayer>>(app.world())) {
        ++layers;
    }
    EXPECT_EQ(layers, 1) << "the kiosk was dressed";
    // Rows from the top down to just above the horizon (the camera looks 1.3 m up over 74 m).
    const glm::uvec2 horizon = project(views.front(), {0.0F, 1.7F, -2000.0F});
    ASSERT_GT(horizon.y, 40U);
    for (std::uint32_t y = 0; y + 10 < horizon.y; y += 20) {
        EXPECT_GE(darkest(dressed, y), 150) << "a dark patch in the dusk sky at row " << y;
        EXPECT_NEAR(darkest(dressed, y), darkest(empty, y), 24) << "row " << y;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
