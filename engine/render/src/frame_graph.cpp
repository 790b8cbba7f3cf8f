/*
 * Turns a camera's effects and a few facts about the frame into a FramePlan, without touching the
 * GPU. plan_frame first settles the switches, then chains the post steps across a pair of
 * textures, and last has stages_of derive the stage order from the finished plan. That order of
 * work matters, since the later parts read fields the earlier ones set. The name functions return
 * string literals, which need no freeing.
 */
#include <engine/render/frame_graph.hpp>

#include <algorithm>

namespace engine::render {

const char* pass_name(PassKind kind) {
    switch (kind) {
        case PassKind::Reflections:
            return "reflections";
        case PassKind::AerialPerspective:
            return "aerial perspective";
        case PassKind::VolumetricFog:
            return "volumetric fog";
        case PassKind::Custom:
            return "custom";
        case PassKind::TemporalAntiAliasing:
            return "temporal anti-aliasing";
        case PassKind::Bloom:
            return "bloom";
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new enumerator is left without a name.
    return "custom";
}

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::ShadowMaps:
            return "shadow maps";
        case Stage::Lights:
            return "lights";
        case Stage::Atmosphere:
            return "atmosphere";
        case Stage::ViewDraws:
            return "view draws";
        case Stage::LaidDepth:
            return "laid depth";
        case Stage::ScreenShading:
            return "screen shading";
        case Stage::OpaqueAtPixels:
            return "opaque at pixels";
        case Stage::Sky:
            return "sky";
        case Stage::FarBlended:
            return "far blended";
        case Stage::SpreadToSamples:
            return "spread to samples";
        case Stage::Opaque:
            return "opaque";
        case Stage::Glass:
            return "glass";
        case Stage::Blended:
            return "blended";
        case Stage::Resolve:
            return "resolve";
        case Stage::PostSteps:
            return "post steps";
        case Stage::Exposure:
            return "exposure";
        case Stage::ToneMapping:
            return "tone mapping";
        case Stage::Interface:
            return "interface";
    }
    return "interface";
}

// Answers from the list stages_of built, so a stage whose condition failed there reports false.
bool FramePlan::runs(Stage stage) const {
    return std::ranges::find(stages, stage) != stages.end();
}

namespace {

// The order of the calls below is the order of the stages. It reads the plan's switches, sample
// count and steps, so all of these must be set before the call.
std::vector<Stage> stages_of(const FramePlan& plan, const FrameFacts& facts) {
    std::vector<Stage> stages;
    const auto add_if = [&stages](bool on, Stage stage) {
        if (on) {
            stages.push_back(stage);
        }
    };
    // Either source is enough: the planet's atmosphere or a sky of the camera's own.
    const bool sky = plan.sky_from_atmosphere || facts.camera_sky;
    add_if(facts.shadow_receivers, Stage::ShadowMaps);
    stages.push_back(Stage::Lights);
    add_if(plan.sky_from_atmosphere, Stage::Atmosphere);
    stages.push_back(Stage::ViewDraws);
    stages.push_back(Stage::LaidDepth);
    add_if(plan.ambient_occlusion || plan.contact_shadows, Stage::ScreenShading);
    if (plan.shades_pixels_once) {
        // The sky goes where nothing is laid, before the far layers blend over it.
        stages.push_back(Stage::OpaqueAtPixels);
        add_if(sky, Stage::Sky);
        stages.push_back(Stage::FarBlended);
        stages.push_back(Stage::SpreadToSamples);
        // Opaque is listed in this branch too, once the picture has been spread to the samples.
        stages.push_back(Stage::Opaque);
    } else {
        stages.push_back(Stage::Opaque);
        add_if(sky, Stage::Sky);
    }
    stages.push_back(Stage::Glass);
    stages.push_back(Stage::Blended);
    // Stands after the last surfaces and before the post steps; a plan with one sample has nothing
    // to resolve.
    add_if(plan.samples > 1, Stage::Resolve);
    add_if(!plan.steps.empty(), Stage::PostSteps);
    add_if(plan.auto_exposure, Stage::Exposure);
    stages.push_back(Stage::ToneMapping);
    add_if(facts.interface, Stage::Interface);
    return stages;
}

}  // namespace

// Shorthand for callers that know only about the atmosphere; the other facts keep the defaults of
// FrameFacts.
FramePlan plan_frame(const ViewEffects& effects, bool atmosphere,
                     const std::vector<PassKind>& disabled) {
    return plan_frame(effects, FrameFacts{.atmosphere = atmosphere}, disabled);
}

FramePlan plan_frame(const ViewEffects& effects, const FrameFacts& facts,
                     const std::vector<PassKind>& disabled) {
    const bool atmosphere = facts.atmosphere;
    FramePlan plan;
    auto on = [&](PassKind kind) { return std::ranges::find(disabled, kind) == disabled.end(); };
    // A request for 0 samples becomes 1 and one for 16 becomes 8. Counts in between, such as 3,
    // pass unchanged.
    plan.samples = effects.msaa ? std::clamp(effects.msaa->samples, 1U, 8U) : 1U;
    plan.ambient_occlusion = effects.ssao.has_value();
    plan.contact_shadows = effects.contact_shadows.has_value();
    // The lit pass lays the opaque depth before it shades, whether or not a depth prepass is
    // asked for: occlusion and contact shadows are drawn from it.
    const bool reflections = effects.ssr.has_value() && on(PassKind::Reflections);
    // Reflections count only when they are not disabled, so switching that pass off also drops its
    // need for normals.
    plan.normals = effects.normal_prepass || reflections ||
                   std::ranges::any_of(effects.custom_passes, &CustomPass::reads_normals);
    plan.sky_from_atmosphere = atmosphere && effects.atmosphere.has_value();
    plan.aerial_perspective = plan.sky_from_atmosphere && on(PassKind::AerialPerspective);
    // Index, 0 or 1, of the texture in the pair that holds the picture so far.
    std::uint8_t current = 0;
    // A step that rewrites the picture reads one texture and writes the other, because it can't do
    // both on the same one. With fog, temporal anti-aliasing and bloom the steps go 0 to 1, 1 to 0
    // and 0 to 0, so final_texture is 0.
    auto add = [&](PassKind kind, std::uint32_t custom = 0) {
        // Custom passes are exempt: listing PassKind::Custom as disabled does not remove them. A
        // skipped step leaves `current` alone, so the chain closes up around it.
        if (!on(kind) && kind != PassKind::Custom) {
            return;
        }
        // Bloom writes none of the pair: tone mapping lays its glow over the picture.
        // Reflections are added to the picture where it lies.
        const bool in_place = kind == PassKind::Bloom || kind == PassKind::Reflections;
        const auto next = in_place ? current : static_cast<std::uint8_t>(1 - current);
        plan.steps.push_back({kind, custom, current, next});
        current = next;
    };
    if (reflections) {
        add(PassKind::Reflections);
    }
    if (effects.volumetric_fog) {
        add(PassKind::VolumetricFog);
    }
    // The index travels with the step so that it can be matched to its entry in
    // effects.custom_passes.
    for (std::uint32_t i = 0; i < effects.custom_passes.size(); ++i) {
        add(PassKind::Custom, i);
    }
    if (effects.taa) {
        add(PassKind::TemporalAntiAliasing);
    }
    if (effects.bloom && effects.bloom->intensity > 0.0F) {
        add(PassKind::Bloom);
    }
    // Where the last step left the picture; 0 when there are no steps.
    plan.final_texture = current;
    plan.auto_exposure = effects.auto_exposure.has_value();
    // Uses the clamped sample count and the settled need for normals: with one sample, or when any
    // effect asks for normals, this stays false even if the facts allow it.
    plan.shades_pixels_once = facts.shade_pixels_once && plan.samples > 1 && !plan.normals;
    plan.stages = stages_of(plan, facts);
    return plan;
}

}  // namespace engine::render
