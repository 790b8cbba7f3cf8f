/*
 * Records what prediction needs and answers questions about it. intend appends local velocity
 * steps, while observe stores server samples, learns the offset between server and local clock,
 * and estimates how much of the predicted motion the server refused. base interpolates the
 * samples; pending and stretches integrate the steps over a span of local time. Both deques are
 * read as ordered by time: observe clears its samples when time steps back, while intend takes its
 * times as given.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <glm/geometric.hpp>

#include "client_core/prediction.hpp"
#include "client_core/quaternion.hpp"

namespace prediction {
namespace {

constexpr float min_direction_sq = 0.001f;

float approach(float value, float target, float max_change) {
    if (std::abs(target - value) <= max_change) {
        return target;
    }
    return target > value ? value + max_change : value - max_change;
}

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Calls visit(step, overlap seconds) for every step whose cover overlaps [from, to).
template <typename Visit>
void overlaps(const std::deque<Step>& steps, double from, double to, Visit&& visit) {
    // A step lasts until the next one begins and the newest has no end, so held input keeps
    // counting up to `to`.
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        const auto next = std::next(it);
        const double end = next != steps.end() ? next->at : std::numeric_limits<double>::infinity();
        const double overlap = std::min(end, to) - std::max(it->at, from);
        if (overlap > 0.0) {
            visit(*it, overlap);
        }
    }
}

}  // namespace

std::uint32_t stamp(double seconds) {
    // Saturate by hand: converting NaN or anything at or above 2^64 to an integer is undefined.
    constexpr double two_to_64 = 18446744073709551616.0;
    // The comparison is false for NaN, which therefore becomes 0 here.
    const double ms = seconds > 0.0 ? seconds * 1000.0 : 0.0;
    const std::uint64_t whole = ms >= two_to_64 ? std::numeric_limits<std::uint64_t>::max()
                                                : static_cast<std::uint64_t>(ms);
    const auto low = static_cast<std::uint32_t>(whole);
    // 0 is kept free because acked_at reads it as "no acknowledgement".
    return low <= 1 ? 1 : low;
}

void Predictor::reset() {
    *this = Predictor{};
}

// Adds one velocity step, speeding up or slowing down from the previous one. Blocked, held or
// non-finite input counts as no input, so the velocity falls to zero at the traction rate and does
// not stop dead.
void Predictor::intend(double now, float move_x, float move_z, bool run, bool blocked) {
    // The first step has no elapsed time, so with a positive rate it starts at zero velocity.
    const double dt = steps.empty() ? 0.0 : std::clamp(now - steps.back().at, 0.0, max_intent_dt);
    const bool none =
        blocked || now < hold_until || !std::isfinite(move_x) || !std::isfinite(move_z);
    const glm::vec2 move = none ? glm::vec2(0.0f) : glm::vec2(move_x, move_z);

    const float q = glm::dot(move, move);
    glm::vec2 target(0.0f);
    float rate = motion.traction;
    if (q > min_direction_sq) {
        // Only the direction counts, not how far the stick is pushed.
        target = move / std::sqrt(q) * (run ? motion.run_speed : motion.walk_speed);
        rate = motion.accel;
    }

    glm::vec2 velocity = steps.empty() ? glm::vec2(0.0f) : steps.back().velocity;
    if (rate > 0.0f) {
        const float max_change = static_cast<float>(dt) * rate;
        // The limit applies to each axis: a rate of 20 over 0.05 s changes x and y by at most 1
        // each.
        velocity.x = approach(velocity.x, target.x, max_change);
        velocity.y = approach(velocity.y, target.y, max_change);
    } else {
        velocity = target;
    }

    moving = q > min_direction_sq;
    running = run;
    steps.push_back(Step{.at = now, .velocity = velocity});
    // Keep the step that was in effect step_history ago, so `pending` can reach back that far.
    while (steps.size() >= 3 && now - steps[1].at > step_history) {
        steps.pop_front();
    }
}

// Converts an echoed stamp into local time, in the form observe takes as `acked`. The tick count,
// at 60 per second, adds one second at most.
std::optional<double> Predictor::acked_at(double now, std::uint32_t ack_ms,
                                          std::uint32_t ack_ticks) {
    if (ack_ms == 0) {
        return std::nullopt;
    }
    // Unsigned subtraction survives the wrap: ack 4294967290 and a current stamp of 10 give an age
    // of 16 ms. A stamp from the future gives a huge age and is rejected below.
    const std::uint32_t age = stamp(now) - ack_ms;  // wraps with the stamp
    if (age >= max_ack_age_ms) {
        return std::nullopt;
    }
    return now - age / 1000.0 + std::min(ack_ticks, 60u) / 60.0;
}

// Takes in one server sample, then updates the clock offset and the block estimate, in that order,
// since the estimate compares steps and samples through the offset.
void Predictor::observe(const Sample& sample, std::optional<double> acked,
                        const MotionParams& params) {
    if (!std::isfinite(sample.at) || !std::isfinite(sample.server_time) ||
        !finite(sample.position)) {
        return;
    }
    if (!samples.empty()) {
        const Sample& newest = samples.back();
        // A step back in time, a repeated server time or a teleport breaks the run. Everything
        // derived from the old samples goes with it, but the clock offset stays valid and is kept.
        if (newest.at > sample.at || newest.server_time >= sample.server_time ||
            glm::distance(newest.position, sample.position) > reset_distance) {
            samples.clear();
            block = 0.0f;
            pullback = 0.0f;
            correction = glm::vec2(0.0f);
            last_shown.reset();
        }
    }
    samples.push_back(sample);
    motion = params;

    if (acked) {
        const double estimate = *acked - sample.server_time;
        if (std::isfinite(estimate)) {
            // A large change is taken over at once; smaller ones are smoothed so that network
            // jitter doesn't shake the lead.
            if (!input_offset || std::abs(estimate - *input_offset) >= offset_jump) {
                input_offset = estimate;
            } else {
                *input_offset += offset_smoothing * (estimate - *input_offset);
            }
        }
    }

    // Block estimate: how much of the predicted motion the server did not carry out.
    if (!input_offset || !motion.free) {
        block *= 0.9f;
        return;
    }
    if (samples.size() < 4) {
        return;
    }
    // The window is the last four samples, three intervals, and it must not span more than half a
    // second.
    const Sample& first = samples[samples.size() - 4];
    const Sample& last = samples.back();
    if (last.at - first.at > 0.5) {
        return;
    }
    // The offset shifts the server interval onto the local clock, so both displacements cover the
    // same motion.
    const glm::vec2 predicted =
        pending(first.server_time + *input_offset, last.server_time + *input_offset);
    // Too little intended motion says nothing about obstacles, so the estimate just fades.
    if (glm::length(predicted) < 0.15f) {
        block *= 0.9f;
        return;
    }
    const glm::vec2 moved(last.position.x - first.position.x, last.position.z - first.position.z);
    const glm::vec2 error = predicted - moved;
    const float error_len = glm::length(error);
    glm::vec2 dir = error / error_len;
    // A zero error divides 0 by 0; the zeroed direction makes `along` 0 and leads to the decay at
    // the end.
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y)) {
        dir = glm::vec2(0.0f);
    }
    const float along = glm::dot(predicted, dir);
    const float threshold =
        std::max(std::fmax(motion.walk_speed, motion.run_speed) * 0.035f, 0.08f);
    if (along > 0.001f && error_len > threshold) {
        // Example: predicted (1, 0) and moved (0.25, 0) give an error of 0.75 and r = 0.75, so a
        // block of 0 rises to 0.45.
        const float r = std::min(error_len / along, 1.0f);
        if (r >= 0.2f) {
            block_dir = dir;
            block += 0.6f * (r - block);
            return;
        }
    }
    block *= 0.4f;
}

// Outside the stored range the first or last sample is returned unchanged, with its own times. In
// between, the server time is interpolated too, because lead needs it to place its window.
std::optional<Sample> Predictor::base(double t) const {
    if (samples.empty()) {
        return std::nullopt;
    }
    if (samples.front().at >= t) {
        return samples.front();
    }
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& b = samples[i];
        if (b.at < t) {
            continue;
        }
        const Sample& a = samples[i - 1];
        const double alpha = std::clamp((t - a.at) / std::max(b.at - a.at, 1e-8), 0.0, 1.0);
        const auto f = static_cast<float>(alpha);
        return Sample{
            .rotation = interpolation::slerp(a.rotation, b.rotation, f),
            .at = t,
            .server_time = a.server_time + alpha * (b.server_time - a.server_time),
            .position = a.position * (1.0f - f) + b.position * f,
        };
    }
    return samples.back();
}

glm::vec2 Predictor::pending(double from, double to) const {
    glm::vec2 sum(0.0f);
    overlaps(steps, from, to, [&](const Step& step, double overlap) {
        sum += step.velocity * static_cast<float>(overlap);
    });
    return sum;
}

// Like pending, but keeps the path's bends: steps of nearly equal velocity merge into one
// displacement and a change of velocity starts a new one. This spares lead a pair of rays for each
// step.
std::vector<glm::vec2> Predictor::stretches(double from, double to) const {
    std::vector<glm::vec2> out;
    glm::vec2 run_velocity(0.0f);
    overlaps(steps, from, to, [&](const Step& step, double overlap) {
        const glm::vec2 displacement = step.velocity * static_cast<float>(overlap);
        const glm::vec2 diff = step.velocity - run_velocity;
        // Compares with the velocity that opened the stretch, so slow drift can't add up
        // unnoticed.
        if (!out.empty() && glm::dot(diff, diff) < 1e-6f) {
            out.back() += displacement;
        } else {
            out.push_back(displacement);
            run_velocity = step.velocity;
        }
    });
    return out;
}

}  // namespace prediction
