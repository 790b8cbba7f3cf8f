#pragma once
// The developer's debug-hour override of the shown hour; the shown hour and weather themselves,
// `EnvironmentState`, are the world's (kovali/world/environment_state.hpp).

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kovali/world/world.hpp"

namespace kovali {

namespace environment {

// The variable naming the debug-hour file.
inline constexpr const char* debug_hour_variable = "KOVALI_DEBUG_HOUR_FILE";
// Longer files are not an hour: reading one whole on the main thread could stall the game.
inline constexpr std::size_t debug_hour_file_limit = 256;

// One debug-hour file, read at most every 500 ms; a failed read is not retried sooner either.
class DebugHourFile {
  public:
    using Clock = std::chrono::steady_clock;

    explicit DebugHourFile(std::filesystem::path path) : path_(std::move(path)) {}
    // The hour in [0, 24) the file holds, or none when it is missing, unreadable, too long or
    // not one finite number.
    std::optional<float> read(Clock::time_point now);

  private:
    struct Reading {
        Clock::time_point at;
        std::optional<float> hour;
    };

    std::filesystem::path path_;
    std::mutex lock_;
    std::optional<Reading> last_;
};

// The file's text as an hour wrapped into [0, 24), or none.
std::optional<float> parse_debug_hour(std::string_view text);

// The process's debug hour: the file named by the variable at the first call (looked at once
// per process); none at once, touching no file, when the variable is unset.
std::optional<float> debug_hour();

}  // namespace environment
}  // namespace kovali
