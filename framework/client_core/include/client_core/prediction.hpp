#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client_core/bounded_queue.hpp"

// Movement prediction of the local player: the intents the server has not applied yet are added
// to the server's delayed pose, limited by collision rays and smoothed.
//
// Clocks: the real clock (input stamps, intents, acknowledgements), the frame clock (snapshot
// receipt, shown pose) and server time (server tick / 60), all in seconds. Planar vectors are
// glm::vec2 holding the world's (x, z); y is up and never predicted.
namespace prediction {

// The input stamp of a real-clock time: milliseconds, wrapping every 2^32 ms, never 0.
[[nodiscard]] std::uint32_t stamp(double seconds);

// The signed shorter turn from `from` toward `to`, scaled by t clamped to 0..1; not wrapped.
[[nodiscard]] float turn(float from, float to, float t);

// Heading of a rotation: the angle about +Y that takes +Z to where the rotation takes it.
[[nodiscard]] float yaw_of(const glm::quat& rotation);

// One server snapshot of the local player.
struct Sample {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // normalised by the caller
    double at = 0.0;                             // frame clock of receipt
    double server_time = 0.0;
    glm::vec3 position{0.0f};
};

// One movement intent: the velocity from `at` until the next step (the newest holds on).
struct Step {
    double at = 0.0;  // real clock
    glm::vec2 velocity{0.0f};
};

// The server's movement rules for the local player; all zero without a record.
struct MotionParams {
    float walk_speed = 0.0f;
    float run_speed = 0.0f;
    float accel = 0.0f;
    float traction = 0.0f;
    bool free = false;
    bool grounded = false;
};

// Answers the distance to the nearest collider along a unit direction up to a maximum, or none.
using RayQuery =
    std::function<std::optional<float>(glm::vec3 origin, glm::vec3 direction, float max)>;

struct Lead {
    glm::vec2 applied{0.0f};  // the displacement left after blocking and collisions
    glm::vec2 raw{0.0f};      // the blended displacement before either
};

// The pose to draw the local player at.
struct Shown {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 lead{0.0f};  // added to the base pose, before the correction
    glm::vec3 position{0.0f};
};

struct Predictor {
    static constexpr std::size_t max_samples = 24;
    static constexpr double step_history = 2.0;
    static constexpr double max_intent_dt = 0.1;
    static constexpr std::uint32_t max_ack_age_ms = 5000;
    static constexpr float reset_distance = 8.0f;
    static constexpr double offset_jump = 0.25;
    static constexpr double offset_smoothing = 0.1;
    static constexpr double interpolation_delay = 0.1;
    static constexpr double look_back = 0.6;
    static constexpr float clearance = 0.45f;
    static constexpr float knee_ray = -0.25f;
    static constexpr float chest_ray = 0.45f;

    std::optional<double> input_offset;  // server time + offset = real clock of the applied input
    client_core::BoundedQueue<Sample, max_samples> samples;
    std::deque<Step> steps;  // oldest first, covering at least the last 2 s
    MotionParams motion;
    double hold_until = 0.0;  // real clock; intents before it count as none
    bool moving = false;
    bool running = false;
    glm::vec2 block_dir{0.0f};
    float block = 0.0f;
    float block_shown = 0.0f;
    float blend = 0.0f;
    glm::vec2 correction{0.0f};
    float pullback = 0.0f;
    std::optional<float> yaw;
    std::optional<double> last_shown;  // frame clock

    // Every field back to its default, both histories emptied.
    void reset();
    // Records this frame's movement intent. `blocked` (the controls' "frozen") counts as no input.
    void intend(double now, float move_x, float move_z, bool run, bool blocked);
    // The real-clock time of the acknowledged input plus its ticks, or none when unusable.
    [[nodiscard]] static std::optional<double> acked_at(double now, std::uint32_t ack_ms,
                                                        std::uint32_t ack_ticks);
    // Takes one server snapshot of the local player: history, clock offset, block estimate.
    void observe(const Sample& sample, std::optional<double> acked, const MotionParams& params);

    // The server pose at frame-clock time t, without extrapolation.
    [[nodiscard]] std::optional<Sample> base(double t) const;
    // The displacement of the recorded intents over [from, to) of the real clock.
    [[nodiscard]] glm::vec2 pending(double from, double to) const;
    // The same displacement, one entry per run of equal velocity, oldest first.
    [[nodiscard]] std::vector<glm::vec2> stretches(double from, double to) const;

    // The intents not yet in `base`, swept against the colliders the query reports.
    [[nodiscard]] Lead lead(const Sample& base, double real_now, const RayQuery& ray) const;
    // The pose to draw this frame; none before the first sample. Updates the smoothing state.
    [[nodiscard]] std::optional<Shown> shown(double frame_now, double real_now, float dt,
                                             const RayQuery& ray);
};

// The predictor and its on/off switch (F12); the predictor keeps recording while off.
struct LocalPrediction {
    Predictor predictor;
    bool enabled = true;
};

}  // namespace prediction
