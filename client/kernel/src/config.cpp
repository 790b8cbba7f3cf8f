/*
 * Turns the command line into a typed Config, or into an exit code with the text to print. The
 * arguments pass through three stages: normalize checks them and splits "--name=value", CLI11
 * collects them as plain strings in a Raw, and convert reads those strings into typed fields. The
 * table in option_specs drives the first two stages and also supplies the help and the default
 * texts. The names convert looks up must therefore match the table's exactly, since a name missing
 * from Raw's maps throws. The first refused argument ends the parse with code 2, and a request for
 * help ends it with code 0.
 */
#include "kovali/kernel/config.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "kovali/platform/arguments.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali {
namespace {

constexpr std::string_view command_name = "kovali-client";
constexpr std::string_view description = "Kovali native multiplayer city client";
constexpr std::string_view default_server = "http://127.0.0.1:3000";
constexpr std::string_view default_name = "City Guest";
// fmt prints a std::uint8_t as a number, so the table's default text becomes "0" and reads back
// through read_number.
constexpr std::uint8_t default_avatar = 0;
constexpr float default_vehicle_volume = 0.4f;
constexpr RenderQuality default_render_quality = RenderQuality::medium;

// How an option's value is checked before it reaches CLI11: text must be UTF-8, a path must not
// be empty (paths need not be UTF-8), numbers and enumerations are read by our own rules.
enum class Kind { flag, text, path, value };

// One row of the table. Adding an option takes a row here and a line in convert that moves its
// value into Config.
struct OptionSpec {
    std::string name;
    std::string value_name;  // empty for flags
    Kind kind;
    // When false, the option is left out of the help but is still accepted.
    bool listed;
    std::string help;
    std::string default_text;  // empty when the option has no default to show
};

// Every option in field order; this is also the order of the generated help.
const std::vector<OptionSpec>& option_specs() {
    // Defaults that are not plain texts are written once from their typed values and then read
    // back through the same rules as a typed-in value.
    static const std::vector<OptionSpec> specs{
        {"--internal-game-process", "", Kind::flag, false, "", ""},
        {"--test-render-error", "TEST_RENDER_ERROR", Kind::value, false,
         "Diagnostic injection through the real render-error callback; no real OOM", ""},
        {"--test-process-panic", "", Kind::flag, false, "", ""},
        {"--server", "SERVER", Kind::text, true, "", std::string(default_server)},
        {"--dev-mode", "", Kind::flag, true,
         fmt::format(
             "Use the isolated HTTPS playtest at {}",
             development_playtest_origin.substr(development_playtest_origin.find("//") + 2)),
         ""},
        {"--portal", "PORTAL", Kind::text, true,
         "Account portal; requires HTTPS and browser-approved device linking", ""},
        {"--ca", "CA", Kind::path, true,
         "Additional trusted CA certificate for the private HTTPS playtest", ""},
        {"--session-only", "", Kind::flag, true,
         "Keep account credentials in memory without writing the OS credential store", ""},
        {"--name", "NAME", Kind::text, true, "", std::string(default_name)},
        {"--avatar", "AVATAR", Kind::value, true, "", fmt::format("{}", default_avatar)},
        {"--access-code", "ACCESS_CODE", Kind::text, true, "", ""},
        {"--session", "SESSION", Kind::text, true, "", ""},
        {"--login-dir", "LOGIN_DIR", Kind::path, true,
         "Isolate private saved logins, or use the OS user data directory", ""},
        {"--fresh-login", "", Kind::flag, true,
         "Do not read or save the private test login (useful for independent tests)", ""},
        {"--smoke-muse", "", Kind::flag, true, "", ""},
        {"--vehicle-volume", "VEHICLE_VOLUME", Kind::value, true,
         "Engine/road/skid sound gain, 0 disables vehicle sounds; speech mute is separate",
         fmt::format("{}", default_vehicle_volume)},
        {"--assets", "ASSETS", Kind::path, true, "", ""},
        {"--smoke-test-seconds", "SMOKE_TEST_SECONDS", Kind::value, true, "", ""},
        {"--smoke-npc", "", Kind::flag, true, "", ""},
        {"--smoke-city", "", Kind::flag, true, "", ""},
        {"--smoke-until-settled", "", Kind::flag, false,
         "Test only: end the smoke run two seconds after the streamed city first settles around "
         "the player",
         ""},
        {"--smoke-end-file", "SMOKE_END_FILE", Kind::path, false,
         "Test only: end the smoke run two seconds after this file appears, taking its "
         "screenshot then",
         ""},
        {"--smoke-voice-clip", "SMOKE_VOICE_CLIP", Kind::path, false,
         "Diagnostic: send this WAV (PCM16 mono 16 kHz) once as a push-to-talk recording, "
         "without a microphone",
         ""},
        {"--smoke-panel", "SMOKE_PANEL", Kind::value, false,
         "Open one interface panel after connecting for native screenshot verification", ""},
        {"--smoke-mission", "SMOKE_MISSION", Kind::text, false,
         "Diagnostic: ask for this mission a few seconds after connecting (the server only "
         "agrees away from a terminal when it is a test server that allows it)",
         ""},
        {"--smoke-mission-after", "SMOKE_MISSION_AFTER", Kind::value, false,
         "Test only: how many seconds after connecting `--smoke-mission` asks (4 by default)", ""},
        {"--smoke-air", "SMOKE_AIR", Kind::value, false,
         "Test only: once connected, call an air taxi and board it for this pad id (0 only calls "
         "it)",
         ""},
        {"--screenshot", "SCREENSHOT", Kind::path, true, "", ""},
        {"--render-quality", "RENDER_QUALITY", Kind::value, true,
         "Atmospheric rendering budget. High adds ambient occlusion and local light shafts",
         std::string(command_line_name(default_render_quality))},
        {"--cpu-light-clustering", "", Kind::flag, true,
         "Diagnostic: assign local lights on the CPU; rendering still uses the GPU", ""},
    };
    return specs;
}

// Takes the name with its dashes and compares it whole, so an abbreviation such as "--serv" gives
// null. The pointer stays valid for the whole run, because the table is a const static that is
// built once.
const OptionSpec* find_spec(std::string_view option) {
    for (const auto& spec : option_specs()) {
        if (spec.name == option)
            return &spec;
    }
    return nullptr;
}

// CLI11 takes the argument after a valued option blindly, refuses "--name=" and lets
// "--flag=false" through. So every argument is checked here first, and valued options reach
// CLI11 in the separate form only.
std::expected<std::vector<std::string>, std::string> normalize(std::span<const std::string> args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "=" splits, so "--name=a=b" gives the value "a=b". Without one, npos
        // makes the substr below take the whole argument.
        const auto equals = arg.find('=');
        const OptionSpec* spec =
            arg.starts_with("--") ? find_spec(std::string_view(arg).substr(0, equals)) : nullptr;
        if (spec == nullptr) {
            out.push_back(arg);  // help, unknown options and positionals are CLI11's to judge
            continue;
        }
        if (spec->kind == Kind::flag) {
            // This catches "--dev-mode=false", which CLI11 would otherwise accept.
            if (equals != std::string::npos)
                return std::unexpected(spec->name + ": takes no value");
            out.push_back(arg);
            continue;
        }
        std::string value;
        // The joined form takes anything after the "=", including an empty text or one that starts
        // with "-". "--vehicle-volume=-1" gets through here and is refused later for its range,
        // while "--vehicle-volume -1" already fails here as a missing value.
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
            // The increment consumes the value, so the loop does not go on to judge it as an
            // argument of its own.
            value = args[++i];
        } else {
            // A separate value that starts with "-" is another option, not this one's value.
            return std::unexpected(
                fmt::format("{}: 1 required {} missing", spec->name, spec->value_name));
        }
        // Paths are let through here, and path_value does their one check, that they are not
        // empty.
        if (spec->kind != Kind::path && !text::is_valid_utf8(value)) {
            return std::unexpected(
                fmt::format("Invalid value for {}: not valid UTF-8", spec->name));
        }
        // "--avatar=1" leaves here as the two elements "--avatar" and "1", the same as if it had
        // been typed apart.
        out.push_back(spec->name);
        out.push_back(std::move(value));
    }
    return out;
}

std::string refused(std::string_view option, std::string_view value, std::string_view why) {
    return fmt::format("Invalid value '{}' for {}: {}", value, option, why);
}

// "+" is the one sign that std::from_chars does not take itself.
std::string_view without_plus(std::string_view text) {
    // "+5" becomes "5". "+-5" and "++5" keep their plus so that from_chars refuses them, where
    // dropping it would let "+-5" pass as -5. A lone "+" is kept too and fails the same way.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

// Reads a number only if it makes up the whole text: "12x" stops at the "x" and " 5" at the space,
// so both give nothing. A number too large for the type gives nothing as well, as does a minus
// sign for an unsigned type. For floating types "inf" and "nan" do parse, so a caller that needs a
// finite number must check for it.
template <class Number>
std::optional<Number> read_number(std::string_view text) {
    text = without_plus(text);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Matches the text exactly, case included, against the names of the listed values. A value left
// out of `values` is refused even though it has a name, and the order of the array is the order
// shown in the error.
template <class Enum, std::size_t N>
std::expected<Enum, std::string> read_choice(std::string_view option, std::string_view text,
                                             const std::array<Enum, N>& values) {
    for (Enum value : values) {
        if (command_line_name(value) == text)
            return value;
    }
    std::string possible;
    for (Enum value : values) {
        if (!possible.empty())
            possible += ", ";
        possible += command_line_name(value);
    }
    return std::unexpected(refused(option, text, "possible values are " + possible));
}

// The raw values CLI11 collected: valued options by name (present only when given), flags.
struct Raw {
    // CLI11 keeps references to the strings and bools in these maps and writes to them while
    // parsing. A std::map does not move its elements when more are inserted, so the references
    // hold while the later options are registered.
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
    std::map<std::string, const CLI::Option*> options;

    // Counts the uses on the command line; a default does not count as given. An unregistered name
    // throws from at().
    bool given(const std::string& option) const { return options.at(option)->count() > 0; }
    std::optional<std::string> value(const std::string& option) const {
        if (!given(option))
            return std::nullopt;
        return values.at(option);
    }
    // The given value, else the option's default text.
    std::string value_or_default(const std::string& option) const {
        // An option without a default gives an empty text here. The lookup is not checked for
        // null, so `option` must be a name from the table.
        return given(option) ? values.at(option) : find_spec(option)->default_text;
    }
};

// There are three outcomes: an error for an empty path, an empty optional when the option was not
// given, and otherwise the path.
std::expected<std::optional<std::filesystem::path>, std::string> path_value(
    const Raw& raw, const std::string& option) {
    auto value = raw.value(option);
    if (!value)
        return std::nullopt;
    if (value->empty())
        return std::unexpected(refused(option, "", "a path must not be empty"));
    return platform::path_from_argument(*value);
}

// With `finite` set, "inf" and "nan" are refused; without it they come back as numbers. An option
// that was not given is an empty optional, not an error.
std::expected<std::optional<double>, std::string> seconds_value(const Raw& raw,
                                                                const std::string& option,
                                                                bool finite) {
    auto value = raw.value(option);
    if (!value)
        return std::nullopt;
    auto number = read_number<double>(*value);
    if (!number)
        return std::unexpected(refused(option, *value, "expected a decimal number"));
    if (finite && !std::isfinite(*number)) {
        return std::unexpected(refused(option, *value, "expected a finite number of seconds"));
    }
    return number;
}

// Turns the raw values into the record; the first refused value ends it.
std::expected<Config, std::string> convert(const Raw& raw) {
    // The checks run in the order written here, not in the order typed: with both
    // "--vehicle-volume 9" and "--avatar 7" given, the avatar is the one reported.
    Config config;
    config.internal_game_process = raw.flags.at("--internal-game-process");
    if (auto text = raw.value("--test-render-error")) {
        auto value =
            read_choice("--test-render-error", *text,
                        std::array{TestRenderError::out_of_memory, TestRenderError::validation,
                                   TestRenderError::device_lost});
        if (!value)
            return std::unexpected(value.error());
        config.test_render_error = *value;
    }
    config.test_process_panic = raw.flags.at("--test-process-panic");
    config.server = raw.value_or_default("--server");
    config.dev_mode = raw.flags.at("--dev-mode");
    config.portal = raw.value("--portal");
    auto ca = path_value(raw, "--ca");
    if (!ca)
        return std::unexpected(ca.error());
    config.ca = *ca;
    config.session_only = raw.flags.at("--session-only");
    config.name = raw.value_or_default("--name");
    {
        const auto text = raw.value_or_default("--avatar");
        const auto avatar = read_number<std::uint32_t>(text);
        // The range is checked on the 32-bit number, before the cast to 8 bits, so "256" is
        // refused instead of wrapping round to 0.
        if (!avatar || *avatar > 1)
            return std::unexpected(refused("--avatar", text, "expected 0 or 1"));
        config.avatar = static_cast<std::uint8_t>(*avatar);
    }
    config.access_code = raw.value("--access-code");
    config.session = raw.value("--session");
    auto login_dir = path_value(raw, "--login-dir");
    if (!login_dir)
        return std::unexpected(login_dir.error());
    config.login_dir = *login_dir;
    config.fresh_login = raw.flags.at("--fresh-login");
    config.smoke_muse = raw.flags.at("--smoke-muse");
    {
        // The default text "0.4" goes through the same parser as a typed value, so a default
        // outside the range would make every start without the option fail.
        const auto text = raw.value_or_default("--vehicle-volume");
        auto volume = config::parse_vehicle_volume(text);
        if (!volume)
            return std::unexpected(refused("--vehicle-volume", text, volume.error()));
        config.vehicle_volume = *volume;
    }
    auto assets = path_value(raw, "--assets");
    if (!assets)
        return std::unexpected(assets.error());
    config.assets = *assets;
    // A smoke run that never ends would hang an unattended test, so the length must be finite.
    auto smoke_seconds = seconds_value(raw, "--smoke-test-seconds", true);
    if (!smoke_seconds)
        return std::unexpected(smoke_seconds.error());
    config.smoke_test_seconds = *smoke_seconds;
    config.smoke_npc = raw.flags.at("--smoke-npc");
    config.smoke_city = raw.flags.at("--smoke-city");
    config.smoke_until_settled = raw.flags.at("--smoke-until-settled");
    auto end_file = path_value(raw, "--smoke-end-file");
    if (!end_file)
        return std::unexpected(end_file.error());
    config.smoke_end_file = *end_file;
    auto voice_clip = path_value(raw, "--smoke-voice-clip");
    if (!voice_clip)
        return std::unexpected(voice_clip.error());
    config.smoke_voice_clip = *voice_clip;
    if (auto text = raw.value("--smoke-panel")) {
        auto value =
            read_choice("--smoke-panel", *text,
                        std::array{SmokePanel::games, SmokePanel::homes, SmokePanel::radio});
        if (!value)
            return std::unexpected(value.error());
        config.smoke_panel = *value;
    }
    config.smoke_mission = raw.value("--smoke-mission");
    // Unlike the length of the run above, this delay need not be finite.
    auto mission_after = seconds_value(raw, "--smoke-mission-after", false);
    if (!mission_after)
        return std::unexpected(mission_after.error());
    config.smoke_mission_after = *mission_after;
    if (auto text = raw.value("--smoke-air")) {
        // The type does the range check: "-1" and "4294967296" both fail to read. 0 is a valid
        // value, distinct from leaving the option out.
        auto pad = read_number<std::uint32_t>(*text);
        if (!pad) {
            return std::unexpected(
                refused("--smoke-air", *text, "expected a whole number from 0 to 4294967295"));
        }
        config.smoke_air = *pad;
    }
    auto screenshot = path_value(raw, "--screenshot");
    if (!screenshot)
        return std::unexpected(screenshot.error());
    config.screenshot = *screenshot;
    {
        // The default is read by name as well, so it has to be one of the values listed here.
        auto quality =
            read_choice("--render-quality", raw.value_or_default("--render-quality"),
                        std::array{RenderQuality::low, RenderQuality::medium, RenderQuality::high});
        if (!quality)
            return std::unexpected(quality.error());
        config.render_quality = *quality;
    }
    config.cpu_light_clustering = raw.flags.at("--cpu-light-clustering");
    return config;
}

}  // namespace

// These names are what read_choice compares with, so changing one changes what the command line
// accepts. The default quality shown in the help is also taken from here.
std::string_view command_line_name(RenderQuality value) {
    switch (value) {
        case RenderQuality::low:
            return "low";
        case RenderQuality::medium:
            return "medium";
        case RenderQuality::high:
            return "high";
    }
    // Reached only by a value outside the cases above, such as one cast from a number.
    return "";
}

std::string_view command_line_name(SmokePanel value) {
    switch (value) {
        case SmokePanel::games:
            return "games";
        case SmokePanel::homes:
            return "homes";
        case SmokePanel::radio:
            return "radio";
    }
    return "";
}

std::string_view command_line_name(TestRenderError value) {
    switch (value) {
        case TestRenderError::out_of_memory:
            return "out-of-memory";
        case TestRenderError::validation:
            return "validation";
        case TestRenderError::device_lost:
            return "device-lost";
    }
    return "";
}

namespace config {

// The finite check is needed for "nan", which is neither below 0 nor above 1 and would pass both
// comparisons. Both ends of the range are allowed.
std::expected<float, std::string> parse_vehicle_volume(std::string_view text) {
    const auto volume = read_number<float>(text);
    if (!volume || !std::isfinite(*volume) || *volume < 0.0f || *volume > 1.0f) {
        return std::unexpected("Use a volume between 0 and 1");
    }
    return *volume == 0.0f ? 0.0f : *volume;  // negative zero counts as 0
}

}  // namespace config

// `args` must not include the program's own name: no positional argument is registered, so a
// leading name would be refused as an unexpected one.
std::expected<Config, ParseExit> Config::parse(std::span<const std::string> args) {
    CLI::App app{std::string(description), std::string(command_name)};
    Raw raw;
    for (const auto& spec : option_specs()) {
        CLI::Option* option;
        if (spec.kind == Kind::flag) {
            // Indexing the map creates the entry as false, so convert finds every flag even when
            // it was not given. The Throw policy makes a repeated option an error, where otherwise
            // one of the uses would have to win.
            option = app.add_flag(spec.name, raw.flags[spec.name], spec.help)
                         ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        } else {
            std::string type_name = spec.value_name;
            // This list is written by hand for the help alone. A new quality level must be added
            // here, in command_line_name and in convert's array.
            if (spec.name == "--render-quality")
                type_name += ":{low,medium,high}";
            option = app.add_option(spec.name, raw.values[spec.name], spec.help)
                         ->type_name(type_name)
                         ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
            // default_str only sets the text the help shows and leaves the bound string empty;
            // value_or_default supplies the actual default.
            if (!spec.default_text.empty())
                option->default_str(spec.default_text);
        }
        if (!spec.listed)
            option->group("");
        raw.options[spec.name] = option;
    }

    // Every refusal, from any of the three stages, ends here, so they share exit code 2 and the
    // same layout: message, usage, then the pointer to --help.
    const auto usage_error = [&](std::string_view message) {
        return ParseExit{2,
                         fmt::format("{}\n{}Run with --help for more information.\n", message,
                                     CLI::Formatter().make_usage(&app, std::string(command_name)))};
    };

    // This runs before CLI11, so a malformed known option is reported even when --help is also
    // given.
    auto normalized = normalize(args);
    if (!normalized)
        return std::unexpected(usage_error(normalized.error()));
    std::reverse(normalized->begin(), normalized->end());  // CLI11 takes the last element first
    try {
        app.parse(*normalized);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from CLI::Error, so its handler must come first; otherwise a request
        // for help would end as a usage error with code 2.
        return std::unexpected(ParseExit{0, app.help()});
    } catch (const CLI::Error& error) {
        return std::unexpected(usage_error(error.what()));
    }
    auto config = convert(raw);
    if (!config)
        return std::unexpected(usage_error(config.error()));
    return std::move(*config);
}

}  // namespace kovali
