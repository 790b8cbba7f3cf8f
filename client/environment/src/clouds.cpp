/*
 * Keeps the cloud layers centred on the camera and lets the wind drift their texture. Each run of
 * update_clouds advances one shared scroll offset, then writes position, offset, opacity and
 * brightness to every layer. The clouds are lit through their emissive colour, which follows the
 * sky luminance from daylight.
 */
#include "kovali/environment/clouds.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "kovali/environment/daylight.hpp"
#include "kovali/environment/rain.hpp"

namespace kovali::weather_visuals {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;

namespace {

// Texture units per second for each m/s of wind.
constexpr float scroll_rate = 0.4F / 10000.0F;

}  // namespace

// A thin veil remains under a clear sky: cloud 0 gives 0.12, 0.5 gives 0.56 and 1 gives 1.0.
float cloud_opacity(float cloud) {
    return std::clamp(cloud * 0.88F + 0.12F, 0.0F, 1.0F);
}

// Full rain darkens the clouds to 60 percent of the sky luminance.
float cloud_light(const EnvironmentState& state) {
    return daylight::sky_luminance(state) * (1.0F - 0.4F * state.rain);
}

void update_clouds(ecs::Res<EnvironmentState> state, ecs::Res<engine::time::RealTime> clock,
                   ecs::ResMut<WeatherMotion> motion,
                   ecs::ResMut<engine::asset::Assets<mesh::StandardMaterial>> materials,
                   CloudCameras cameras, CloudLayers layers) {
    const engine::transform::Transform* camera = nullptr;
    for (const auto& transform : cameras) {
        camera = &transform;
        break;
    }
    // Without a camera the scroll stands still as well.
    if (camera == nullptr) {
        return;
    }
    const float dt = clock->delta_secs();
    // At 10 m/s the texture moves 0.0004 units per second, so one full pass takes 2500 seconds.
    // Wrapping at 1 keeps the float precise.
    motion->cloud_scroll.x = wrap(motion->cloud_scroll.x + state->wind.x * dt * scroll_rate, 1.0F);
    motion->cloud_scroll.y = wrap(motion->cloud_scroll.y + state->wind.z * dt * scroll_rate, 1.0F);
    const bool shown = state->weather || state->atmospheric_lighting;
    const float opacity = cloud_opacity(state->cloud);
    for (auto [layer, transform, material, visibility] : layers) {
        *visibility = shown ? render::Visibility::Visible : render::Visibility::Hidden;
        // Following the camera means a viewer can never walk out from under the layers.
        transform->translation =
            camera->translation + glm::vec3(layer.offset_x, layer.height, layer.offset_z);
        transform->rotation = glm::angleAxis(layer.yaw, glm::vec3(0.0F, 1.0F, 0.0F));
        if (mesh::StandardMaterial* look = materials->get_mut(material.material.id())) {
            look->uv_transform = glm::mat3(1.0F);
            look->uv_transform[2] = glm::vec3(motion->cloud_scroll, 1.0F);
            // Black base colour leaves only the alpha in use here; the visible tone comes from the
            // emissive value below.
            look->base_color = mesh::srgb(0.0F, 0.0F, 0.0F, opacity);
            const float p = cloud_light(*state);
            look->emissive = glm::vec3(0.91F * p, 0.95F * p, p);
        }
    }
}

}  // namespace kovali::weather_visuals
