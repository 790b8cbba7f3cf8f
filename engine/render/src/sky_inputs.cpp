#include <engine/render/sky_inputs.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {

SkyInputs sky_inputs(const Frame& frame, glm::vec3 camera_position) {
    SkyInputs out;
    out.camera_height = camera_position.y;
    for (const DirectionalLight& light : frame.directional_lights) {
        if (out.lights.size() == 4 || light.illuminance <= 0.0F) {
            continue;
        }
        out.lights.push_back({-glm::normalize(light.direction), light.color * light.illuminance});
    }
    return out;
}

bool sky_moved(const SkyInputs& drawn, const SkyInputs& now) {
    if (drawn.lights.size() != now.lights.size()) {
        return true;
    }
    const float climb = std::abs(now.camera_height - drawn.camera_height);
    if (climb > std::max(sky_height_change, sky_height_share * std::abs(drawn.camera_height))) {
        return true;
    }
    const float min_cosine = std::cos(sky_light_turn);
    for (std::size_t i = 0; i < now.lights.size(); ++i) {
        const SkyLight& a = drawn.lights[i];
        const SkyLight& b = now.lights[i];
        if (glm::dot(a.towards, b.towards) < min_cosine) {
            return true;
        }
        const glm::vec3 change = glm::abs(b.light - a.light);
        const float brightest = std::max({a.light.r, a.light.g, a.light.b});
        if (std::max({change.r, change.g, change.b}) > sky_light_change * brightest) {
            return true;
        }
    }
    return false;
}

}  // namespace engine::render
