/*
 * Plays back received poses slightly late, so that uneven arrival doesn't show. observe filters
 * poses, measures how late they come and fills the buffer; sample moves a playback clock along and
 * reads the buffer at that time. The clock's rate is steered to keep it delay() behind the newest
 * pose.
 */
#include "client_core/transform_playback.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace transform_playback {
namespace {

bool usable(const interpolation::Pose& pose) {
    const glm::quat& r = pose.rotation;
    const glm::vec3& p = pose.position;
    if (!std::isfinite(pose.at) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
        !std::isfinite(p.z)) {
        return false;
    }
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w)) {
        return false;
    }
    // The squared length is tested: a near-zero quaternion has no direction, but an unnormalised
    // one passes.
    return glm::dot(r, r) >= 0.1f;
}

}  // namespace

double TransformPlayback::delay() const {
    return std::clamp(jitter + base_delay, base_delay, max_delay);
}

void TransformPlayback::observe(const interpolation::Pose& pose, double now) {
    if (!std::isfinite(now) || !usable(pose)) {
        return;
    }
    bool restart = false;
    if (!poses.empty()) {
        const interpolation::Pose& newest = poses.newest();
        const double dt = pose.at - newest.at;
        // A repeated pose returns before last_observed_at changes, so it doesn't distort the next
        // lateness.
        if (std::abs(dt) < 1e-6) {
            return;
        }
        const double jump = glm::distance(newest.position, pose.position);
        // Old timing is useless after a step back in either clock, a long silence, or a move
        // faster than max_speed allows.
        restart = dt < 0.0 || last_observed_at > now || now - last_observed_at > gap ||
                  jump > std::max(dt, 0.0) * max_speed + jump_slack;
        if (!restart) {
            // A pose sent 0.10 s after the last but arriving 0.15 s after it is 0.05 s late. The
            // largest lateness is held and decays with each new pose, so the delay grows at once
            // and shrinks slowly.
            const double lateness = std::clamp((now - last_observed_at) - dt, 0.0, max_jitter);
            jitter = std::max(jitter * jitter_decay, lateness);
        }
    }
    if (restart) {
        playback_time.reset();
        last_sample_at.reset();
        jitter = 0.0;
        poses.clear();
    }
    last_observed_at = now;
    if (!playback_time) {
        // Starts behind the first pose, so sample returns that pose until the clock passes it.
        playback_time = pose.at - base_delay;
    }
    poses.append(pose, max_poses);
}

std::optional<interpolation::Pose> TransformPlayback::sample(double now) {
    if (!std::isfinite(now) || poses.empty() || !playback_time) {
        return std::nullopt;
    }
    const double newest = poses.newest().at;
    // The first call only records the time; the playback clock starts moving with the second.
    if (last_sample_at) {
        const double target_delay = delay();
        const double elapsed = std::max(now - *last_sample_at, 0.0);
        if (elapsed > stall) {
            // The caller stalled: catch up at once, but never move back.
            playback_time = std::max(*playback_time, newest - target_delay);
        } else {
            // Lagging more than the target delay gives a rate above 1, lagging less a rate below
            // 1, so the delay is corrected without a visible jump.
            const double rate = std::clamp(
                1.0 + rate_gain * (newest - *playback_time - target_delay), min_rate, max_rate);
            playback_time = std::min(*playback_time + elapsed * rate, newest);
        }
    }
    last_sample_at = now;
    return poses.sample(*playback_time);
}

}  // namespace transform_playback
