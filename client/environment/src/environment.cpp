#include "kovali/environment/environment.hpp"

#include "kovali/kernel/prefs.hpp"
#include "kovali/text/chars.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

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
    const float minutes_f = std::floor(wrap24(hour) * 60.0F);
    std::uint32_t minutes = 0;
    if (minutes_f >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        minutes = std::numeric_limits<std::uint32_t>::max();
    } else if (minutes_f > 0.0F) {
        minutes = static_cast<std::uint32_t>(minutes_f);
    }
    return fmt::format("{:02}:{:02} | {}", minutes / 60, minutes % 60, weather_text(*this));
}

namespace environment {

std::optional<float> parse_debug_hour(std::string_view text) {
    const std::string_view trimmed = text::trim(text);
    float value = 0.0F;
    const char* end = trimmed.data() + trimmed.size();
    const auto [ptr, error] = std::from_chars(trimmed.data(), end, value);
    if (error != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return wrap24(value);
}

std::optional<float> DebugHourFile::read(Clock::time_point now) {
    const std::lock_guard guard(lock_);
    if (last_ &&
        std::chrono::duration_cast<std::chrono::milliseconds>(now - last_->at).count() <= 500) {
        return last_->hour;
    }
    std::optional<float> hour;
    if (const auto text = prefs::read_small(path_, debug_hour_file_limit)) {
        hour = parse_debug_hour(*text);
    }
    last_ = Reading{.at = now, .hour = hour};
    return hour;
}

std::optional<float> debug_hour() {
    // Function-local statics initialise once, even when two threads race for them.
    static const char* const path = std::getenv(debug_hour_variable);
    if (path == nullptr) {
        return std::nullopt;
    }
    static DebugHourFile file{path};
    return file.read(DebugHourFile::Clock::now());
}

}  // namespace environment
}  // namespace kovali
