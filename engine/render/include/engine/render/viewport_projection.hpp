#pragma once
// Where a world point appears on a camera's image: for UI nodes placed over 3D points (speech
// bubbles, floating numbers, markers).

#include <optional>

#include <glm/glm.hpp>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/frame.hpp>
#include <engine/window/window.hpp>

namespace engine::render {

// The camera's projection for a viewport of this width over height; the renderer draws with it.
glm::mat4 projection_matrix(const Camera& camera, float aspect);

// The point in viewport pixels (origin at the top left, y down) for a viewport of `size`
// pixels; none when the point lies behind the camera, before its near or beyond its far plane.
// A point outside the view gives coordinates outside [0, size).
std::optional<glm::vec2> world_to_viewport(const Camera& camera, glm::vec2 size, glm::vec3 point);

// The same for a camera entity (Camera and GlobalTransform), on its target: its camera texture
// or else the primary window (physical pixels). None also when the entity is no camera or
// there is no such target.
std::optional<glm::vec2> world_to_viewport(ecs::World& world, ecs::Entity camera, glm::vec3 point);

// The point in the window's logical pixels (origin at the top left, y down), for a camera placed
// by `camera_world` that draws to the whole window; none as above.
std::optional<glm::vec2> world_to_window(const Camera& camera, const glm::mat4& camera_world,
                                         const window::Window& window, glm::vec3 point);

}  // namespace engine::render
