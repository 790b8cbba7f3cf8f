#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/cascades.hpp>

namespace engine::render {

std::vector<Cascade> fit_cascades(const Camera& camera, float aspect, const DirectionalLight& light,
                                  std::uint32_t map_size) {
    const std::uint32_t count = std::clamp(light.cascades, 1U, 4U);
    const float near_d = camera.near_plane;
    const float far_d = std::max(std::min(light.shadow_distance, camera.far_plane), near_d * 2.0F);
    const glm::mat4 camera_world = glm::inverse(camera.view);
    const float tan_y = std::tan(camera.fov_y * 0.5F);
    const float tan_x = tan_y * aspect;
    const glm::vec3 dir = glm::normalize(light.direction);
    const glm::vec3 up = std::abs(dir.y) > 0.99F ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    std::vector<Cascade> cascades;
    float slice_near = near_d;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(count);
        const float even = near_d + (far_d - near_d) * t;
        const float logarithmic = near_d * std::pow(far_d / near_d, t);
        const float slice_far = 0.5F * even + 0.5F * logarithmic;
        // Bounding sphere of the slice: stable under camera rotation, so shadows do not swim.
        const float mid = 0.5F * (slice_near + slice_far);
        const float k = tan_x * tan_x + tan_y * tan_y;
        // Centre on the axis that minimises the largest corner distance.
        const glm::vec3 centre_view{0, 0, -std::min(slice_far, mid * (1.0F + k))};
        const glm::vec3 corner_far{tan_x * slice_far, tan_y * slice_far, -slice_far};
        const glm::vec3 corner_near{tan_x * slice_near, tan_y * slice_near, -slice_near};
        const float radius = std::ceil(std::max(glm::length(corner_far - centre_view),
                                                glm::length(corner_near - centre_view)));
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
        cascades.push_back({projection * view, slice_far, texel});
        slice_near = slice_far;
    }
    return cascades;
}

}  // namespace engine::render
