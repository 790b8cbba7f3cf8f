// The per-frame light, exposure and fog of the sky module (see sky.hpp).
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include <engine/mesh/standard_material.hpp>

#include "kovali/environment/daylight.hpp"
#include "kovali/environment/sky.hpp"

namespace kovali::sky {

namespace ecs = engine::ecs;
namespace render = engine::render;
using daylight::smooth;
using engine::transform::Transform;

namespace {

float clamp01(float x) {
    return std::clamp(x, 0.0F, 1.0F);
}

// Takes sRGB components, returns linear ones and drops the alpha.
glm::vec3 linear(float r, float g, float b) {
    return glm::vec3(engine::mesh::srgb(r, g, b));
}

// Cloud cover that dims the light: only while the weather is shown.
float cloud_of(const EnvironmentState& state) {
    return state.weather ? clamp01(state.cloud) : 0.0F;
}

// Turns the sun's height into a day factor. The argument to smooth passes 0 at a height of -0.13,
// just below the horizon, and reaches 1 at 0.45.
float day_of(float sun_height) {
    return smooth((sun_height + 0.13F) / 0.58F);
}

// The light shines from `from` (along its transform's -Z).
glm::quat shining_from(glm::vec3 from) {
    // `from` points towards the light, so it is negated to get the direction of travel. The
    // look-at function expects a unit vector.
    return glm::quatLookAtRH(-from, glm::vec3(0.0F, 1.0F, 0.0F));
}

// Must keep the same angles as the function of this name in the sky setup, so that a fixed noon
// shows the sun where it was spawned.
glm::quat startup_rotation() {
    return glm::angleAxis(-0.9F, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.5F, glm::vec3(0, 1, 0));
}

float sun_illuminance(const EnvironmentState& state, float e, float c) {
    if (state.atmospheric_lighting) {
        // The ramp's argument runs from 0 at a height of -0.08 to 1 at 0.015. Full cloud leaves 28
        // percent, at most 36,400.
        return 130000.0F * smooth((e + 0.08F) / 0.095F) * (1.0F - 0.72F * c);
    }
    // Returning here keeps the divisor below at 0.005 or more, so it cannot reach zero.
    if (e <= -0.025F) {
        return 0.0F;
    }
    // Light fades steeply near the horizon: with a clear sky, height 1 gives about 106,000 and
    // height 0 about 119.
    return 130000.0F * std::exp(-0.21F / (0.03F + e)) * (1.0F - 0.72F * c);
}

// Ties ambient brightness to the target exposure as a share of 2^EV, so the fill keeps pace with
// the camera. The share drops from 0.22 towards 0.09 as the sun climbs, and night blends it back
// to 0.22.
render::AmbientLight ambient_light(const EnvironmentState& state, float e, float c) {
    const float night = 1.0F - smooth((e + 0.12F) / 0.2F);
    float share_day = 0.22F - 0.13F * smooth((e - 0.1F) / 0.4F);
    // Cloud lifts the share to at least 0.14 and never lowers it: under full cloud 0.09 becomes
    // 0.14, while 0.22 stays.
    share_day += c * (std::max(share_day, 0.14F) - share_day);
    const float share = (share_day + (0.22F - share_day) * night) * 1.2F;
    float brightness = std::exp2(daylight::exposure_target(state)) * share / 0.226F;
    glm::vec3 color =
        night * linear(0.72F, 0.72F, 0.93F) + (1.0F - night) * glm::vec3(1.0F, 0.95F, 0.88F);
    if (!state.atmospheric_lighting) {
        const float l = std::max(e, 0.0F);
        // Adds sky fill when no atmosphere is simulated. With the sun at height 1 and no cloud it
        // comes to about 12,270, and at or below the horizon to zero.
        const float fill = (1.0F - 0.35F * c) * 24400.0F * l * l / (l + 0.12F) * 0.8F / 1.42F;
        const float total = brightness + fill;
        // Mixes the two colours by their brightness. This needs the old brightness, so the total
        // is stored afterwards.
        color = color * brightness / total + glm::vec3(0.72F, 0.84F, 1.0F) * fill / total;
        brightness = total;
    }
    // Dividing by luminance leaves the colour with only its hue, so brightness alone sets the
    // strength. The floor prevents a division by zero.
    const float luminance =
        std::max(0.2126F * color.r + 0.7152F * color.g + 0.0722F * color.b, 0.001F);
    return {color / luminance, brightness};
}

}  // namespace

void update_lighting(
    ecs::Res<EnvironmentState> state, ecs::ResMut<render::AmbientLight> ambient,
    ecs::ResMut<render::ClearColor> clear,
    ecs::Query<const CelestialLight&, render::DirectionalLight&, Transform&> lights) {
    const glm::vec3 sun = daylight::sun_direction(state->hour);
    const glm::vec3 moon = daylight::moon_direction(state->hour);
    const float e = sun.y;
    const float m = moon.y;
    const float c = cloud_of(*state);
    const float day = day_of(e);
    const float warm = (1.0F - 0.7F * c) * (1.0F - smooth(e / 0.4F));
    // Exactly 12.0 with the day cycle off counts as fixed noon; 12.01 does not.
    const bool fixed_noon =
        !state->atmospheric_lighting && !state->day_night && state->hour == 12.0F;

    for (auto [celestial, light, transform] : lights) {
        const CelestialRole role = celestial.role;
        // The key light follows the sun while the day factor is above 0.2, then switches to the
        // moon.
        const glm::vec3 from = role == CelestialRole::Sun    ? sun
                               : role == CelestialRole::Moon ? moon
                               : day > 0.2F                  ? sun
                                                             : moon;
        *transform = Transform::from_rotation(shining_from(from));
        switch (role) {
            case CelestialRole::Sun:
                light->illuminance = sun_illuminance(*state, e, c);
                light->color = state->atmospheric_lighting
                                   ? glm::vec3(1.0F, 1.0F - 0.12F * warm, 1.0F - 0.25F * warm)
                                   : glm::vec3(1.0F, 1.0F - 0.3F * warm, 1.0F - 0.55F * warm);
                light->shadows = e > 0.015F;
                break;
            case CelestialRole::Moon:
                // The height is clamped before the square root, which would give NaN for a moon
                // below the horizon.
                light->illuminance = 3.0F * std::sqrt(std::max(m, 0.0F)) *
                                     (1.0F - smooth((e + 0.12F) / 0.2F)) * (1.0F - 0.8F * c);
                break;
            case CelestialRole::Key:
                light->color = glm::vec3(0.4F + 0.6F * day, 0.5F + 0.5F * day, 0.65F + 0.35F * day);
                break;
        }
        // Has to follow the assignment of the whole transform above, which would overwrite this
        // rotation.
        if (role != CelestialRole::Moon && fixed_noon) {
            transform->rotation = startup_rotation();
        }
    }

    *ambient = ambient_light(*state, e, c);
    clear->srgb =
        state->atmospheric_lighting
            ? glm::vec4(0.0F, 0.0F, 0.0F, 1.0F)
            : glm::vec4(0.018F + 0.412F * day, 0.025F + 0.595F * day, 0.055F + 0.725F * day, 1.0F);
}

// Eases exposure and sets fog and haze for each main camera. It reads the clear colour that
// update_lighting wrote earlier in the chain.
void update_views(ecs::Res<EnvironmentState> state, ecs::Res<engine::time::Time> time,
                  ecs::Res<render::ClearColor> clear, ViewCameras cameras, HazeBoxes hazes) {
    const float e = daylight::sun_direction(state->hour).y;
    const float day = day_of(e);
    const float w = state->weather ? clamp01(state->rain) : 0.0F;
    const float target = daylight::exposure_target(*state);
    // A long frame counts as at most 0.1 s.
    const float k = 1.0F - std::exp(-1.8F * std::min(time->delta_secs(), 0.1F));

    const glm::vec3 day_fog =
        linear(0.03F + 0.59F * day, 0.04F + 0.65F * day, 0.075F + 0.67F * day);
    const glm::vec4 sun_tint(linear(1.0F, 0.84F, 0.65F), 0.12F * day);
    const glm::vec3 clear_linear = linear(clear->srgb.r, clear->srgb.g, clear->srgb.b);

    for (auto [placed, camera, exposure] : cameras) {
        if (exposure) {
            // Closes a fraction of the gap that depends on elapsed time, so the speed hardly
            // varies with frame rate: about 3 percent in a 1/60 s frame and 16 percent at the 0.1
            // s cap.
            exposure->ev100 += (target - exposure->ev100) * k;
        }
        render::DistanceFog& fog = camera->fog;
        fog.color = day_fog;
        fog.directional_light_color = sun_tint;
        fog.directional_light_exponent = 12.0F;
        if (state->atmospheric_lighting) {
            fog.falloff = render::FogFalloff::Exponential;
            fog.density = 0.000015F + 0.0014F * w;
        } else {
            fog.falloff = render::FogFalloff::Linear;
            // Full rain pulls the fog in from 1400–2400 to 112–432.
            fog.start = 1400.0F * (1.0F - 0.92F * w);
            fog.end = 2400.0F * (1.0F - 0.82F * w);
            // In dry weather the fog takes on the clear colour as day fades, so distant objects
            // merge into the background.
            if (w == 0.0F) {
                fog.color = clear_linear * (1.0F - day) + glm::vec3(0.462F, 0.587F, 0.656F) * day;
                fog.directional_light_color = glm::vec4(0.0F);
            }
        }
        // With several main cameras the haze ends at the last one.
        for (auto [haze, volume] : hazes) {
            haze->translation = glm::vec3(placed.translation.x, 35.0F, placed.translation.z);
            haze->scale = glm::vec3(280.0F, 100.0F, 280.0F);
            // The volume is null when configure_views has not added one, but the box still follows
            // the camera.
            if (volume) {
                volume->density_factor = 0.0008F + 0.003F * w;
                volume->fog_color = linear(0.78F, 0.83F, 0.9F);
            }
        }
    }
}

}  // namespace kovali::sky
