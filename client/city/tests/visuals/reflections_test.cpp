// The optional reflection captures in a headless app: the background load and its status
// texts, and the local probes placed around the camera with their captures mixed for the hour.
#include <fstream>

#include <gtest/gtest.h>

#include <engine/log/capture.hpp>
#include <engine/render/light_probe.hpp>

#include "kovali/city/half.hpp"
#include "kovali/city/selection.hpp"
#include "visuals_app.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;
namespace render = engine::render;
namespace cr = kovali::city_reflections;
using kovali::RenderQuality;
using visuals_app::Hold;
using visuals_app::VisualsApp;

// Start of the warning logged when a mix fails. The size mismatch test appends the reason after
// the colon and compares the whole message, so a change to either part shows up as a count of zero
// there.
constexpr std::string_view blend_warning = "City capture blending failed; retaining sky fallback: ";

// A map of one colour: RGB all `value`, alpha 1.
cr::CapturedMap map(std::uint32_t size, std::uint32_t mips, float value) {
    // Six faces per level, with the side halved each time: size 16 with 5 mips gives 6 x (256 + 64
    // + 16 + 4 + 1) = 2046 texels, which is 16368 bytes at 8 bytes a texel. A level past 1 x 1
    // would shift the side to 0 and add nothing.
    std::size_t texels = 0;
    for (std::uint32_t m = 0; m < mips; ++m)
        texels += 6ULL * (size >> m) * (size >> m);
    cr::CapturedMap out{{}, size, mips};
    out.bytes.reserve(texels * 8);
    const std::uint16_t rgb = cr::float_to_half(value);
    const std::uint16_t one = cr::float_to_half(1.0F);
    for (std::size_t i = 0; i < texels; ++i) {
        // Each channel is a half float stored low byte first; 1.0 is 0x3C00 and goes in as 00 then
        // 3C. The tests compare these bytes directly with the image contents, so the order
        // matters.
        for (const std::uint16_t h : {rgb, rgb, rgb, one}) {
            out.bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
            out.bytes.push_back(static_cast<std::uint8_t>(h >> 8));
        }
    }
    return out;
}

// The half extents differ on every axis, so swapped axes would show in the parallax check. The
// default cube ids must match the ids that small_set gives its two cubes.
cr::ProbeDescriptor probe(std::string id, glm::vec3 center, std::string day = "day",
                          std::string night = "night") {
    return {
        std::move(id), {center.x, center.y, center.z}, {4, 2, 8}, std::move(day), std::move(night)};
}

// Day captures of 2, night of 0.5, small maps.
cr::ReflectionSet small_set(std::vector<cr::ProbeDescriptor> probes) {
    // The day cube must stay at index 0 and the night cube at index 1, because the tests take the
    // expected bytes by those positions. Five levels take a side of 16 down to 1 (16 >> 4), so the
    // specular chain is complete.
    cr::ReflectionSet set;
    set.cubes.push_back({"day", map(16, 5, 2.0F), map(16, 1, 2.0F)});
    set.cubes.push_back({"night", map(16, 5, 0.5F), map(16, 1, 0.5F)});
    set.probes = std::move(probes);
    return set;
}

// Finds the bucket by search rather than by inverting night_bucket, so the tests do not depend on
// the shape of the dusk curve. The result is the first sampled hour between 17 and 19, in steps of
// 0.001, that falls into the bucket.
float hour_of_bucket(int bucket) {
    for (float h = 17.0F; h < 19.0F; h += 0.001F) {
        if (cr::night_bucket(h) == bucket)
            return h;
    }
    // No hour matched. Callers assert that the result is above zero before they use it.
    return -1.0F;
}

// A running app with one camera at the origin and a capture set already in memory. The constructor
// runs no frame, so a test can still set the hour before the first selection.
struct Probes {
    explicit Probes(cr::ReflectionSet set, RenderQuality quality = RenderQuality::medium)
        : app(quality) {
        // The runtime goes in before start() adds the plug-in. With the set already present, these
        // tests need neither a manifest on disk nor a wait for the io pool.
        kovali::city_visuals::ReflectionRuntime runtime;
        runtime.set = std::make_shared<const cr::ReflectionSet>(std::move(set));
        app.app().insert_resource(std::move(runtime));
        // Needed for any probe to appear: with this flag off the plug-in removes its probes and
        // their images.
        app.environment().atmospheric_lighting = true;
        camera = app.camera({0, 0, 0});
        app.start();
    }
    std::vector<ecs::Entity> live() {
        // Copies the entities out, so a list taken before a frame stays usable after that frame
        // has changed the live map. The map's keys are positions in the set's probe list.
        std::vector<ecs::Entity> out;
        for (const auto& [index, entity] : app.runtime().live)
            out.push_back(entity);
        return out;
    }
    // Looks the handle up again on each call. Fetch the pointer anew after a frame, since the
    // image behind a handle can be replaced or removed.
    const engine::mesh::Image* image(const engine::asset::Handle<engine::mesh::Image>& h) {
        return app.images().get(h.id());
    }
    VisualsApp app;
    ecs::Entity camera;
};

TEST(ReflectionLoading, StatusFollowsTheBackgroundLoad) {
    struct Row {
        const char* name;
        std::string manifest;  // empty: none
        std::string status;
        bool warns;
    };
    const Row rows[] = {
        {"absent", "", "sky fallback (optional captures absent)", false},
        {"wrong header", R"({"schema_version":2,"world_id":"mvp-city","cubes":[],"probes":[]})",
         "sky fallback (invalid optional captures)", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture is created before the app so that it sees everything logged during start and
        // the frames. A new one per row keeps the warning of one case out of the next.
        engine::log::Capture log;
        VisualsApp app;
        // The manifest has to be on disk before start(), as the load may begin from then on.
        if (!row.manifest.empty()) {
            const auto file = app.asset_root() / "city/reflections/manifest.v1.json";
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << row.manifest;
        }
        app.start();
        {
            // Keeps the only io worker busy, so the load stays queued and both frames must report
            // it as running. The block has to end before the drain below, which would otherwise
            // wait behind the gate until it gives up.
            Hold hold(app.io());
            app.frame();
            EXPECT_EQ(app.stats().reflections, "loading local captures");
            app.frame();
            EXPECT_EQ(app.stats().reflections, "loading local captures");
        }
        VisualsApp::drain(app.io());
        // The finished load is taken over by a frame, not by the worker, so the status changes
        // only after one more update.
        app.frame();
        EXPECT_EQ(app.stats().reflections, row.status);
        EXPECT_FALSE(app.runtime().task.has_value());
        // An absent manifest is a normal case and must stay silent; one that is present but has
        // the wrong schema version must warn.
        EXPECT_EQ(log.contains(engine::log::Level::Warn, "kovali::city_visuals",
                               "Optional city reflections unavailable: unsupported or oversized "
                               "city reflection manifest"),
                  row.warns);
        EXPECT_EQ(app.runtime().set, nullptr);
    }
}

TEST(ReflectionLoading, ALoadedSetCountsItsProbesUnderTheOverriddenRoot) {
    VisualsApp app;
    const auto city = app.asset_root() / "city";
    std::filesystem::create_directories(city / "reflections");
    const auto zeros = [&](const char* name, std::size_t size) {
        std::ofstream(city / "reflections" / name, std::ios::binary) << std::string(size, '\0');
    };
    // The sizes must match the manifest exactly: 128 with 8 levels is 6 x 21845 texels x 8 bytes =
    // 1048560, and 16 with 1 level is 6 x 256 x 8 = 12288.
    zeros("s.rgba16f", 1048560);
    zeros("d.rgba16f", 12288);
    std::string cubes;
    // All six cubes name the same two files, so two files on disk are enough. The probes refer to
    // c0 and c1 alone, yet the loaded set must still hold all six cubes.
    for (int i = 0; i < 6; ++i) {
        cubes +=
            (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) +
            R"(","specular":["reflections/s.rgba16f",128,8],"diffuse":["reflections/d.rgba16f",16,1]})";
    }
    std::string probes;
    for (int i = 0; i < 3; ++i) {
        probes += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) +
                  R"(","center":[0,0,0],"half_extents":[1,1,1],"day_cube":"c0","night_cube":"c1"})";
    }
    std::ofstream(city / "reflections/manifest.v1.json")
        << R"({"schema_version":1,"world_id":"mvp-city","cubes":[)" << cubes << R"(],"probes":[)"
        << probes << "]}";
    app.start();
    app.frame();
    VisualsApp::drain(app.io());
    app.frame();
    EXPECT_EQ(app.stats().reflections, "3 local captures");
    ASSERT_NE(app.runtime().set, nullptr);
    EXPECT_EQ(app.runtime().set->cubes.size(), 6U);
}

// At noon the mix is the plain day capture, so no task is needed and a single frame must create
// the probe, its images and its components.
TEST(ReflectionProbes, AtNoonTheDayCopySpawnsTheProbeThatFrame) {
    Probes probes(small_set({probe("corner", {10, 0, 0})}));
    probes.app.environment().hour = 12.0F;
    probes.app.frame();
    ASSERT_EQ(probes.live().size(), 1U);
    const ecs::Entity e = probes.live()[0];
    auto& world = probes.app.world();
    EXPECT_EQ(world.get<ecs::Name>(e)->str(), "Captured street: corner");
    EXPECT_NE(world.get<kovali::city_visuals::LocalReflection>(e), nullptr);
    EXPECT_EQ(world.get<render::LightProbe>(e)->falloff, glm::vec3(0.15F));
    // The half size is given in the probe's local space, where the transform scales by 16, twice
    // the largest half extent of 8. The stored value is (0.25, 0.125, 0.5), and multiplied by 16
    // it gives back (4, 2, 8).
    EXPECT_EQ(world.get<render::ParallaxCorrection>(e)->half_size,
              glm::vec3(4.0F, 2.0F, 8.0F) / 16.0F);
    const Transform& t = *world.get<Transform>(e);
    EXPECT_EQ(t.translation, glm::vec3(10, 0, 0));
    EXPECT_EQ(t.scale, glm::vec3(16.0F));
    const auto* light = world.get<render::EnvironmentMapLight>(e);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->intensity, 1.0F);
    const auto* specular = probes.image(light->specular_map);
    ASSERT_NE(specular, nullptr);
    // Byte equality shows that the capture was copied without a trip through the mixing code.
    EXPECT_EQ(specular->rgba, probes.app.runtime().set->cubes[0].specular.bytes);
    EXPECT_EQ(specular->format, engine::mesh::PixelFormat::Rgba16Float);
    EXPECT_TRUE(specular->cube);
    EXPECT_EQ(specular->mip_levels, 5U);
    EXPECT_EQ(specular->sampler->address_w, engine::mesh::AddressMode::ClampToEdge);
    EXPECT_EQ(probes.image(light->diffuse_map)->rgba,
              probes.app.runtime().set->cubes[0].diffuse.bytes);
    EXPECT_EQ(probes.app.stats().local_probes, 1U);
    EXPECT_EQ(probes.app.stats().pending_blends, 0U);
}

TEST(ReflectionProbes, AtDuskTheProbeWaitsForItsMix) {
    Probes probes(small_set({probe("corner", {10, 0, 0})}));
    probes.app.environment().hour = 17.75F;
    const std::uint8_t bucket = cr::night_bucket(17.75F);
    // Guards the premise of the test: at 0 or 32 the result would be a plain copy of one capture,
    // and there would be no mix to wait for.
    ASSERT_GT(bucket, 0);
    ASSERT_LT(bucket, 32);
    {
        Hold hold(probes.app.compute());
        probes.app.frame();
        EXPECT_TRUE(probes.live().empty());
        EXPECT_EQ(probes.app.stats().pending_blends, 1U);
        // A second frame with the worker still held must neither spawn an unfinished probe nor
        // fail.
        probes.app.frame();
        EXPECT_TRUE(probes.live().empty());
    }
    VisualsApp::drain(probes.app.compute());
    probes.app.frame();
    ASSERT_EQ(probes.live().size(), 1U);
    EXPECT_EQ(probes.app.stats().pending_blends, 0U);
    const auto& maps = probes.app.runtime().blended.begin()->second;
    EXPECT_EQ(maps.bucket, bucket);
    const auto& set = *probes.app.runtime().set;
    // The expected bytes come from the same blend function with the same bucket, so this checks
    // which maps and which step were used, not the arithmetic of the blend.
    EXPECT_EQ(probes.image(maps.specular)->rgba,
              *cr::blend_maps(set.cubes[0].specular, set.cubes[1].specular, bucket));
}

// Images are kept per pair of day and night cubes, not per probe. Two probes naming the same pair
// must therefore give one blended entry and equal image ids.
TEST(ReflectionProbes, ProbesOfOnePairShareTheirImages) {
    Probes probes(small_set({probe("a", {10, 0, 0}), probe("b", {-10, 0, 0})}));
    probes.app.frame();
    ASSERT_EQ(probes.live().size(), 2U);
    EXPECT_EQ(probes.app.runtime().blended.size(), 1U);
    auto& world = probes.app.world();
    const auto* first = world.get<render::EnvironmentMapLight>(probes.live()[0]);
    const auto* second = world.get<render::EnvironmentMapLight>(probes.live()[1]);
    EXPECT_EQ(first->specular_map.id(), second->specular_map.id());
    EXPECT_EQ(first->diffuse_map.id(), second->diffuse_map.id());
}

// Low quality leaves room for one probe. From the origin a wins at 100 m against 110 m, and once
// spawned its squared distance counts at 0.64, so a rival must be clearly nearer to replace it.
TEST(ReflectionProbes, ASpawnedProbeIsPreferredWithBudgetOne) {
    Probes probes(small_set({probe("a", {100, 0, 0}), probe("b", {0, 0, 110})}),
                  RenderQuality::low);
    probes.app.frame();
    ASSERT_EQ(probes.app.runtime().live.count(0), 1U);
    // a at 120 m against b at 100 m: 0.64 x 120^2 = 9216 < 10000, a stays.
    probes.app.move(probes.camera, {-20, 0, 10});
    probes.app.frame(0.3);
    EXPECT_EQ(probes.app.runtime().selected, std::vector<std::uint64_t>{0});
    // b at 90 m: 8100 < 9216, b takes over.
    probes.app.move(probes.camera, {-20, 0, 20});
    probes.app.frame(0.3);
    EXPECT_EQ(probes.app.runtime().selected, std::vector<std::uint64_t>{1});
    // The loser must also leave the live map, or two probes would exist under a budget of one.
    EXPECT_EQ(probes.app.runtime().live.count(0), 0U);
}

// Only spawned probes are kept by preference: one selected but still waiting for its first mix
// competes by its plain distance.
TEST(ReflectionProbes, AProbeWaitingForItsFirstMixGetsNoPreference) {
    Probes probes(small_set({probe("a", {100, 0, 0}), probe("b", {0, 0, 110})}),
                  RenderQuality::low);
    // At this hour the first image needs a mix, which the hold below blocks. That separates being
    // selected from being spawned.
    probes.app.environment().hour = 17.75F;
    {
        Hold hold(probes.app.compute());
        probes.app.frame();
        EXPECT_EQ(probes.app.runtime().selected, std::vector<std::uint64_t>{0});
        EXPECT_TRUE(probes.live().empty());
        // a at 120 m against b at 102 m: spawned, a would stay (0.64 x 120^2 < 102^2).
        probes.app.move(probes.camera, {-20, 0, 10});
        probes.app.frame(0.3);
        EXPECT_EQ(probes.app.runtime().selected, std::vector<std::uint64_t>{1});
        EXPECT_TRUE(probes.live().empty());
        // Both share one capture pair: its mix keeps running.
        EXPECT_EQ(probes.app.stats().pending_blends, 1U);
    }
    VisualsApp::drain(probes.app.compute());
    probes.app.frame(0.1);
    ASSERT_EQ(probes.live().size(), 1U);
    EXPECT_EQ(probes.app.runtime().live.count(1), 1U);
}

// The steps of 0.05 s are too short for a timed selection, so distance alone decides: 9 m from the
// last selection point triggers one, while the further 3 m does not and leaves that point
// unchanged.
TEST(ReflectionProbes, ANineMetreJumpSelectsAtOnce) {
    Probes probes(small_set({probe("a", {0, 0, 0})}));
    probes.app.frame();
    probes.app.move(probes.camera, {9, 0, 0});
    probes.app.frame(0.05);
    EXPECT_EQ(probes.app.runtime().selected_from, glm::vec3(9, 0, 0));
    probes.app.move(probes.camera, {12, 0, 0});
    probes.app.frame(0.05);
    EXPECT_EQ(probes.app.runtime().selected_from, glm::vec3(9, 0, 0));
}

// A mix under way is finished and shown even if the hour has moved on. Restarting it at each step
// could keep a slow mix from ever being shown.
TEST(ReflectionProbes, AMixInFlightIsNotReplacedWhenTheStepMoves) {
    Probes probes(small_set({probe("a", {0, 0, 0})}));
    const float h11 = hour_of_bucket(11);
    const float h12 = hour_of_bucket(12);
    ASSERT_GT(h11, 0.0F);
    ASSERT_GT(h12, 0.0F);
    probes.app.environment().hour = h11;
    {
        Hold hold(probes.app.compute());
        probes.app.frame();
        probes.app.environment().hour = h12;
        // Long enough for another pass, which sees bucket 12 wanted while the mix for 11 is still
        // blocked. The count must stay at 1.
        probes.app.frame(1.1);
        EXPECT_EQ(probes.app.stats().pending_blends, 1U);
    }
    VisualsApp::drain(probes.app.compute());
    // A short step collects the finished mix without making the next pass due, so bucket 11 can be
    // observed before 12 is started.
    probes.app.frame(0.1);
    ASSERT_EQ(probes.app.runtime().blended.size(), 1U);
    EXPECT_EQ(probes.app.runtime().blended.begin()->second.bucket, 11);
    const auto image = probes.app.runtime().blended.begin()->second.specular.id();
    probes.app.frame(1.0);  // the next pass starts the mix for 12
    EXPECT_EQ(probes.app.stats().pending_blends, 1U);
    VisualsApp::drain(probes.app.compute());
    probes.app.frame(0.1);
    EXPECT_EQ(probes.app.runtime().blended.begin()->second.bucket, 12);
    // The new mix is written under the same image id, so lights that already hold the handle show
    // it without being changed.
    EXPECT_EQ(probes.app.runtime().blended.begin()->second.specular.id(), image);
}

TEST(ReflectionProbes, AtmosphericLightingOffRemovesEverythingAndOnRebuilds) {
    Probes probes(small_set({probe("a", {0, 0, 0})}));
    probes.app.frame();
    ASSERT_EQ(probes.live().size(), 1U);
    const ecs::Entity first = probes.live()[0];
    // Copied out now because the blended map is empty after the switch; the id is then used to
    // check that the image itself was dropped.
    const auto image = probes.app.runtime().blended.begin()->second.specular.id();
    probes.app.environment().atmospheric_lighting = false;
    probes.app.frame(0.05);
    EXPECT_TRUE(probes.live().empty());
    EXPECT_TRUE(probes.app.runtime().blended.empty());
    EXPECT_FALSE(probes.app.images().contains(image));
    EXPECT_FALSE(probes.app.world().contains(first));
    EXPECT_EQ(probes.app.stats().local_probes, 0U);
    probes.app.environment().atmospheric_lighting = true;
    // Rebuilding takes one short frame, so switching the lighting on must not wait for the next
    // timed pass, and the capture set must have survived the switch.
    probes.app.frame(0.05);
    EXPECT_EQ(probes.live().size(), 1U);
}

TEST(ReflectionProbes, ANewCityOrNoWorldResets) {
    Probes probes(small_set({probe("a", {0, 0, 0})}));
    probes.app.frame();
    const ecs::Entity first = probes.live().at(0);
    // A changed generation means another city. The old probe must be despawned and a new one built
    // in the same frame, hence a count of one with a different entity.
    probes.app.city().generation = 3;
    probes.app.frame(0.05);
    ASSERT_EQ(probes.live().size(), 1U);
    EXPECT_NE(probes.live()[0], first);
    EXPECT_FALSE(probes.app.world().contains(first));
    EXPECT_EQ(probes.app.runtime().city_generation, 3U);
    // Without a ready world nothing may stay, even though the city and the camera are still there.
    probes.app.state().world_ready = false;
    probes.app.frame(0.05);
    EXPECT_TRUE(probes.live().empty());
}

// Captures of different sizes can each be shown alone but not mixed. The test goes from night to
// day under one image id, then through dusk, where each mix must fail and leave the last good
// image in place.
TEST(ReflectionProbes, DayAndNightCapturesOfDifferentSizes) {
    cr::ReflectionSet set;
    set.cubes.push_back({"day", map(128, 8, 2.0F), map(16, 1, 2.0F)});
    set.cubes.push_back({"night", map(256, 9, 0.5F), map(16, 1, 0.5F)});
    set.probes = {probe("a", {0, 0, 0})};
    Probes probes(std::move(set));
    engine::log::Capture log;
    probes.app.environment().hour = 0.0F;
    probes.app.frame();
    ASSERT_EQ(probes.live().size(), 1U);
    // A copy, not a reference, so the handle can be compared after later frames. 256 with 9 levels
    // gives 6 x 87381 x 8 = 4194288 bytes.
    const auto maps = probes.app.runtime().blended.begin()->second;
    const auto* night = probes.image(maps.specular);
    EXPECT_EQ(night->width, 256U);
    EXPECT_EQ(night->mip_levels, 9U);
    EXPECT_EQ(night->rgba.size(), 4194288U);
    probes.app.environment().hour = 12.0F;
    probes.app.frame(1.0);
    // Fetched again through the same handle: size, level count and bytes must all shrink to those
    // of the day capture, since a stale height or level count would no longer fit the data.
    const auto* day = probes.image(maps.specular);
    EXPECT_EQ(probes.app.runtime().blended.begin()->second.specular.id(), maps.specular.id());
    EXPECT_EQ(day->width, 128U);
    EXPECT_EQ(day->height, 128U);
    EXPECT_EQ(day->mip_levels, 8U);
    EXPECT_EQ(day->rgba.size(), 1048560U);
    probes.app.environment().hour = 17.75F;
    const auto warnings = [&] {
        std::size_t n = 0;
        for (const auto& line : log.lines()) {
            if (line.level == engine::log::Level::Warn &&
                line.message ==
                    std::string(blend_warning) + "incompatible day/night reflection maps") {
                ++n;
            }
        }
        return n;
    };
    // The long step starts a mix, the drain lets it fail, and the short step collects the failure.
    // One warning per round shows that a failed mix is tried again at the next pass, but not on
    // every frame.
    for (int pass = 1; pass <= 2; ++pass) {
        probes.app.frame(1.0);
        VisualsApp::drain(probes.app.compute());
        probes.app.frame(0.1);
        EXPECT_EQ(warnings(), static_cast<std::size_t>(pass));
        EXPECT_EQ(probes.image(maps.specular)->width, 128U);
        EXPECT_EQ(probes.live().size(), 1U);
    }
}

}  // namespace
