#pragma once

#include <cstddef>
#include <optional>

#include "client_core/interpolation.hpp"

namespace transform_playback {

// Replays irregularly arriving poses (cars, air taxis) at a steady pace, a self-adjusting delay
// behind the newest one. Pose times are on the sender's clock; `now` is one local clock that the
// owner passes to both calls.
struct TransformPlayback {
    static constexpr std::size_t max_poses = 32;
    static constexpr double base_delay = 0.15;
    static constexpr double max_delay = 0.35;
    static constexpr double max_jitter = 0.2;
    static constexpr double jitter_decay = 0.995;
    static constexpr double rate_gain = 0.8;
    static constexpr double min_rate = 0.92;
    static constexpr double max_rate = 1.08;
    static constexpr double stall = 0.5;
    static constexpr double gap = 1.0;
    static constexpr double max_speed = 120.0;
    static constexpr double jump_slack = 8.0;

    std::optional<double> last_sample_at;  // local clock
    std::optional<double> playback_time;   // sender's clock
    interpolation::Buffer poses;           // at most 32, appended without the buffer's jump rule
    double last_observed_at = 0.0;         // local clock
    double jitter = 0.0;                   // how late poses arrive, 0..0.2 s

    // Takes a new pose; invalid or repeated poses are ignored, disorder or a gap restarts.
    void observe(const interpolation::Pose& pose, double now);
    // Advances the playback clock and returns the pose at it, or none before any pose.
    [[nodiscard]] std::optional<interpolation::Pose> sample(double now);

    // The delay the playback clock aims for behind the newest pose.
    [[nodiscard]] double delay() const;
};

}  // namespace transform_playback
