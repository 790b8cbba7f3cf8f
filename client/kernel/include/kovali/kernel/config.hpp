#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovali {

enum class RenderQuality { low, medium, high };
enum class SmokePanel { games, homes, radio };
enum class TestRenderError { out_of_memory, validation, device_lost };

// The command-line spelling of each value ("out-of-memory", ...).
std::string_view command_line_name(RenderQuality value);
std::string_view command_line_name(SmokePanel value);
std::string_view command_line_name(TestRenderError value);

// What the process does instead of running when parsing ends early: print text (help on
// standard output for exit code 0, a usage error on standard error otherwise) and exit.
struct ParseExit {
    int exit_code;
    std::string text;
};

// The parsed command line, one field per option in the order of the generated help. The
// command line's defaults come from parse; a default-constructed record has plain zero values.
struct Config {
    bool internal_game_process = false;
    std::optional<TestRenderError> test_render_error;
    bool test_process_panic = false;
    std::string server;
    bool dev_mode = false;
    std::optional<std::string> portal;
    std::optional<std::filesystem::path> ca;
    bool session_only = false;
    std::string name;
    std::uint8_t avatar = 0;
    std::optional<std::string> access_code;
    std::optional<std::string> session;
    std::optional<std::filesystem::path> login_dir;
    bool fresh_login = false;
    bool smoke_muse = false;
    float vehicle_volume = 0.0f;
    std::optional<std::filesystem::path> assets;
    std::optional<double> smoke_test_seconds;
    bool smoke_npc = false;
    bool smoke_city = false;
    bool smoke_until_settled = false;
    std::optional<std::filesystem::path> smoke_end_file;
    std::optional<std::filesystem::path> smoke_voice_clip;
    std::optional<SmokePanel> smoke_panel;
    std::optional<std::string> smoke_mission;
    std::optional<double> smoke_mission_after;
    std::optional<std::uint32_t> smoke_air;
    std::optional<std::filesystem::path> screenshot;
    RenderQuality render_quality = RenderQuality::medium;
    bool cpu_light_clustering = false;

    // Parses the process's arguments (after the program name). Help and usage errors come
    // back as the ParseExit the caller must carry out; nothing else has happened then.
    static std::expected<Config, ParseExit> parse(std::span<const std::string> args);

    // Applies development mode: the portal becomes the development playtest origin and a
    // trusted CA is required, from --ca or "kovali-dev-ca.pem" beside the executable.
    static std::expected<Config, std::string> resolve_for_executable(
        Config config, const std::filesystem::path& executable);

    // The one server origin of the run: the portal when set, else the server, without its
    // trailing "/" characters. A view into this record.
    std::string_view origin() const;

    // The game WebSocket address: origin + "/ws" with a ws or wss scheme (wss for an https or
    // wss origin), or the URL parser's error text.
    std::expected<std::string, std::string> websocket_url() const;

    // The built-in avatar a test login asks for.
    std::string avatar_path() const;
};

// The development playtest origin that --dev-mode configures as the portal.
inline constexpr std::string_view development_playtest_origin = "https://playtest.kovali.dev";

namespace config {

// The value rule of --vehicle-volume: a finite decimal number from 0 to 1.
std::expected<float, std::string> parse_vehicle_volume(std::string_view text);

}  // namespace config
}  // namespace kovali
