// The frame plan: which passes run, in which order, and which texture of the pair each reads
// and writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <engine/render/frame_graph.hpp>

namespace engine::render {
namespace {

// Plans frames for different view effects and checks the passes, textures, flags and stages that
// come out. Each plan is made by plan_frame from the effects, what is known of the frame, and
// optionally the passes that are unavailable. Full-screen steps either add to the current texture
// in place or read one of a pair and write the other, and final_texture must name the one holding
// the result. Stages are compared as whole ordered lists, so an extra, absent or misplaced stage
// fails.
CustomPass custom(const char* name) {
    return {name, "vec4 pass_color(vec2 uv) { return pass_source(uv); }", {}};
}

TEST(FramePlan, PassesRunInOrderAndPingPongBetweenThePair) {
    struct Case {
        const char* name;
        ViewEffects effects;
        // Whether the frame has a planet's air; the view's atmosphere settings count only together
        // with it.
        bool atmosphere;
        // Each step gives its kind, its index among the custom passes, the texture read and the
        // texture written. Equal textures mean that it works in place.
        std::vector<PassStep> steps;
        // The texture the last step wrote, or 0 when there are no steps.
        std::uint8_t final_texture;
    };
    ViewEffects everything;
    everything.ssr = ScreenSpaceReflections{};
    everything.atmosphere = AtmosphereSettings{};
    everything.volumetric_fog = VolumetricFog{};
    // Two custom passes, so that their indices 0 and 1 and their order both show in the steps.
    everything.custom_passes = {custom("a"), custom("b")};
    everything.taa = TemporalAntiAliasing{};
    everything.bloom = Bloom{};
    ViewEffects bloom_only;
    bloom_only.bloom = Bloom{};
    ViewEffects no_glow;
    // Present but without effect, so it must cost no pass.
    no_glow.bloom = Bloom{.intensity = 0.0F};
    ViewEffects reflections_only;
    reflections_only.ssr = ScreenSpaceReflections{};
    ViewEffects air_without_planet;
    air_without_planet.atmosphere = AtmosphereSettings{};
    // In the fullest case fog, the two custom passes and temporal anti-aliasing each swap the
    // pair: 0 to 1, 1 to 0, 0 to 1, 1 to 0. Four swaps end on 0, where bloom then works in place.
    const std::vector<Case> cases = {
        {"nothing", {}, false, {}, 0},
        {"bloom", bloom_only, false, {{PassKind::Bloom, 0, 0, 0}}, 0},
        {"bloom of no intensity", no_glow, false, {}, 0},
        {"atmosphere settings without a planet", air_without_planet, false, {}, 0},
        {"everything",
         everything,
         true,
         {{PassKind::Reflections, 0, 0, 0},
          {PassKind::VolumetricFog, 0, 0, 1},
          {PassKind::Custom, 0, 1, 0},
          {PassKind::Custom, 1, 0, 1},
          {PassKind::TemporalAntiAliasing, 0, 1, 0},
          {PassKind::Bloom, 0, 0, 0}},
         0},
        {"reflections alone, added in place",
         reflections_only,
         false,
         {{PassKind::Reflections, 0, 0, 0}},
         0},
    };
    for (const Case& c : cases) {
        const FramePlan plan = plan_frame(c.effects, c.atmosphere);
        EXPECT_EQ(plan.steps, c.steps) << c.name;
        EXPECT_EQ(plan.final_texture, c.final_texture) << c.name;
    }
}

TEST(FramePlan, PrepassNormalsAndSamplesFollowTheEffects) {
    ViewEffects plain;
    // The frame has air here but the view asks for none, so the sky and aerial flags below must
    // stay off.
    FramePlan plan = plan_frame(plain, true);
    EXPECT_FALSE(plan.ambient_occlusion);
    EXPECT_FALSE(plan.contact_shadows);
    EXPECT_FALSE(plan.normals);
    EXPECT_EQ(plan.samples, 1U);
    EXPECT_FALSE(plan.sky_from_atmosphere);
    EXPECT_FALSE(plan.aerial_perspective);
    EXPECT_FALSE(plan.auto_exposure);

    ViewEffects effects;
    effects.msaa = Msaa{};
    effects.ssao = ScreenSpaceAmbientOcclusion{};
    effects.auto_exposure = AutoExposure{};
    effects.atmosphere = AtmosphereSettings{};
    plan = plan_frame(effects, true);
    // Msaa with its default settings gives four samples.
    EXPECT_EQ(plan.samples, 4U);
    EXPECT_TRUE(plan.ambient_occlusion);
    EXPECT_FALSE(plan.contact_shadows);
    // Ambient occlusion by itself does not ask for normals.
    EXPECT_FALSE(plan.normals);
    EXPECT_TRUE(plan.sky_from_atmosphere);
    EXPECT_TRUE(plan.aerial_perspective);
    EXPECT_TRUE(plan.auto_exposure);
    // Without the aerial-view volume (its program failed) the sky stays, the air on surfaces
    // goes.
    plan = plan_frame(effects, true, {PassKind::AerialPerspective});
    EXPECT_TRUE(plan.sky_from_atmosphere);
    EXPECT_FALSE(plan.aerial_perspective);

    ViewEffects contact;
    contact.contact_shadows = ContactShadows{};
    EXPECT_TRUE(plan_frame(contact, false).contact_shadows);
    ViewEffects reflections;
    reflections.ssr = ScreenSpaceReflections{};
    // Reflections turn normals on without the view asking for a normal prepass.
    EXPECT_TRUE(plan_frame(reflections, false).normals);
    ViewEffects asked;
    asked.depth_prepass = true;
    asked.normal_prepass = true;
    plan = plan_frame(asked, false);
    // The lit pass lays its depth first anyway: asked for alone, the prepass adds no pass.
    EXPECT_FALSE(plan.ambient_occlusion);
    EXPECT_FALSE(plan.contact_shadows);
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_TRUE(plan.normals);
    ViewEffects many;
    many.msaa = Msaa{.samples = 64};
    // A request for 64 samples is held to 8.
    EXPECT_EQ(plan_frame(many, false).samples, 8U);
}

// The plan names each stage of the frame in the order it runs, and leaves out what the view's
// effects and the frame do not need.
TEST(FramePlan, StagesRunInOrderAndOnlyWhenTheViewNeedsThem) {
    using enum Stage;
    ViewEffects high;
    high.msaa = Msaa{};
    high.ssao = ScreenSpaceAmbientOcclusion{};
    high.contact_shadows = ContactShadows{};
    high.atmosphere = AtmosphereSettings{};
    high.volumetric_fog = VolumetricFog{};
    high.taa = TemporalAntiAliasing{};
    high.bloom = Bloom{};
    high.auto_exposure = AutoExposure{};
    ViewEffects low;
    low.msaa = Msaa{};
    low.atmosphere = AtmosphereSettings{};
    // High plus reflections, which need normals. That alone moves all opaque drawing back to the
    // samples, even in a frame that allows shading each pixel once.
    ViewEffects reflecting = high;
    reflecting.ssr = ScreenSpaceReflections{};
    // Shadow receivers are assumed unless a frame says otherwise, which is why ShadowMaps runs
    // here without being asked for.
    const FrameFacts city{.atmosphere = true, .shade_pixels_once = true, .interface = true};
    const FrameFacts at_every_sample{.atmosphere = true, .interface = true};
    // With nothing to receive shadows, drawing the maps would be wasted, so ShadowMaps drops out.
    const FrameFacts portrait{.shadow_receivers = false, .interface = true};
    // Sky runs for a sky of the camera's own, without the Atmosphere stage.
    const FrameFacts own_sky{.camera_sky = true, .interface = true};
    struct Case {
        const char* name;
        ViewEffects effects;
        FrameFacts facts;
        std::vector<Stage> stages;
    };
    // OpaqueAtPixels, FarBlended and SpreadToSamples come as a group, only where pixels are shaded
    // once; the spread must come before Opaque, which draws at the samples. Resolve appears only
    // with msaa, ScreenShading only with occlusion or contact shadows, and PostSteps only when
    // there are steps to run.
    const std::vector<Case> cases = {
        {"high, shading each pixel once",
         high,
         city,
         {ShadowMaps, Lights, Atmosphere, ViewDraws, LaidDepth, ScreenShading, OpaqueAtPixels, Sky,
          FarBlended, SpreadToSamples, Opaque, Glass, Blended, Resolve, PostSteps, Exposure,
          ToneMapping, Interface}},
        {"high, every surface at the samples",
         high,
         at_every_sample,
         {ShadowMaps, Lights, Atmosphere, ViewDraws, LaidDepth, ScreenShading, Opaque, Sky, Glass,
          Blended, Resolve, PostSteps, Exposure, ToneMapping, Interface}},
        {"reflections keep normals, shaded at the samples",
         reflecting,
         city,
         {ShadowMaps, Lights, Atmosphere, ViewDraws, LaidDepth, ScreenShading, Opaque, Sky, Glass,
          Blended, Resolve, PostSteps, Exposure, ToneMapping, Interface}},
        {"low",
         low,
         city,
         {ShadowMaps, Lights, Atmosphere, ViewDraws, LaidDepth, OpaqueAtPixels, Sky, FarBlended,
          SpreadToSamples, Opaque, Glass, Blended, Resolve, ToneMapping, Interface}},
        {"low without the planet's air",
         low,
         FrameFacts{.shade_pixels_once = true, .interface = true},
         {ShadowMaps, Lights, ViewDraws, LaidDepth, OpaqueAtPixels, FarBlended, SpreadToSamples,
          Opaque, Glass, Blended, Resolve, ToneMapping, Interface}},
        {"nothing to receive shadows",
         {},
         portrait,
         {Lights, ViewDraws, LaidDepth, Opaque, Glass, Blended, ToneMapping, Interface}},
        {"a sky of the camera's own",
         {},
         own_sky,
         {ShadowMaps, Lights, ViewDraws, LaidDepth, Opaque, Sky, Glass, Blended, ToneMapping,
          Interface}},
        {"a view the interface is not drawn over",
         {},
         FrameFacts{},
         {ShadowMaps, Lights, ViewDraws, LaidDepth, Opaque, Glass, Blended, ToneMapping}},
    };
    for (const Case& c : cases) {
        const FramePlan plan = plan_frame(c.effects, c.facts);
        // Compared as names rather than enum values, so that a failure prints readable stages.
        std::vector<std::string> names;
        std::vector<std::string> expected;
        for (const Stage stage : plan.stages) {
            names.emplace_back(stage_name(stage));
        }
        for (const Stage stage : c.stages) {
            expected.emplace_back(stage_name(stage));
        }
        EXPECT_EQ(names, expected) << c.name;
    }
    // The fullest plan names every stage there is, each under a name of its own.
    const FramePlan full = plan_frame(high, city);
    std::vector<std::string> names;
    // Relies on ShadowMaps being the first enumerator and Interface the last, with no gaps. A
    // stage added outside that range would go unchecked here.
    for (auto s = static_cast<int>(ShadowMaps); s <= static_cast<int>(Interface); ++s) {
        const auto stage = static_cast<Stage>(s);
        EXPECT_TRUE(full.runs(stage)) << stage_name(stage);
        names.emplace_back(stage_name(stage));
    }
    // adjacent_find sees only neighbours, so equal names must be sorted next to each other first.
    std::ranges::sort(names);
    EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
}

TEST(FramePlan, PassesTheDriverCannotDoAreLeftOut) {
    ViewEffects effects;
    effects.ssr = ScreenSpaceReflections{};
    effects.bloom = Bloom{};
    effects.custom_passes = {custom("a")};
    const FramePlan plan = plan_frame(effects, false, {PassKind::Reflections});
    // With reflections left out, the custom pass takes the pair from 0 to 1 and bloom follows it,
    // working in place on 1. The final texture is therefore 1.
    const std::vector<PassStep> expected = {{PassKind::Custom, 0, 0, 1},
                                            {PassKind::Bloom, 0, 1, 1}};
    EXPECT_EQ(plan.steps, expected);
    EXPECT_EQ(plan.final_texture, 1);
    // Without reflections nothing else needs the normals except the custom pass.
    EXPECT_TRUE(plan.normals);
    // A custom pass reads normals unless it says otherwise; with that turned off, nothing is left
    // to need them.
    effects.custom_passes[0].reads_normals = false;
    EXPECT_FALSE(plan_frame(effects, false, {PassKind::Reflections}).normals);
}

}  // namespace
}  // namespace engine::render
