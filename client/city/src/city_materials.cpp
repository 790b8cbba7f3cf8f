// City glass and camera transmission: glass loaded from the city folder is drawn opaque with a
// clamped index of refraction and thickness, relying on transmission; on high render quality the
// other city materials take the deferred path. The main cameras see through glass with the
// steps and quality of the render quality.
#include <algorithm>
#include <cmath>

#include "kovali/city/city_visuals.hpp"

namespace kovali::city_visuals {

namespace mesh = engine::mesh;
namespace render = engine::render;

namespace {

bool city_path(std::string_view path) {
    return path.size() > 4 && path.starts_with("city/");
}

void tune_glass(mesh::StandardMaterial& m) {
    m.ior = std::clamp(m.ior, 1.3F, 1.8F);
    m.reflectance = 0.5F;
    m.perceptual_roughness = 0.0F;
    m.metallic = 0.0F;
    m.thickness = std::clamp(m.thickness, 0.01F, 0.08F);
    m.cull_mode = mesh::CullMode::None;
    m.alpha_mode = mesh::AlphaMode::Opaque;
    m.base_color.a = 1.0F;
    m.opaque_render_method = mesh::OpaqueRendererMethod::Forward;
}

render::TransmissionQuality transmission_quality(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return render::TransmissionQuality::Low;
        case RenderQuality::medium:
            return render::TransmissionQuality::Medium;
        case RenderQuality::high:
            return render::TransmissionQuality::High;
    }
    return render::TransmissionQuality::Medium;
}

}  // namespace

void configure_city_materials(
    std::optional<ecs::Res<engine::asset::AssetServer>> server, ecs::Res<Settings> settings,
    ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
    ecs::MessageReader<engine::asset::AssetEvent<mesh::StandardMaterial>> events) {
    using engine::asset::AssetEventKind;
    if (!server) {
        return;
    }
    const bool high = settings->config.render_quality == RenderQuality::high;
    for (const auto& event : events.read()) {
        if (event.kind != AssetEventKind::Added &&
            event.kind != AssetEventKind::LoadedWithDependencies) {
            continue;
        }
        const auto path = (*server)->get_path(event.id.untyped());
        if (!path || !city_path(path->path())) {
            continue;
        }
        const mesh::StandardMaterial* current = materials->get(event.id);
        if (current == nullptr) {
            continue;
        }
        const bool glass = !(current->specular_transmission <= 0.0F);
        // Written through get_mut so the renderer prepares the material again.
        mesh::StandardMaterial& m = *materials->get_mut(event.id);
        if (glass) {
            tune_glass(m);
        } else if (high) {
            m.opaque_render_method = mesh::OpaqueRendererMethod::Deferred;
        }
    }
}

void configure_transmission(ecs::Commands commands, ecs::Res<Settings> settings,
                            ecs::Res<EnvironmentState> environment, TransmissionCameras cameras) {
    const RenderQuality quality = settings->config.render_quality;
    const render::ScreenSpaceTransmission wanted{
        .steps = quality == RenderQuality::high && environment->atmospheric_lighting ? 2U : 1U,
        .quality = transmission_quality(quality)};
    for (auto [entity, transmission] : cameras) {
        if (transmission) {
            transmission.set_if_neq(wanted);
        } else {
            commands.entity(entity).insert(wanted);
        }
    }
}

}  // namespace kovali::city_visuals
