#pragma once
// Splitting a camera's view into the shadow cascades of a directional light.

#include <cstdint>
#include <span>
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
    // The light's direction, and the world sphere around the cascade's slice of the view; the
    // square map reaches `map_radius` from the centre, a little farther than the slice after
    // the first cascade, so that a map drawn a frame before still covers a camera that moved.
    glm::vec3 direction{0.0F};
    glm::vec3 centre{0.0F};
    float slice_radius = 0.0F;
    float map_radius = 0.0F;
    // What the map shows: which casters, and where they stand (left 0 by fit_cascades).
    std::uint64_t casters = 0;
    std::uint64_t poses = 0;
};

// Splits [near, shadow_distance] between the light's cascades (blend of even and logarithmic
// splits) and fits each one's square, texel-snapped orthographic view around its slice.
std::vector<Cascade> fit_cascades(const Camera& camera, float aspect, const DirectionalLight& light,
                                  std::uint32_t map_size);

// Whether the map drawn for `held` still serves `fitted`: along the same light, it covers the
// whole of the fitted slice.
bool still_covers(const Cascade& held, const Cascade& fitted);

// Which cascades of `fitted` to draw this frame (bit c for cascade c), the shadow map holding
// `held` (one entry a cascade, a default Cascade where it holds none): the first every frame;
// each later one whose held map no longer serves it or shows other casters; and of the later
// ones whose casters only moved, the one whose `turn` it is. The others keep their maps: as
// drawn, or a frame or two old while casters far out move a little.
std::uint32_t cascades_to_draw(std::span<const Cascade> fitted, std::span<const Cascade> held,
                               std::uint32_t turn);

}  // namespace engine::render
