/*
 * Answers ray queries against the stage's solid boxes and makes the keys by which effects are
 * recognised again. A query tests each box in turn and keeps the nearest entry, so its cost grows
 * with the number of solids. Effect keys are quantised before hashing, so equal keys come from
 * nearby positions at the same time.
 */
#include "kovali/world/show_stage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kovali {

namespace {

constexpr float parallel = 1e-6F;

// The surface counts as inside.
bool holds(const SolidBox& box, glm::vec3 point) {
    for (int axis = 0; axis < 3; ++axis) {
        // Written as a negated comparison so that a not-a-number coordinate counts as outside.
        if (!(std::abs(point[axis] - box.center[axis]) <= box.half_size[axis]))
            return false;
    }
    return true;
}

// A bound that is not a number leaves the current one as it is.
float tighter_low(float current, float bound) {
    return std::isnan(bound) ? current : std::max(current, bound);
}
float tighter_high(float current, float bound) {
    return std::isnan(bound) ? current : std::min(current, bound);
}

// The entry distance of the ray into the box by the slab test over [0, max_distance].
std::optional<float> entry(const SolidBox& box, glm::vec3 origin, glm::vec3 direction,
                           float max_distance) {
    float near = 0.0F;
    float far = max_distance;
    for (int axis = 0; axis < 3; ++axis) {
        const float a = origin[axis] - box.center[axis];
        const float h = box.half_size[axis];
        // Along this axis the ray hardly moves, so it either stays in the slab or misses the box;
        // dividing would give huge or undefined bounds.
        if (std::abs(direction[axis]) < parallel) {
            if (std::abs(a) > h)
                return std::nullopt;
            continue;
        }
        // With the centre at 5, half size 1, origin 0 and direction 2, a is -5 and the bounds are
        // 2 and 3, in multiples of the direction's length.
        const float t1 = (-h - a) / direction[axis];
        const float t2 = (h - a) / direction[axis];
        near = tighter_low(near, std::min(t1, t2));
        far = tighter_high(far, std::max(t1, t2));
        if (near > far)
            return std::nullopt;
    }
    if (!std::isfinite(near))
        return std::nullopt;
    return near;
}

}  // namespace

std::size_t FxKeyHash::operator()(const FxKey& key) const noexcept {
    std::uint64_t h = key.t * 0x9E3779B97F4A7C15ULL;
    // The casts through 32 unsigned bits keep a negative z from sign-extending over x's half.
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.x)) << 32) |
         static_cast<std::uint32_t>(key.z);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

std::optional<float> ShowStage::ray(glm::vec3 origin, glm::vec3 direction,
                                    float max_distance) const {
    std::optional<float> best;
    for (const SolidBox& box : solids) {
        const std::optional<float> hit = entry(box, origin, direction, max_distance);
        // From inside a box the entry distance is 0, which would otherwise beat every real hit.
        if (!hit || holds(box, origin))
            continue;
        if (!best || *hit < *best)
            best = hit;
    }
    return best;
}

namespace show_visuals {

std::int32_t saturate_i32(float value) {
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in a float; every float below it truncates into range.
    if (value >= 2147483648.0F)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0F)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

FxKey fx_key(const kovali_gameplay::Fx& fx) {
    // An x of 1.3 m gives 10.4 and so 10; truncation puts -0.1 and 0.1 both in 0.
    return {fx.t, saturate_i32(fx.pos.x * 8.0F), saturate_i32(fx.pos.z * 8.0F)};
}

}  // namespace show_visuals

}  // namespace kovali
