#pragma once
// Splitting a camera's view into the shadow cascades of a directional light.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/frame.hpp>

namespace engine::render {

struct Cascade {
    // World to the light's clip space.
    glm::mat4 view_projection{1.0F};
    // View distance where the cascade ends.
    float far_distance = 0.0F;
    // World size of one shadow-map texel.
    float texel_size = 0.0F;
};

// Splits [near, shadow_distance] between the light's cascades (blend of even and logarithmic
// splits) and fits each one's square, texel-snapped orthographic view around its slice.
std::vector<Cascade> fit_cascades(const Camera& camera, float aspect, const DirectionalLight& light,
                                  std::uint32_t map_size);

}  // namespace engine::render
