/*
 * Supplies an hour of day read from a text file whose path comes from an environment variable.
 * debug_hour owns one shared DebugHourFile, which limits how often the file is read.
 */
#include "kovali/environment/debug_hour.hpp"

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

}  // namespace

namespace environment {

// The whole trimmed text must be one finite number, so "12h" is refused. Hours outside the day
// wrap: "25.5" becomes 1.5 and "-1" becomes 23.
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
    // A failed read is cached like a good one, so a missing file is not retried on each call
    // either.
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
    // The variable is looked up once per process; setting it later has no effect.
    if (path == nullptr) {
        return std::nullopt;
    }
    static DebugHourFile file{path};
    return file.read(DebugHourFile::Clock::now());
}

}  // namespace environment
}  // namespace kovali
