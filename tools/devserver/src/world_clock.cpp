/*
 * Moves the starting hour on by the running time and wraps it into one day; without a running day
 * and night, the environment comes back as it was.
 */
#include "world_clock.hpp"

#include <cmath>

namespace devserver {

std::optional<Environment> environment_after(const std::optional<Environment>& at_start,
                                             std::chrono::steady_clock::duration running) {
    std::optional<Environment> environment = at_start;
    if (!environment || !environment->day_night || !(environment->day_length_seconds > 0.0f))
        return environment;
    const double seconds = std::chrono::duration<double>(running).count();
    const double hour =
        std::fmod(environment->hour + seconds / environment->day_length_seconds * 24.0, 24.0);
    // fmod keeps the sign of its dividend, so -1 becomes 23.
    environment->hour = static_cast<float>(hour < 0.0 ? hour + 24.0 : hour);
    return environment;
}

}  // namespace devserver
