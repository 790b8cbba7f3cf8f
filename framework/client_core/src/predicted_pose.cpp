/*
 * Builds the pose to show in a frame from an interpolated server sample plus a lead made of recent
 * local input. lead turns the recorded steps into a displacement cut short by obstacles and by the
 * block estimate. shown then smooths that result with state kept between frames: blend,
 * block_shown, correction, pullback and yaw. It therefore has to run once per displayed frame,
 * with dt the time since the last one.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "client_core/prediction.hpp"
#include "client_core/quaternion.hpp"

namespace prediction {
namespace {

constexpr float blend_rise = 10.0f;
constexpr float blend_fall = 15.0f;
constexpr float block_follow = 8.0f;
constexpr float max_frame = 0.1f;
constexpr float jump_shown_as_jump = 2.0f;
constexpr float correction_tau = 0.08f;
constexpr float min_pullback_speed = 6.0f;
constexpr float pullback_margin = 1.25f;
constexpr float facing_keep_per_tick = 0.8f;
constexpr float facing_min_blend = 0.05f;
const glm::vec3 up(0.0f, 1.0f, 0.0f);

// Lands exactly on the target once it is within max_change, so repeated calls don't oscillate
// around it.
float approach(float value, float target, float max_change) {
    if (std::abs(target - value) <= max_change) {
        return target;
    }
    return target > value ? value + max_change : value - max_change;
}

}  // namespace

// Moves from one angle towards another by the shorter way. From 3.0 to -3.0, d comes out as about
// +0.28 instead of -6, so the result may leave the range -pi to pi.
float turn(float from, float to, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    float d = std::fmod(to - from + pi, 2.0f * pi);
    if (d < 0.0f) {
        d += 2.0f * pi;
    }
    d -= pi;
    return from + std::clamp(t, 0.0f, 1.0f) * d;
}

float yaw_of(const glm::quat& rotation) {
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    return std::atan2(forward.x, forward.z);
}

// Returns a zero lead until a clock offset is known. raw is the lead before any hold-back and
// applied is what remains, so their difference tells shown how much was held back.
Lead Predictor::lead(const Sample& base, double real_now, const RayQuery& ray) const {
    if (blend <= 0.0f || !input_offset) {
        return {};
    }
    // The offset moves the sample's server time onto the local clock; input after that moment is
    // not yet in the sample. look_back bounds the window when samples stop arriving.
    const double from =
        std::min(std::max(base.server_time + *input_offset, real_now - look_back), real_now);
    Lead out;
    for (glm::vec2 d : stretches(from, real_now)) {
        d *= blend;
        out.raw += d;
        const float along_block = glm::dot(block_dir, d);
        if (along_block > 0.0f) {
            // Removes only the part pointing into the block, so sliding along it stays possible.
            // With block_shown at 1 that part vanishes.
            d -= block_dir * along_block * block_shown;
        }
        const float len = glm::length(d);
        if (len < 1e-4f) {
            continue;
        }
        const glm::vec3 dir(d.x / len, 0.0f, d.y / len);
        const float reach = len + clearance;
        float allowed = len;
        for (const float height : {knee_ray, chest_ray}) {
            // Each stretch starts where the previous one was stopped, so the rays follow the bent
            // path and not one straight line.
            const glm::vec3 origin(base.position.x + out.applied.x, base.position.y + height,
                                   base.position.z + out.applied.y);
            const std::optional<float> hit = ray(origin, dir, reach);
            // A NaN distance says nothing about where the collider is.
            if (hit && !std::isnan(*hit)) {
                allowed = std::min(allowed, std::max(*hit - clearance, 0.0f));
            }
        }
        out.applied += glm::vec2(dir.x, dir.z) * allowed;
    }
    return out;
}

std::optional<Shown> Predictor::shown(double frame_now, double real_now, float dt,
                                      const RayQuery& ray) {
    const std::optional<Sample> b = base(frame_now - interpolation_delay);
    if (!b) {
        return std::nullopt;
    }
    const float h = std::clamp(dt, 0.0f, max_frame);

    // With these rates a full rise takes 0.1 s and a full fall about 0.07 s.
    if (motion.free && input_offset) {
        blend = approach(blend, 1.0f, blend_rise * h);
    } else {
        blend = approach(blend, 0.0f, blend_fall * h);
    }
    block_shown = approach(block_shown, block, block_follow * h);

    const Lead now_lead = lead(*b, real_now, ray);

    // Hide jumps of the target that come only from the base pose moving (a new snapshot).
    if (last_shown) {
        if (const std::optional<Sample> b0 = base(*last_shown - interpolation_delay)) {
            // Both leads use the same real_now, so delta holds only what the change of base
            // causes, not new input.
            const Lead before = lead(*b0, real_now, ray);
            const glm::vec2 delta(
                b->position.x - b0->position.x + now_lead.applied.x - before.applied.x,
                b->position.z - b0->position.z + now_lead.applied.y - before.applied.y);
            if (glm::length(delta) < jump_shown_as_jump) {
                // Subtracting the jump keeps the shown position where it was; the decay below then
                // lets it go. A frame of 16 ms keeps about 82% of the correction.
                correction -= delta * blend;
            } else {
                correction = glm::vec2(0.0f);
            }
        }
    }
    last_shown = frame_now;
    correction *= std::exp(-h / correction_tau);
    if (glm::dot(correction, correction) < 1e-8f) {
        correction = glm::vec2(0.0f);
    }

    // A new hold-back (obstacle, block) pulls the lead back at a bounded speed; a shrinking one
    // is followed at once.
    const glm::vec2 held = now_lead.raw - now_lead.applied;
    const float held_len = glm::length(held);
    const float cap =
        steps.empty()
            ? min_pullback_speed * pullback_margin
            : std::max(glm::length(steps.back().velocity), min_pullback_speed) * pullback_margin;
    const float eased = pullback + cap * h;
    // Example: held_len 0.5, no steps and h = 0.016 give a cap of 7.5, so pullback grows by 0.12 a
    // frame and reaches 0.5 in the fifth. A NaN velocity would otherwise stay in pullback.
    pullback = std::isnan(eased) ? held_len : std::min(held_len, eased);
    glm::vec2 shown_lead = now_lead.applied;
    if (held_len > 1e-4f) {
        shown_lead += held * (1.0f - pullback / held_len);
    }

    const glm::vec3 position(b->position.x + shown_lead.x + correction.x, b->position.y,
                             b->position.z + shown_lead.y + correction.y);

    const float base_yaw = yaw_of(b->rotation);
    glm::quat rotation = b->rotation;
    if (blend > facing_min_blend) {
        // Scaling the exponent by time makes turning independent of frame rate: one frame of 1/30
        // s keeps 0.64, the same as two of 1/60 s.
        const float keep = std::pow(facing_keep_per_tick, 60.0f * h);
        const float start = yaw.value_or(base_yaw);
        float goal = base_yaw;
        if (!steps.empty() && moving) {
            const glm::vec2 v = steps.back().velocity;
            if (glm::dot(v, v) > 1e-4f) {
                // The velocity's y component is world z, which gives the same angle convention as
                // yaw_of.
                goal = std::atan2(v.x, v.y);
            }
        }
        yaw = turn(start, goal, 1.0f - keep);
        rotation = interpolation::slerp(b->rotation, glm::angleAxis(*yaw, up), blend);
    } else {
        // Forgetting the yaw makes the next prediction start turning from the server's facing.
        yaw.reset();
    }
    return Shown{.rotation = rotation, .lead = shown_lead, .position = position};
}

}  // namespace prediction
