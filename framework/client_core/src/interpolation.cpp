/*
 * Holds a run of poses and returns a blended pose for a requested time. sample expects times in
 * ascending order: push keeps that by clearing the run on a step back, while append checks nothing
 * and leaves the order to its caller.
 */
#include "client_core/interpolation.hpp"

#include <algorithm>
#include <cassert>

#include <glm/geometric.hpp>

#include "client_core/quaternion.hpp"

namespace interpolation {

void Buffer::push(const Pose& pose) {
    if (!poses_.empty()) {
        const Pose& newest = poses_.back();
        if (glm::distance(newest.position, pose.position) > reset_distance || newest.at > pose.at) {
            poses_.clear();
        }
    }
    append(pose, max_poses);
}

void Buffer::append(const Pose& pose, std::size_t limit) {
    assert(limit >= 1 && limit <= storage);
    poses_.push_back(pose);
    while (poses_.size() > limit) {
        poses_.pop_front();
    }
}

std::optional<Pose> Buffer::sample(double t) const {
    if (poses_.empty()) {
        return std::nullopt;
    }
    if (poses_.front().at >= t) {
        return poses_.front();
    }
    for (std::size_t i = 1; i < poses_.size(); ++i) {
        const Pose& b = poses_[i];
        if (b.at < t) {
            continue;
        }
        const Pose& a = poses_[i - 1];
        // Here a.at < t <= b.at, so poses at 1.0 and 1.2 with t = 1.05 give alpha 0.25.
        const double alpha = std::clamp((t - a.at) / std::max(b.at - a.at, 1e-8), 0.0, 1.0);
        const auto f = static_cast<float>(alpha);
        return Pose{
            .rotation = slerp(a.rotation, b.rotation, f),
            .at = t,
            .position = a.position * (1.0f - f) + b.position * f,
        };
    }
    // Past the newest pose nothing is extrapolated; the result keeps its own time.
    return poses_.back();
}

}  // namespace interpolation
