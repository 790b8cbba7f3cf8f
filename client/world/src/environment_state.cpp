/*
 * Builds the HUD's time-and-weather line from the published state: the hour is wrapped into a day
 * and cut to whole minutes, and a single weather phrase is appended.
 */
#include "kovali/world/environment_state.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace kovali {
namespace {

float wrap24(float h) {
    const float r = std::fmod(h, 24.0F);
    return r < 0.0F ? r + 24.0F : r;
}

// Rounded to a whole number, halves to even.
long round_even(float value) {
    return std::lrint(value);
}

std::string weather_text(const EnvironmentState& state) {
    if (!state.weather) {
        return "Clear";
    }
    // The first match wins, so rain hides wind and wind hides cloud; rain 0.46 with strong wind
    // reads "Rain 46%".
    if (state.rain > 0.05F) {
        return fmt::format("Rain {}%", round_even(state.rain * 100.0F));
    }
    const float wind = glm::length(state.wind);
    if (wind > 6.0F) {
        return fmt::format("Wind {} m/s", round_even(wind));
    }
    return state.cloud > 0.45F ? "Cloudy" : "Clear";
}

}  // namespace

std::string EnvironmentState::label() const {
    // An hour of -1.5 wraps to 22.5, giving 1350 minutes and "22:30"; not-a-number fails both
    // comparisons below and shows 00:00.
    const float minutes_f = std::floor(wrap24(hour) * 60.0F);
    std::uint32_t minutes = 0;
    if (minutes_f >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        minutes = std::numeric_limits<std::uint32_t>::max();
    } else if (minutes_f > 0.0F) {
        minutes = static_cast<std::uint32_t>(minutes_f);
    }
    return fmt::format("{:02}:{:02} | {}", minutes / 60, minutes % 60, weather_text(*this));
}

}  // namespace kovali
