// What streaming spawns, drawn on a real GL context: a proxy box in a low sun casts no shadow on
// the paved ground (a plain box of the same size does), and a street light lights the ground
// around its lamp and nothing beyond its range.
#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/hierarchy.hpp>
#include <engine/render/visibility.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>

#include "kovali/city/city_assets.hpp"
#include "kovali/city/city_stream.hpp"
#include "kovali/city/city_streaming.hpp"
#include "world_fixture.hpp"

namespace {

namespace render = engine::render;
namespace ecs = engine::ecs;
using kovali::world_contract::presentation::AssetVisual;

class CityLighting : public render::WorldDrawTest {
  protected:
    void add_plugins_before_render() override {
        app.add_plugins(engine::scene::ScenePlugin{});
        app.insert_resource(engine::time::Time{});
        app.insert_resource(kovali::WorldState{});
        app.insert_resource(kovali::Settings(kovali::Config{}));
        app.insert_resource(city_stream::CityStream{});
        app.init_resource<city_stream::CityAssets>();
        app.add_systems(engine::app::Update, ecs::system<&city_stream::update>());
    }
    void SetUp() override {
        WorldDrawTest::SetUp();
        if (IsSkipped())
            return;
        app.world().resource_mut<render::AmbientLight>().brightness = 0.0F;
        spawn_camera({0, 9, 9}, {0, 0, 0});
    }

    // A city of one floating canopy (a building box 2 x 1 x 2 centred 3 m up) at the origin and
    // one lamp 6 m away, on a 40 m ground; no scene file exists, so both stay boxes.
    void install(float lamp_lumens) {
        kovali::world_contract::AssetCatalog catalog;
        kovali::world_contract::presentation::CityPresentation presentation;
        for (const char* id : {"canopy", "lamp"}) {
            kovali::world_contract::ModuleAsset asset;
            asset.id = id;
            asset.glb = std::string(id) + ".glb";
            catalog.assets.push_back(asset);
            AssetVisual visual;
            visual.asset_id = id;
            visual.kind = std::string(id) == "lamp" ? "lamp" : "building";
            visual.bounds_center = {0, 2, 0};
            visual.bounds_half_extents = {1, 2, 1};
            if (visual.kind == "building")
                visual.lod_boxes = {{{0, 3, 0}, {1, 0.5F, 1}, {0.8F, 0.8F, 0.8F}}};
            else
                visual.light = kovali::world_contract::presentation::LightSpec{
                    {0, 3.8F, 0}, {1, 1, 1}, lamp_lumens, 8};
            presentation.assets.push_back(visual);
        }
        kovali::world_contract::CityManifest manifest;
        manifest.ground_size = 20;
        manifest.placements = {{1, "canopy", {0, 0, 0}, 0}, {2, "lamp", {-6, 0, -2}, 0}};
        app.world().resource_mut<city_stream::CityStream>().install(catalog, manifest,
                                                                    presentation);
    }
    void sun() {
        render::DirectionalLight light;
        light.shadows = true;
        light.illuminance = 3.0F;
        light.shadow_distance = 30.0F;
        const glm::vec3 travel = glm::normalize(glm::vec3(1, -1, 0));
        app.world().spawn(light, engine::transform::Transform::from_rotation(
                                     glm::quatLookAtRH(travel, glm::vec3(0, 0, 1))));
    }
    // Mean brightness of the 5 x 5 pixels around where a ground point lands: the paving's
    // joints vary from pixel to pixel.
    int ground(const render::Image& image, glm::vec3 point) {
        const glm::uvec2 p = project(views.front(), point);
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const std::size_t i = ((p.y + dy) * std::size_t{image.width} + (p.x + dx)) * 4;
                sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
            }
        }
        return sum / 25;
    }
    std::vector<ecs::Entity> proxy_boxes() {
        const auto& city = app.world().resource<city_stream::CityStream>();
        const auto* children =
            app.world().get<ecs::Children>(city_stream::engine_entity(city.proxies.at(1)));
        return children ? std::vector<ecs::Entity>(children->begin(), children->end())
                        : std::vector<ecs::Entity>{};
    }
};

TEST_F(CityLighting, AProxyBoxCastsNoShadowOnThePavedGround) {
    install(0);
    sun();
    settle();
    // The sun travels down to +X: a caster 3 m up would darken the ground around (3, 0, 0).
    render::Image image = capture();
    const int open = ground(image, {-3, 0, 3});
    EXPECT_GT(open, 150);
    const std::vector<ecs::Entity> boxes = proxy_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Slab to slab the paving's shade varies by a tenth or so; a shadow halves it.
    EXPECT_GT(ground(image, {3, 0, 0}), ground(image, {3, 0, 3}) * 8 / 10);
    // The same box without the marker: its shadow shows where the proxy's did not.
    app.world().remove<render::NotShadowCaster>(boxes.front());
    image = capture();
    EXPECT_LT(ground(image, {3, 0, 0}), ground(image, {3, 0, 3}) / 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CityLighting, AStreetLightLightsTheGroundAroundItsLampOnly) {
    install(4000);
    settle();
    const auto& city = app.world().resource<city_stream::CityStream>();
    ASSERT_EQ(city.lights.size(), 1u);
    const render::Image image = capture();
    // The lamp hangs 3.8 m over (-6, 0, -2); its range is 8 m.
    const int below = ground(image, {-6, 0, -2});
    const int aside = ground(image, {-6 + 4, 0, -2});
    EXPECT_GT(below, 150);
    EXPECT_GT(aside, 20);
    EXPECT_GT(below, aside);
    EXPECT_LT(ground(image, {6, 0, 3}), 6);  // out of range, no other light
    EXPECT_TRUE(errors.empty());
}

}  // namespace
