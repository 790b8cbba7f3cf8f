/*
 * Measures the nearest and farthest distance from a point to a transformed box, and uses such
 * ranges to find how many leading batches lie wholly behind everything drawn later.
 */
#include <engine/render/draw_reach.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::render {

Reach box_reach(const glm::mat4& model, glm::vec3 centre, glm::vec3 half_extents, glm::vec3 from) {
    const glm::vec3 d = from - glm::vec3(model * glm::vec4(centre, 1.0F));
    const glm::vec3 columns[3] = {glm::vec3(model[0]), glm::vec3(model[1]), glm::vec3(model[2])};
    float lengths[3];
    bool square = true;
    for (int k = 0; k < 3; ++k) {
        lengths[k] = glm::length(columns[k]);
        square = square && lengths[k] > 0.0F;
    }
    // The per-axis measure below needs perpendicular axes of non-zero length, because it projects
    // onto each and divides by its length. The tolerance is relative, so scale does not affect it.
    for (int k = 0; square && k < 3; ++k) {
        const glm::vec3& a = columns[k];
        const glm::vec3& b = columns[(k + 1) % 3];
        square = std::abs(glm::dot(a, b)) <= 1e-4F * lengths[k] * lengths[(k + 1) % 3];
    }
    if (!square) {
        // Sheared or flattened boxes are measured as a sphere instead: the half diagonal times the
        // longest axis.
        const float radius =
            glm::length(half_extents) * std::max({lengths[0], lengths[1], lengths[2]});
        const float at = glm::length(d);
        return {std::max(at - radius, 0.0F), at + radius};
    }
    // Along each of the box's axes: how far the point lies outside it, and how far from its
    // far face.
    float outside = 0.0F;
    float across = 0.0F;
    for (int k = 0; k < 3; ++k) {
        // By symmetry only the distance from the centre counts: at 5 along an axis with extent 2,
        // the near face is 3 away and the far face 7.
        const float along = std::abs(glm::dot(d, columns[k]) / lengths[k]);
        const float extent = std::abs(half_extents[k]) * lengths[k];
        const float beyond = std::max(along - extent, 0.0F);
        outside += beyond * beyond;
        across += (along + extent) * (along + extent);
    }
    return {std::sqrt(outside), std::sqrt(across)};
}

std::uint32_t batches_behind_the_rest(std::span<const Reach> batches, float rest_farthest) {
    // farthest_from[k]: the farthest reach of batch k, of the batches after it and of the rest.
    thread_local std::vector<float> farthest_from;
    // The extra last slot holds the rest alone, for the case where all batches lead.
    farthest_from.assign(batches.size() + 1, rest_farthest);
    for (std::size_t k = batches.size(); k > 0; --k) {
        farthest_from[k - 1] = std::max(farthest_from[k], batches[k - 1].farthest);
    }
    std::uint32_t behind = 0;
    float nearest = INFINITY;
    for (std::size_t k = 1; k <= batches.size(); ++k) {
        nearest = std::min(nearest, batches[k - 1].nearest);
        // No early exit, as a longer run may pass where a shorter one fails: for reaches 500 to
        // 600 and 550 to 700 with the rest at 100, one batch fails (500 < 700) but both together
        // pass.
        if (nearest >= farthest_from[k]) {
            behind = static_cast<std::uint32_t>(k);
        }
    }
    return behind;
}

}  // namespace engine::render
