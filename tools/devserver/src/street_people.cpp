/*
 * Replaces unusable numbers in a player's input with zero and collects button presses as
 * up-to-down changes, so a press that starts and ends between two ticks still counts.
 */
#include "street_people.hpp"

namespace devserver {
namespace {

// Out-of-range values are dropped, not clamped: with a limit of 1, -1 passes but 1.01 becomes 0.
float bounded(float value, float limit) {
    return std::isfinite(value) && std::abs(value) <= limit ? value : 0.0f;
}

}  // namespace

protocol::ClientInput sane_input(const protocol::ClientInput& input) {
    protocol::ClientInput sane = input;
    sane.move_x = bounded(input.move_x, 1.0f);
    sane.move_z = bounded(input.move_z, 1.0f);
    sane.vehicle_throttle = bounded(input.vehicle_throttle, 1.0f);
    sane.vehicle_steering = bounded(input.vehicle_steering, 1.0f);
    sane.aim_yaw = bounded(input.aim_yaw, 1000.0f);
    sane.aim_pitch = bounded(input.aim_pitch, 1.6f);
    return sane;
}

void latch_presses(const protocol::ClientInput& before, const protocol::ClientInput& now,
                   Presses& latched) {
    // A button held in both inputs adds nothing.
    latched.interact |= now.vehicle_interact && !before.vehicle_interact;
    latched.punch |= now.punch && !before.punch;
    latched.kick |= now.kick && !before.kick;
    latched.hack |= now.hack && !before.hack;
    latched.grapple |= now.grapple && !before.grapple;
}

}  // namespace devserver
