#pragma once
// How near and how far a drawn item's box reaches from the camera, and which of the farthest
// blended draws lie wholly behind everything drawn after them: those may be drawn early, with
// the pixels shaded once, without changing what covers what.

#include <cstdint>
#include <span>

#include <glm/glm.hpp>

namespace engine::render {

struct Reach {
    float nearest = 0.0F;
    float farthest = 0.0F;
};

// The nearest and farthest distance from `from` of the box (`centre`, `half_extents`) placed by
// `model`. A model that shears the box is measured by the sphere around it.
Reach box_reach(const glm::mat4& model, glm::vec3 centre, glm::vec3 half_extents, glm::vec3 from);

// Of `batches`, back to front, how many of the first lie behind every later one and behind
// `rest_farthest`, the farthest reach of everything else drawn after them.
std::uint32_t batches_behind_the_rest(std::span<const Reach> batches, float rest_farthest);

}  // namespace engine::render
