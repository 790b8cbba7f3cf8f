#include "kovali/client/mission_state.hpp"

namespace kovali {

float MissionState::fade(double now) const {
    if (!fade_start)
        return 0.0F;
    const double since = now - *fade_start;
    if (since < 0.0 || since >= 0.9)
        return 0.0F;
    if (since < 0.25)
        return 1.0F;
    return static_cast<float>(1.0 - (since - 0.25) / 0.65);
}

}  // namespace kovali
