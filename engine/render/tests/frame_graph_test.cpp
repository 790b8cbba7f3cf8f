// The frame plan: which passes run, in which order, and which texture of the pair each reads
// and writes.
#include <gtest/gtest.h>

#include <engine/render/frame_graph.hpp>

namespace engine::render {
namespace {

CustomPass custom(const char* name) {
    return {name, "vec4 pass_color(vec2 uv) { return pass_source(uv); }", {}};
}

TEST(FramePlan, PassesRunInOrderAndPingPongBetweenThePair) {
    struct Case {
        const char* name;
        ViewEffects effects;
        bool atmosphere;
        std::vector<PassStep> steps;
        std::uint8_t final_texture;
    };
    ViewEffects everything;
    everything.ssr = ScreenSpaceReflections{};
    everything.atmosphere = AtmosphereSettings{};
    everything.volumetric_fog = VolumetricFog{};
    everything.custom_passes = {custom("a"), custom("b")};
    everything.taa = TemporalAntiAliasing{};
    everything.bloom = Bloom{};
    ViewEffects bloom_only;
    bloom_only.bloom = Bloom{};
    ViewEffects no_glow;
    no_glow.bloom = Bloom{.intensity = 0.0F};
    ViewEffects air_without_planet;
    air_without_planet.atmosphere = AtmosphereSettings{};
    const std::vector<Case> cases = {
        {"nothing", {}, false, {}, 0},
        {"bloom", bloom_only, false, {{PassKind::Bloom, 0, 0, 0}}, 0},
        {"bloom of no intensity", no_glow, false, {}, 0},
        {"atmosphere settings without a planet", air_without_planet, false, {}, 0},
        {"everything",
         everything,
         true,
         {{PassKind::Reflections, 0, 0, 1},
          {PassKind::VolumetricFog, 0, 1, 0},
          {PassKind::Custom, 0, 0, 1},
          {PassKind::Custom, 1, 1, 0},
          {PassKind::TemporalAntiAliasing, 0, 0, 1},
          {PassKind::Bloom, 0, 1, 1}},
         1},
    };
    for (const Case& c : cases) {
        const FramePlan plan = plan_frame(c.effects, c.atmosphere);
        EXPECT_EQ(plan.steps, c.steps) << c.name;
        EXPECT_EQ(plan.final_texture, c.final_texture) << c.name;
    }
}

TEST(FramePlan, PrepassNormalsAndSamplesFollowTheEffects) {
    ViewEffects plain;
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
    EXPECT_EQ(plan.samples, 4U);
    EXPECT_TRUE(plan.ambient_occlusion);
    EXPECT_FALSE(plan.contact_shadows);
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
    EXPECT_EQ(plan_frame(many, false).samples, 8U);
}

TEST(FramePlan, PassesTheDriverCannotDoAreLeftOut) {
    ViewEffects effects;
    effects.ssr = ScreenSpaceReflections{};
    effects.bloom = Bloom{};
    effects.custom_passes = {custom("a")};
    const FramePlan plan = plan_frame(effects, false, {PassKind::Reflections});
    const std::vector<PassStep> expected = {{PassKind::Custom, 0, 0, 1},
                                            {PassKind::Bloom, 0, 1, 1}};
    EXPECT_EQ(plan.steps, expected);
    EXPECT_EQ(plan.final_texture, 1);
    // Without reflections nothing else needs the normals except the custom pass.
    EXPECT_TRUE(plan.normals);
    effects.custom_passes[0].reads_normals = false;
    EXPECT_FALSE(plan_frame(effects, false, {PassKind::Reflections}).normals);
}

}  // namespace
}  // namespace engine::render
