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
    return "custom";
}

FramePlan plan_frame(const ViewEffects& effects, bool atmosphere,
                     const std::vector<PassKind>& disabled) {
    FramePlan plan;
    auto on = [&](PassKind kind) { return std::ranges::find(disabled, kind) == disabled.end(); };
    plan.samples = effects.msaa ? std::clamp(effects.msaa->samples, 1U, 8U) : 1U;
    plan.ambient_occlusion = effects.ssao.has_value();
    plan.contact_shadows = effects.contact_shadows.has_value();
    // The lit pass lays the opaque depth before it shades, whether or not a depth prepass is
    // asked for: occlusion and contact shadows are drawn from it.
    const bool reflections = effects.ssr.has_value() && on(PassKind::Reflections);
    plan.normals = effects.normal_prepass || reflections ||
                   std::ranges::any_of(effects.custom_passes, &CustomPass::reads_normals);
    plan.sky_from_atmosphere = atmosphere && effects.atmosphere.has_value();
    plan.aerial_perspective = plan.sky_from_atmosphere && on(PassKind::AerialPerspective);
    std::uint8_t current = 0;
    auto add = [&](PassKind kind, std::uint32_t custom = 0) {
        if (!on(kind) && kind != PassKind::Custom) {
            return;
        }
        // Bloom writes none of the pair: tone mapping lays its glow over the picture.
        const auto next =
            kind == PassKind::Bloom ? current : static_cast<std::uint8_t>(1 - current);
        plan.steps.push_back({kind, custom, current, next});
        current = next;
    };
    if (reflections) {
        add(PassKind::Reflections);
    }
    if (effects.volumetric_fog) {
        add(PassKind::VolumetricFog);
    }
    for (std::uint32_t i = 0; i < effects.custom_passes.size(); ++i) {
        add(PassKind::Custom, i);
    }
    if (effects.taa) {
        add(PassKind::TemporalAntiAliasing);
    }
    if (effects.bloom && effects.bloom->intensity > 0.0F) {
        add(PassKind::Bloom);
    }
    plan.final_texture = current;
    plan.auto_exposure = effects.auto_exposure.has_value();
    return plan;
}

}  // namespace engine::render
