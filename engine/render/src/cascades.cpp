#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/cascades.hpp>

namespace engine::render {

namespace {

// The later cascades' maps reach this much beyond their slices: the camera may move a tenth of
// a slice's radius before a map drawn for an earlier frame stops covering it.
constexpr float later_map_reach = 1.1F;
// Maps drawn along a light that has turned by more than about a tenth of a degree since are
// drawn again.
constexpr float same_direction_cosine = 0.999998F;

}  // namespace

std::vector<Cascade> fit_cascades(const Camera& camera, float aspect, const DirectionalLight& light,
                                  std::uint32_t map_size) {
    const std::uint32_t count = std::clamp(light.cascades, 1U, 4U);
    const float near_d = std::max(camera.near_plane, light.minimum_distance);
    const float far_d = std::max(std::min(light.shadow_distance, camera.far_plane), near_d * 2.0F);
    // With a fixed first bound the other cascades split what lies beyond it.
    const bool fixed_first = light.first_cascade_far_bound > near_d &&
                             light.first_cascade_far_bound < far_d && count > 1;
    const float split_near = fixed_first ? light.first_cascade_far_bound : near_d;
    const std::uint32_t split_count = fixed_first ? count - 1 : count;
    const glm::mat4 camera_world = glm::inverse(camera.view);
    const float tan_y = std::tan(camera.fov_y * 0.5F);
    const float tan_x = tan_y * aspect;
    const glm::vec3 dir = glm::normalize(light.direction);
    const glm::vec3 up = std::abs(dir.y) > 0.99F ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    std::vector<Cascade> cascades;
    float slice_near = near_d;
    float previous_near = near_d;
    for (std::uint32_t i = 0; i < count; ++i) {
        float slice_far = split_near;
        if (!fixed_first || i > 0) {
            const std::uint32_t k = fixed_first ? i : i + 1;
            const float t = static_cast<float>(k) / static_cast<float>(split_count);
            const float even = split_near + (far_d - split_near) * t;
            const float logarithmic = split_near * std::pow(far_d / split_near, t);
            slice_far = 0.5F * even + 0.5F * logarithmic;
        }
        // The overlap reaches back into the cascade before.
        const float fitted_near = i == 0
                                      ? slice_near
                                      : slice_near - std::clamp(light.cascade_overlap, 0.0F, 1.0F) *
                                                         (slice_near - previous_near);
        // Bounding sphere of the slice: stable under camera rotation, so shadows do not swim.
        const float mid = 0.5F * (fitted_near + slice_far);
        const float k = tan_x * tan_x + tan_y * tan_y;
        // Centre on the axis that minimises the largest corner distance.
        const glm::vec3 centre_view{0, 0, -std::min(slice_far, mid * (1.0F + k))};
        const glm::vec3 corner_far{tan_x * slice_far, tan_y * slice_far, -slice_far};
        const glm::vec3 corner_near{tan_x * fitted_near, tan_y * fitted_near, -fitted_near};
        const float slice_radius =
            std::max(glm::length(corner_far - centre_view), glm::length(corner_near - centre_view));
        const float radius = std::ceil(i == 0 ? slice_radius : slice_radius * later_map_reach);
        glm::vec3 centre = glm::vec3(camera_world * glm::vec4(centre_view, 1.0F));
        const float texel = 2.0F * radius / static_cast<float>(map_size);
        // Snap the centre to whole texels in light space.
        const glm::mat4 light_rot = glm::lookAt(glm::vec3(0), dir, up);
        glm::vec3 ls = glm::vec3(light_rot * glm::vec4(centre, 1.0F));
        ls.x = std::floor(ls.x / texel) * texel;
        ls.y = std::floor(ls.y / texel) * texel;
        centre = glm::vec3(glm::inverse(light_rot) * glm::vec4(ls, 1.0F));
        // Casters up to 200 m behind the slice still throw shadows into it.
        const float back = radius + 200.0F;
        const glm::mat4 view = glm::lookAt(centre - dir * back, centre, up);
        const glm::mat4 projection =
            glm::ortho(-radius, radius, -radius, radius, 0.0F, back + radius);
        cascades.push_back(
            {projection * view, slice_far, texel, dir, centre, slice_radius, radius});
        previous_near = slice_near;
        slice_near = slice_far;
    }
    return cascades;
}

bool still_covers(const Cascade& held, const Cascade& fitted) {
    return held.map_radius > 0.0F &&
           glm::dot(held.direction, fitted.direction) >= same_direction_cosine &&
           glm::length(held.centre - fitted.centre) + fitted.slice_radius <= held.map_radius;
}

std::uint32_t cascades_to_draw(std::span<const Cascade> fitted, std::span<const Cascade> held,
                               std::uint32_t turn) {
    std::uint32_t draw = fitted.empty() ? 0U : 1U;
    // The later cascades whose casters only moved, one bit each.
    std::uint32_t moved = 0;
    for (std::size_t c = 1; c < fitted.size(); ++c) {
        if (c >= held.size() || !still_covers(held[c], fitted[c]) ||
            held[c].casters != fitted[c].casters) {
            draw |= 1U << c;
        } else if (held[c].poses != fitted[c].poses) {
            moved |= 1U << c;
        }
    }
    if (moved != 0) {
        // The turn picks among the moved ones, lowest first: drop that many lowest bits.
        for (auto skip = turn % static_cast<std::uint32_t>(std::popcount(moved)); skip > 0;
             --skip) {
            moved &= moved - 1;
        }
        draw |= moved & (~moved + 1);
    }
    return draw;
}

}  // namespace engine::render
