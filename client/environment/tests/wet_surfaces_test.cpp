// Wet roads and the hourly glow of city materials in a headless app: which materials are
// captured, what the wet look and the glow write, and how the work is
// throttled and spread over ticks.
#include "kovali/environment/wet_surfaces.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/scene/scene.hpp>

#include "kovali/assetgen/world_files.hpp"
#include "kovali/city/glow_rules.hpp"
#include "support/weather_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
using city_glow_class = kovali::city_glow::GlowClass;
using namespace kovali::weather_visuals;
using weather_app::WeatherApp;

// A tick is due every 0.1 s of the real clock; each step here is a little longer.
constexpr double tick = 0.11;

// The dry baseline. Its values differ from the fully wet ones, so both wetting and drying show up
// in each field the tests compare.
mesh::StandardMaterial grey(float emissive = 0.0F) {
    mesh::StandardMaterial m;
    m.base_color = glm::vec4(0.5F, 0.5F, 0.5F, 1.0F);
    m.perceptual_roughness = 0.9F;
    m.reflectance = 0.3F;
    m.clearcoat = 0.0F;
    m.clearcoat_perceptual_roughness = 0.4F;
    m.emissive = glm::vec3(emissive);
    m.emissive_exposure_weight = 0.25F;
    return m;
}

// An app with the plugin already started, and short ways to reach its materials by id. The two
// lookups dereference without a check, so the id must still be in the store.
struct Surfaces {
    Surfaces() { app.start(); }
    engine::asset::Handle<mesh::StandardMaterial> ground(mesh::StandardMaterial m) {
        auto h = app.store<mesh::StandardMaterial>().add(std::move(m));
        // The entity keeps a handle as well, so a test may drop the returned one and go on with
        // the id alone.
        app.world().spawn(city_stream::WetGround{}, mesh::MeshMaterial3d{h});
        return h;
    }
    const mesh::StandardMaterial& material(MaterialId id) {
        return *app.store<mesh::StandardMaterial>().get(id);
    }
    mesh::StandardMaterial& edit(MaterialId id) {
        return *app.store<mesh::StandardMaterial>().get_mut(id);
    }
    WeatherApp app;
};

TEST(WetSurfaces, CityPathsRoadNamesAndWetGroundDecideWhatIsCaptured) {
    // The path must begin with the city folder and name something below it; the bare folder and a
    // city folder deeper down are both refused.
    EXPECT_TRUE(city_material_path("city/a.glb"));
    EXPECT_FALSE(city_material_path("city"));
    EXPECT_FALSE(city_material_path("avatars/city/a.glb"));
    EXPECT_TRUE(paved_path("city/modules/nt_road_cross.glb"));
    EXPECT_TRUE(paved_path("city/x/y/nt_sidewalk.glb"));
    EXPECT_FALSE(paved_path("city/modules/road.glb"));
    // The road marker need not be a whole word: nt_roadless counts, while a plain road.glb above
    // does not.
    EXPECT_TRUE(paved_path("city/nt_roadless"));

    // A material with no city path is captured on a wet-ground overlay, as paved.
    Surfaces s;
    auto& store = s.app.store<mesh::StandardMaterial>();
    // It glows brightly, yet the first frame must leave it out: brightness alone does not get a
    // material captured.
    const auto loose = store.add(grey(2.0F));
    s.app.frame();
    EXPECT_FALSE(s.app.cache().surfaces.contains(loose.id()));
    s.app.world().spawn(city_stream::WetGround{}, mesh::MeshMaterial3d{loose});
    s.app.frame();
    ASSERT_TRUE(s.app.cache().surfaces.contains(loose.id()));
    EXPECT_TRUE(s.app.cache().surfaces.at(loose.id()).paved);
}

// Materials that arrive inside glTF files: captured by the file's place under city/, paved by a
// road or sidewalk name; a file elsewhere is left alone.
TEST(WetSurfaces, MaterialsOfCityModelsAreCapturedFromTheirFiles) {
    Surfaces s;
    // The same box goes into all three files, so only the path can explain a different outcome.
    const auto box = kovali::assetgen::box_model({4, 4, 4}, {0.5F, 0.5F, 0.5F});
    s.app.write("city/modules/nt_road_cross.glb", box);
    s.app.write("city/buildings/block.glb", box);
    s.app.write("avatars/block.glb", box);
    auto& server = s.app.server();
    const std::vector<engine::asset::Handle<engine::scene::Scene>> scenes{
        server.load<engine::scene::Scene>("city/modules/nt_road_cross.glb#Scene0"),
        server.load<engine::scene::Scene>("city/buildings/block.glb#Scene0"),
        server.load<engine::scene::Scene>("avatars/block.glb#Scene0")};
    // Loads finish on their own schedule, so this repeats until both city materials are in the
    // cache, or gives up after 100 rounds and lets the comparison below fail.
    for (int i = 0; i < 100 && s.app.cache().surfaces.size() < 2; ++i)
        s.app.settle();
    // One more frame gives a wrongly captured third material the chance to appear.
    s.app.frame();
    // Each file's one material, by the file it came from.
    std::map<std::string, bool> captured;
    for (const auto& [id, surface] : s.app.cache().surfaces) {
        const auto path = server.get_path(id.untyped());
        ASSERT_TRUE(path);
        captured[std::string(path->path())] = surface.paved;
    }
    EXPECT_EQ(captured, (std::map<std::string, bool>{{"city/buildings/block.glb", false},
                                                     {"city/modules/nt_road_cross.glb", true}}));
}

TEST(WetSurfaces, WetnessDarkensAndPolishesPavedMaterialsAndDryRestoresThem) {
    Surfaces s;
    const auto id = s.ground(grey()).id();
    s.app.state().wetness = 1.0F;
    s.app.frame(tick);
    const auto& wet = s.material(id);
    // Full wetness takes the colour to 0.72 of its dry value, 0.5 to 0.36, and leaves alpha at 1.
    EXPECT_EQ(wet.base_color, glm::vec4(0.36F, 0.36F, 0.36F, 1.0F));
    EXPECT_FLOAT_EQ(wet.perceptual_roughness, 0.26F);
    EXPECT_FLOAT_EQ(wet.reflectance, 0.5F);
    EXPECT_FLOAT_EQ(wet.clearcoat, 0.7F);
    EXPECT_FLOAT_EQ(wet.clearcoat_perceptual_roughness, 0.12F);
    s.app.state().wetness = 0.0F;
    s.app.frame(tick);
    // Looked up again after the frame instead of reusing the earlier reference. The comparisons
    // are exact because drying has to bring back the captured values, not approximate them by
    // undoing the wet formula.
    const auto& dry = s.material(id);
    EXPECT_EQ(dry.base_color, glm::vec4(0.5F, 0.5F, 0.5F, 1.0F));
    EXPECT_EQ(dry.perceptual_roughness, 0.9F);
    EXPECT_EQ(dry.reflectance, 0.3F);
    EXPECT_EQ(dry.clearcoat, 0.0F);
    EXPECT_EQ(dry.clearcoat_perceptual_roughness, 0.4F);
}

TEST(WetSurfaces, SmallWetnessChangesWaitButReachingDryRestores) {
    Surfaces s;
    const auto id = s.ground(grey()).id();
    s.app.state().wetness = 0.3F;
    s.app.frame(tick);
    const float at_03 = s.material(id).perceptual_roughness;
    // A change the tick must not apply: a marker value stays.
    s.edit(id).perceptual_roughness = 7.0F;
    // The step from 0.3 is only 0.0005, too small to rewrite the material, so the marker survives
    // although a tick was due.
    s.app.state().wetness = 0.3005F;
    s.app.frame(tick);
    EXPECT_EQ(s.material(id).perceptual_roughness, 7.0F);
    // A drop of about 0.3 is large enough to be applied, and leaves the material almost dry.
    s.app.state().wetness = 0.0005F;
    s.app.frame(tick);
    EXPECT_NE(s.material(id).perceptual_roughness, 7.0F);
    EXPECT_NE(s.material(id).perceptual_roughness, at_03);
    s.edit(id).perceptual_roughness = 7.0F;
    // Again a step of 0.0005, the size that was ignored above, but arriving at exactly zero must
    // write the dry values. Otherwise a road could stay very slightly wet for good.
    s.app.state().wetness = 0.0F;
    s.app.frame(tick);
    EXPECT_EQ(s.material(id).perceptual_roughness, 0.9F);
    EXPECT_EQ(s.material(id).base_color, glm::vec4(0.5F, 0.5F, 0.5F, 1.0F));
}

TEST(WetSurfaces, AtmosphericLightingScalesEmissiveUnderASoftKnee) {
    Surface low;
    low.emissive = glm::vec4(0.1F, 0.2F, 0.3F, 1.0F);
    low.glow_class = city_glow_class::Sign;
    mesh::StandardMaterial m;
    // Works on a loose material without an app: the result comes from the captured surface and the
    // arguments. Here red is 0.1 x 60 x 0.11965606, about 0.718, still on the straight part below
    // the knee.
    apply_surface(low, m, 0.0F, 0.0F, true);
    EXPECT_FLOAT_EQ(m.emissive.r, 0.1F * 60.0F * 0.11965606F);
    EXPECT_FLOAT_EQ(m.emissive.b, 0.3F * 60.0F * 0.11965606F);
    EXPECT_EQ(m.emissive_exposure_weight, 0.0F);
    Surface high = low;
    high.emissive = glm::vec4(1.0F);
    apply_surface(high, m, 0.0F, 0.0F, true);
    // A straight scaling would give 60 before the last factor; the knee bends it down to 35.5, so
    // green ends near 4.248.
    EXPECT_NEAR(m.emissive.g, 35.5F * 0.11965606F, 1e-5F);
    // Without it the loaded emissive and exposure weight come back.
    high.exposure_weight = 0.25F;
    // The material still holds the scaled glow from the call before. Writing from the surface's
    // captured values keeps repeated calls from compounding.
    apply_surface(high, m, 0.0F, 0.0F, false);
    EXPECT_EQ(m.emissive, glm::vec3(1.0F));
    EXPECT_EQ(m.emissive_exposure_weight, 0.25F);
    // A material that does not glow keeps its emissive, whatever its class.
    Surface dark;
    // No channel is above zero, so this counts as not glowing, and the 0.5 set on the material
    // below must survive untouched.
    dark.emissive = glm::vec4(0.0F, -1.0F, 0.0F, 1.0F);
    dark.glow_class = city_glow_class::Neon;
    m.emissive = glm::vec3(0.5F);
    apply_surface(dark, m, 0.0F, 0.0F, true);
    EXPECT_EQ(m.emissive, glm::vec3(0.5F));
}

TEST(WetSurfaces, AnHourStepSpreadsGlowUpdatesOverTicksInQueueOrder) {
    Surfaces s;
    auto& store = s.app.store<mesh::StandardMaterial>();
    // These handles keep the materials alive; no entity in this test refers to them.
    std::vector<engine::asset::Handle<mesh::StandardMaterial>> handles;
    for (int i = 0; i < 200; ++i) {
        handles.push_back(store.add(grey(2.0F)));
        // Put into the cache directly, as not paved, so no entities or files are needed. An
        // emissive of 2 makes them glow.
        s.app.cache().insert(handles.back().id(), *store.get(handles.back()), false);
    }
    s.app.state().hour = 12.0F;
    s.app.frame(tick);
    const float day = store.get(handles[0])->emissive.r;
    // Noon must dim the glow, since the loop below recognises an updated material by its return to
    // exactly 2.0.
    ASSERT_LT(day, 2.0F);
    s.app.state().hour = 0.0F;
    std::vector<std::size_t> applied;
    std::vector<MaterialId> expected_next;
    for (int t = 0; t < 5; ++t) {
        s.app.frame(tick);
        std::size_t night = 0;
        for (const auto& h : handles) {
            night += s.app.store<mesh::StandardMaterial>().get(h)->emissive.r == 2.0F ? 1 : 0;
        }
        applied.push_back(night);
        // The ids at the head of the queue after one tick must be done by the end of the next,
        // which proves the order and not just the count.
        for (const MaterialId id : expected_next) {
            EXPECT_EQ(s.material(id).emissive.r, 2.0F);
        }
        const auto& queue = s.app.cache().queue;
        // Up to 64 ids, the share of one tick; the minimum keeps the range inside a shorter queue.
        expected_next.assign(queue.begin(),
                             queue.begin() + std::min<std::ptrdiff_t>(64, queue.size()));
        // The queue and its companion set must change together, so that membership matches what is
        // waiting.
        EXPECT_EQ(s.app.cache().queued.size(), queue.size());
    }
    // 200 materials at 64 a tick: three full ticks reach 192, the fourth does the last 8, and the
    // fifth finds nothing left.
    EXPECT_EQ(applied, (std::vector<std::size_t>{64, 128, 192, 200, 200}));
}

TEST(WetSurfaces, ALightingFlipRefreshesEverythingAndDropsTheQueue) {
    Surfaces s;
    auto& store = s.app.store<mesh::StandardMaterial>();
    std::vector<engine::asset::Handle<mesh::StandardMaterial>> handles;
    for (int i = 0; i < 100; ++i) {
        handles.push_back(store.add(grey(2.0F)));
        s.app.cache().insert(handles.back().id(), *store.get(handles.back()), false);
    }
    s.app.state().hour = 12.0F;
    s.app.frame(tick);
    s.app.state().hour = 0.0F;
    s.app.frame(tick);
    // One tick handles 64 of the 100, so 36 are still waiting when the lighting flips.
    ASSERT_FALSE(s.app.cache().queue.empty());
    s.app.state().atmospheric_lighting = true;
    s.app.frame(tick);
    EXPECT_TRUE(s.app.cache().queue.empty());
    EXPECT_TRUE(s.app.cache().queued.empty());
    for (const auto& h : handles) {
        // The loaded weight is 0.25, so zero on all 100 shows that the flip wrote them in a single
        // tick, past the usual share of 64.
        EXPECT_EQ(s.app.store<mesh::StandardMaterial>().get(h)->emissive_exposure_weight, 0.0F);
    }
}

TEST(WetSurfaces, ARemovedMaterialLeavesBothMapsInItsFrame) {
    Surfaces s;
    const auto h = s.ground(grey(2.0F));
    s.app.frame(tick);
    ASSERT_TRUE(s.app.cache().surfaces.contains(h.id()));
    // Entered by hand, so that the second map also has an entry to lose.
    s.app.cache().classes[h.id()] = city_glow_class::Lamp;
    s.app.store<mesh::StandardMaterial>().remove(h.id());
    // Far shorter than the 0.1 s between ticks: the clean-up must not wait for the next one.
    s.app.frame(0.01);
    EXPECT_FALSE(s.app.cache().surfaces.contains(h.id()));
    EXPECT_FALSE(s.app.cache().classes.contains(h.id()));
}

TEST(WetSurfaces, InsertTakesARegisteredClassOverTheBrightnessGuess) {
    SurfaceCache cache;
    const MaterialId bright{1};
    const MaterialId dim{2};
    const MaterialId lamp{3};
    // Registered before the insert, because the class is settled when the material goes in.
    cache.classes[lamp] = city_glow_class::Lamp;
    cache.insert(bright, grey(1.0F), false);
    // The guess changes at a brightness of 1.0: that value gives Sign and 0.99 gives Interior.
    // Being paved is recorded separately.
    cache.insert(dim, grey(0.99F), true);
    cache.insert(lamp, grey(0.5F), false);
    EXPECT_EQ(cache.surfaces.at(bright).glow_class, city_glow_class::Sign);
    EXPECT_EQ(cache.surfaces.at(dim).glow_class, city_glow_class::Interior);
    EXPECT_TRUE(cache.surfaces.at(dim).paved);
    EXPECT_EQ(cache.surfaces.at(lamp).glow_class, city_glow_class::Lamp);
    // New ids are listed in the order they were inserted.
    EXPECT_EQ(cache.fresh, (std::vector<MaterialId>{bright, dim, lamp}));
}

}  // namespace
