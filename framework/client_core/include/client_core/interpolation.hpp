#pragma once

#include <cstddef>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "client_core/bounded_queue.hpp"

namespace interpolation {

// One timed pose of a player or vehicle.
struct Pose {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    double at = 0.0;  // seconds; the clock is the owner's
    glm::vec3 position{0.0f};
};

// The recent poses of one moving thing, oldest first, sampled without extrapolation.
class Buffer {
  public:
    // The most any owner keeps (transform playback); `push` keeps fewer.
    static constexpr std::size_t storage = 32;
    static constexpr std::size_t max_poses = 24;
    // A jump longer than this starts a fresh history instead of sliding there.
    static constexpr float reset_distance = 8.0f;

    // Appends a pose; a jump over 8 m or an earlier `at` than the newest empties the buffer first.
    void push(const Pose& pose);
    // Appends a pose without the jump rule, keeping at most `limit` (<= storage) poses.
    void append(const Pose& pose, std::size_t limit);
    // The pose at t: interpolated between the pair around it, else the oldest or newest unchanged.
    [[nodiscard]] std::optional<Pose> sample(double t) const;

    void clear() { poses_.clear(); }
    [[nodiscard]] bool empty() const { return poses_.empty(); }
    [[nodiscard]] std::size_t size() const { return poses_.size(); }
    [[nodiscard]] const Pose& operator[](std::size_t i) const { return poses_[i]; }
    [[nodiscard]] const Pose& oldest() const { return poses_.front(); }
    [[nodiscard]] const Pose& newest() const { return poses_.back(); }

  private:
    client_core::BoundedQueue<Pose, storage> poses_;
};

}  // namespace interpolation
