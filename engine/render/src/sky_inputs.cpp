#include <engine/render/sky_inputs.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

SkyInputs sky_inputs(const Frame& frame, glm::vec3 camera_position) {
    SkyInputs out;
    out.camera_height = camera_position.y;
    for (const DirectionalLight& light : frame.directional_lights) {
        if (out.lights.size() == 4 || !(light.illuminance > 0.0F)) {
            continue;
        }
        const SkyLight sky{-glm::normalize(light.direction), light.color * light.illuminance};
        // A light without a direction or with a colour that is not a number lights no air.
        if (finite(sky.towards) && finite(sky.light)) {
            out.lights.push_back(sky);
        }
    }
    return out;
}

// Each test asks whether the inputs stayed within bounds, so that a value that is not a number
// counts as moved.
bool sky_moved(const SkyInputs& drawn, const SkyInputs& now) {
    if (drawn.lights.size() != now.lights.size()) {
        return true;
    }
    const float climb = std::abs(now.camera_height - drawn.camera_height);
    if (!(climb <= std::max(sky_height_change, sky_height_share * std::abs(drawn.camera_height)))) {
        return true;
    }
    const float min_cosine = std::cos(sky_light_turn);
    for (std::size_t i = 0; i < now.lights.size(); ++i) {
        const SkyLight& a = drawn.lights[i];
        const SkyLight& b = now.lights[i];
        if (!(glm::dot(a.towards, b.towards) >= min_cosine)) {
            return true;
        }
        const glm::vec3 change = glm::abs(b.light - a.light);
        const float brightest = std::max({a.light.r, a.light.g, a.light.b});
        const float limit = sky_light_change * brightest;
        if (!(change.r <= limit && change.g <= limit && change.b <= limit)) {
            return true;
        }
    }
    return false;
}

}  // namespace engine::render
