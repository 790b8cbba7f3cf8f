/*
 * Derives sun position, exposure and sky brightness from the hour, the cloud cover and the
 * lighting mode. The functions keep no state, and sky_luminance builds on exposure_target, so a
 * change to the exposure curve also shifts the brightness of clouds and rain.
 */
#include "kovali/environment/daylight.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kovali::daylight {
namespace {

float wrap24(float h) {
    const float r = std::fmod(h, 24.0F);
    return r < 0.0F ? r + 24.0F : r;
}

float clamp01(float x) {
    return std::clamp(x, 0.0F, 1.0F);
}

// Cloud left over in the state is ignored while weather is switched off.
float cloud_of(const EnvironmentState& state) {
    return state.weather ? clamp01(state.cloud) : 0.0F;
}

}  // namespace

float smooth(float x) {
    const float y = clamp01(x);
    return 3.0F * y * y - 2.0F * y * y * y;
}

// Hour 6 gives (1, 0, 0) on the horizon, noon gives (0, 0.8, 0.6) and hour 18 gives (-1, 0, 0).
// The y component therefore peaks at 0.8.
glm::vec3 sun_direction(float hour) {
    const float t = (wrap24(hour) - 6.0F) / 24.0F * 2.0F * std::numbers::pi_v<float>;
    return glm::normalize(glm::vec3(std::cos(t), 0.8F * std::sin(t), 0.6F * std::sin(t)));
}

glm::vec3 moon_direction(float hour) {
    return sun_direction(hour + 12.0F);
}

float exposure_target(const EnvironmentState& state) {
    const float e = sun_direction(state.hour).y;
    const float c = cloud_of(state);
    const float l = std::max(e, 0.0F);
    // The cut-off keeps 0.03 + e above zero. At that point the exponent is already about -42, so
    // the step to 0 cannot be seen.
    const float direct = e <= -0.025F ? 0.0F : 130000.0F * std::exp(-0.21F / (0.03F + e));
    const float sun = (0.65F * l + 0.35F) * (1.0F - 0.72F * c) * direct;
    const float sky = 24400.0F * l * l / (l + 0.12F) * (1.0F - 0.35F * c);
    const float twilight = 700.0F * std::exp(std::min(e, 0.0F) / 0.035F) * (1.0F - 0.35F * c);
    // The constant is a night floor that keeps the logarithm finite.
    const float lux = sun + sky + twilight + 27.3F;
    return std::log2(std::max(lux, 0.001F) * 0.5F / std::numbers::pi_v<float> / 0.624F);
}

float sky_luminance(const EnvironmentState& state) {
    const float e = sun_direction(state.hour).y;
    const float v = exposure_target(state);
    // Runs from 0 at e = -0.13 to 1 at e = 0.45.
    const float g = smooth((e + 0.13F) / 0.58F);
    float scale = 0.0F;
    float k = 0.0F;
    if (state.atmospheric_lighting) {
        scale = 2000.0F * g + 0.06F;
        const float so = smooth((e + 0.15F) / 0.15F);
        const float sr = smooth(e / 0.65F);
        const float sd = smooth(e / 0.06F);
        const float r = state.weather ? 1.2F * clamp01(state.cloud) : 0.0F;
        k = so * ((1.3F * sr + 3.0F) * sd + 6.7F - r) + 2.8F;
    } else {
        scale = 650.0F * g + 20.0F;
        k = 9.7F - 4.5F * std::pow(1.0F - g, 1.5F);
    }
    return std::exp2(v - k) * scale;
}

}  // namespace kovali::daylight
