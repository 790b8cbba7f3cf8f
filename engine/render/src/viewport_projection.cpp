/*
 * Projects world points to 2D positions in a camera's view. Both the entity overload and
 * world_to_window copy the camera, replace its view by the inverse of the camera's world matrix
 * and hand over to the first overload, which does the arithmetic. They differ in the size they
 * pass: texture or physical window pixels against the window's width() and height().
 */
#include <engine/render/viewport_projection.hpp>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/ecs/query.hpp>
#include <engine/render/world_extraction.hpp>
#include <engine/transform/transform.hpp>
#include <engine/window/window.hpp>

namespace engine::render {

glm::mat4 projection_matrix(const Camera& camera, float aspect) {
    return glm::perspective(camera.fov_y, aspect, camera.near_plane, camera.far_plane);
}

std::optional<glm::vec2> world_to_viewport(const Camera& camera, glm::vec2 size, glm::vec3 point) {
    // Must come before the aspect ratio, which divides by size.y.
    if (size.x <= 0.0F || size.y <= 0.0F) {
        return std::nullopt;
    }
    const glm::vec4 clip =
        projection_matrix(camera, size.x / size.y) * camera.view * glm::vec4(point, 1.0F);
    // Only depth is tested, so a point off to the side still gets a position, outside 0..size.
    if (clip.w <= 0.0F || clip.z < -clip.w || clip.z > clip.w) {
        return std::nullopt;
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // NDC y grows upwards and the result's downwards: at 800 by 600, ndc (0.5, 0.5) becomes (600,
    // 150).
    return glm::vec2((ndc.x * 0.5F + 0.5F) * size.x, (0.5F - ndc.y * 0.5F) * size.y);
}

std::optional<glm::vec2> world_to_viewport(ecs::World& world, ecs::Entity entity, glm::vec3 point) {
    const auto* camera = world.get<Camera>(entity);
    const auto* placed = world.get<transform::GlobalTransform>(entity);
    if (camera == nullptr || placed == nullptr) {
        return std::nullopt;
    }
    // Stays zero without a texture or primary window, which ends in nullopt.
    glm::vec2 size{0.0F};
    if (const auto* texture = world.get<CameraTargetTexture>(entity)) {
        size = {static_cast<float>(texture->width), static_cast<float>(texture->height)};
    } else {
        using Primary = ecs::Query<const window::Window&, ecs::With<window::PrimaryWindow>>;
        for (const window::Window& window : Primary(world)) {
            size = {static_cast<float>(window.resolution.physical_width),
                    static_cast<float>(window.resolution.physical_height)};
        }
    }
    Camera placed_camera = *camera;
    placed_camera.view = glm::inverse(placed->matrix());
    return world_to_viewport(placed_camera, size, point);
}

std::optional<glm::vec2> world_to_window(const Camera& camera, const glm::mat4& camera_world,
                                         const window::Window& window, glm::vec3 point) {
    Camera placed = camera;
    placed.view = glm::inverse(camera_world);
    return world_to_viewport(placed, {window.resolution.width(), window.resolution.height()},
                             point);
}

}  // namespace engine::render
