#include "input_guard.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace devserver {
namespace {

// A little above each bound, for the rounding of a game's own arithmetic.
constexpr float kSlack = 1e-3f;

bool within(float value, float bound) {
    return std::isfinite(value) && std::abs(value) <= bound;
}

void add(std::string& names, const char* name) {
    if (!names.empty())
        names += ',';
    names += name;
}

}  // namespace

GuardedInput guard_input(const protocol::ClientInput& input) {
    GuardedInput out{input, {}};
    protocol::ClientInput& in = out.input;
    // The move vector is a direction of length at most 1 (a diagonal is scaled down to it).
    const bool move_finite = std::isfinite(in.move_x) && std::isfinite(in.move_z);
    if (!move_finite || std::hypot(in.move_x, in.move_z) > 1.0f + kSlack) {
        in.move_x = 0.0f;
        in.move_z = 0.0f;
        add(out.refused, "move");
    }
    // Throttle and steering are -1, 0 or 1.
    if (!within(in.vehicle_throttle, 1.0f + kSlack) ||
        !within(in.vehicle_steering, 1.0f + kSlack)) {
        in.vehicle_throttle = 0.0f;
        in.vehicle_steering = 0.0f;
        add(out.refused, "vehicle");
    }
    // The aim is a yaw from an arc tangent and a pitch from an arc sine.
    if (!within(in.aim_yaw, std::numbers::pi_v<float> + kSlack) ||
        !within(in.aim_pitch, std::numbers::pi_v<float> / 2 + kSlack)) {
        in.aim_yaw = 0.0f;
        in.aim_pitch = 0.0f;
        add(out.refused, "aim");
    }
    return out;
}

protocol::ClientInput InputGuard::admit(const protocol::ClientInput& input) {
    GuardedInput guarded = guard_input(input);
    if (!guarded.refused.empty() && !logged_) {
        logged_ = true;
        std::printf("INPUT_REFUSED player=%u fields=%s\n", player_id_, guarded.refused.c_str());
        std::fflush(stdout);
    }
    return guarded.input;
}

}  // namespace devserver
