#pragma once
// The one environment the rest of the client reads: the shown hour and weather, published each
// frame from the environment model, with a developer's debug-hour override and the HUD readout.

#include <glm/vec3.hpp>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace kovali {

// Resource: written only by the per-frame environment update.
struct EnvironmentState {
    float hour = 12.0F;
    float rain = 0.0F;
    glm::vec3 wind{0.0F};
    float cloud = 0.0F;
    float wetness = 0.0F;
    bool atmospheric_lighting = false;
    bool day_night = false;
    bool weather = false;

    // The time-and-weather readout, "07:30 | Rain 46%"; the HUD splits it at the first " | ".
    std::string label() const;

    bool operator==(const EnvironmentState&) const = default;
};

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
