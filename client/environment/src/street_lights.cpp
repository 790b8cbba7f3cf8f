/*
 * Sets the brightness and shadows of each street lamp from the hour, the render quality and the
 * distance to the camera. update_street_lights ranks the lamps by distance, then goes over them
 * again, giving shadows to the nearest few when it is dark enough.
 */
#include "kovali/environment/street_lights.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "kovali/city/city.hpp"

namespace kovali::weather_visuals {

namespace ecs = engine::ecs;

namespace {

// Dark enough for lamp shadows above this night factor.
constexpr float shadow_darkness = 0.2F;

struct Candidate {
    ecs::Entity entity;
    float distance_sq = 0.0F;
};

}  // namespace

float lamp_intensity_factor(float night) {
    // Never quite off: the factor is 0.04 at night 0 and 4.44 at night 1.
    return night * 4.4F + 0.04F;
}

std::uint8_t shadowed_lamps(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return 0;
        case RenderQuality::medium:
            return 1;
        case RenderQuality::high:
            return 2;
    }
    return 0;
}

void update_street_lights(ecs::Res<EnvironmentState> state, ecs::Res<Settings> settings,
                          LampCameras cameras, StreetLamps lamps) {
    glm::vec3 camera(0.0F);
    // Only the first camera counts; with none, distances are measured from the origin.
    for (const auto& transform : cameras) {
        camera = transform.translation;
        break;
    }
    std::vector<Candidate> order;
    for (auto [entity, lamp, transform, light] : lamps) {
        const glm::vec3 d = transform.translation - camera;
        order.push_back({entity, glm::dot(d, d)});
    }
    // Lamps at equal distance keep their query order, and strong_order gives a total order even
    // for NaN, which a plain less-than would not.
    std::ranges::stable_sort(order, [](const Candidate& a, const Candidate& b) {
        return std::strong_order(a.distance_sq, b.distance_sq) < 0;
    });
    const std::size_t budget = shadowed_lamps(settings->config.render_quality);
    const float night = city_glow::lamp_night(state->hour);
    const bool dark = night > shadow_darkness;
    // With fewer lamps than the budget, this keeps the index below inside the list.
    const std::size_t shadowed = std::min(budget, order.size());
    for (auto [entity, lamp, transform, light] : lamps) {
        bool casts = false;
        if (dark) {
            for (std::size_t i = 0; i < shadowed; ++i) {
                // Being among the nearest is not enough: a lamp must also lie within the shadow
                // range.
                if (order[i].entity == entity && order[i].distance_sq < lamp_shadow_range_sq) {
                    casts = true;
                }
            }
        }
        light->radius = lamp_radius;
        light->soft_shadows = true;
        light->intensity = lamp.base_intensity * lamp_intensity_factor(night);
        light->shadows = casts;
        light->contact_shadows = casts;
    }
}

}  // namespace kovali::weather_visuals
