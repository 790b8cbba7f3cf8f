/*
 * Pins how the command line becomes a Config: the defaults, the accepted spellings, the refusals
 * and the help text. Two tables drive most of it: an Accepted row must parse and then pass its own
 * check, while a Refused row must fail with exit code 2 and a given piece of text. Help also
 * arrives through the error side of the result, with exit code 0. The volume rule is tested once
 * more on its own, without the option parser around it.
 */
#include "kovali/kernel/config.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kovali {
namespace {

// The vector is taken by value so that a test can write a braced list. It holds the arguments
// only, without a program name in front.
std::expected<Config, ParseExit> parse(std::vector<std::string> args) {
    return Config::parse(args);
}

TEST(ConfigParse, NoArgumentsGivesTheDefaults) {
    const auto config = parse({});
    ASSERT_TRUE(config.has_value()) << config.error().text;
    EXPECT_EQ(config->server, "http://127.0.0.1:3000");
    EXPECT_EQ(config->name, "City Guest");
    EXPECT_EQ(config->avatar, 0);
    EXPECT_EQ(config->vehicle_volume, 0.4f);
    EXPECT_EQ(config->render_quality, RenderQuality::medium);
    EXPECT_FALSE(config->internal_game_process || config->test_process_panic || config->dev_mode ||
                 config->session_only || config->fresh_login || config->smoke_muse ||
                 config->smoke_npc || config->smoke_city || config->smoke_until_settled ||
                 config->cpu_light_clustering);
    // For options held as optionals this tests presence, not value: a default of an empty string
    // would fail here.
    EXPECT_FALSE(config->test_render_error || config->portal || config->ca || config->access_code ||
                 config->session || config->login_dir || config->assets ||
                 config->smoke_test_seconds || config->smoke_end_file || config->smoke_voice_clip ||
                 config->smoke_panel || config->smoke_mission || config->smoke_mission_after ||
                 config->smoke_air || config->screenshot);
}

struct Accepted {
    // Also becomes the last part of the generated test name, so it must be unique in its table and
    // use only letters, digits and underscores.
    const char* label;
    std::vector<std::string> args;
    // Runs only after parsing has succeeded, so it may read the fields directly.
    std::function<void(const Config&)> check;
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.label;
}

class ConfigAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ConfigAccepts, SetsTheFields) {
    const auto config = parse(GetParam().args);
    ASSERT_TRUE(config.has_value()) << config.error().text;
    GetParam().check(*config);
}

// The first row combines many options in one command line and mixes the two spellings,
// --server=value and --portal value. A value that begins with a hyphen needs the attached form, as
// in --smoke-mission-after=-3; the refusal table shows the separate form failing. The later rows
// isolate single rules: text keeps everything after the first equals sign, numbers with a leading
// zero stay decimal (010 is ten, not eight), an empty text is a value and not an absence, and a
// path may hold bytes that are not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigAccepts,
    testing::Values(
        Accepted{"every_option",
                 {"--internal-game-process",
                  "--test-render-error",
                  "device-lost",
                  "--test-process-panic",
                  "--server=https://s.example",
                  "--dev-mode",
                  "--portal",
                  "https://p.example",
                  "--ca",
                  "ca.pem",
                  "--session-only",
                  "--name",
                  "Ana",
                  "--avatar",
                  "1",
                  "--access-code",
                  "code",
                  "--session",
                  "tok",
                  "--login-dir",
                  "logins",
                  "--fresh-login",
                  "--smoke-muse",
                  "--vehicle-volume",
                  "1",
                  "--assets",
                  "a",
                  "--smoke-test-seconds",
                  "2.5",
                  "--smoke-npc",
                  "--smoke-city",
                  "--smoke-until-settled",
                  "--smoke-end-file",
                  "end",
                  "--smoke-voice-clip",
                  "v.wav",
                  "--smoke-panel",
                  "radio",
                  "--smoke-mission",
                  "m1",
                  "--smoke-mission-after=-3",
                  "--smoke-air",
                  "4294967295",
                  "--screenshot",
                  "s.png",
                  "--render-quality",
                  "high",
                  "--cpu-light-clustering"},
                 [](const Config& c) {
                     EXPECT_TRUE(c.internal_game_process && c.test_process_panic && c.dev_mode &&
                                 c.session_only && c.fresh_login && c.smoke_muse && c.smoke_npc &&
                                 c.smoke_city && c.smoke_until_settled && c.cpu_light_clustering);
                     EXPECT_EQ(c.test_render_error, TestRenderError::device_lost);
                     EXPECT_EQ(c.server, "https://s.example");
                     EXPECT_EQ(c.portal, "https://p.example");
                     EXPECT_EQ(c.ca, std::filesystem::path("ca.pem"));
                     EXPECT_EQ(c.name, "Ana");
                     EXPECT_EQ(c.avatar, 1);
                     EXPECT_EQ(c.access_code, "code");
                     // The row passes --session-only as well, so the parser must not treat the two
                     // options as excluding each other.
                     EXPECT_EQ(c.session, "tok");
                     EXPECT_EQ(c.login_dir, std::filesystem::path("logins"));
                     EXPECT_EQ(c.vehicle_volume, 1.0f);
                     EXPECT_EQ(c.assets, std::filesystem::path("a"));
                     EXPECT_EQ(c.smoke_test_seconds, 2.5);
                     EXPECT_EQ(c.smoke_end_file, std::filesystem::path("end"));
                     EXPECT_EQ(c.smoke_voice_clip, std::filesystem::path("v.wav"));
                     EXPECT_EQ(c.smoke_panel, SmokePanel::radio);
                     EXPECT_EQ(c.smoke_mission, "m1");
                     EXPECT_EQ(c.smoke_mission_after, -3.0);
                     // This is 2^32 - 1, the largest unsigned 32-bit value; one more is refused in
                     // the other table.
                     EXPECT_EQ(c.smoke_air, 4294967295u);
                     EXPECT_EQ(c.screenshot, std::filesystem::path("s.png"));
                     EXPECT_EQ(c.render_quality, RenderQuality::high);
                 }},
        Accepted{"volume_zero",
                 {"--vehicle-volume", "0"},
                 [](const Config& c) { EXPECT_EQ(c.vehicle_volume, 0.0f); }},
        Accepted{"volume_negative_zero_attached",
                 {"--vehicle-volume=-0"},
                 [](const Config& c) {
                     EXPECT_EQ(c.vehicle_volume, 0.0f);
                     // -0.0f == 0.0f is true, so the line above cannot tell the two zeros apart;
                     // the sign bit shows that -0 was turned into +0.
                     EXPECT_FALSE(std::signbit(c.vehicle_volume));
                 }},
        Accepted{
            "empty_name_stays_empty", {"--name="}, [](const Config& c) { EXPECT_EQ(c.name, ""); }},
        Accepted{"empty_separate_text",
                 {"--session", ""},
                 [](const Config& c) { EXPECT_EQ(c.session, ""); }},
        Accepted{"attached_value_may_start_with_hyphen",
                 {"--name=-x"},
                 [](const Config& c) { EXPECT_EQ(c.name, "-x"); }},
        Accepted{"value_with_equals_sign",
                 {"--session=a=b"},
                 [](const Config& c) { EXPECT_EQ(c.session, "a=b"); }},
        Accepted{"avatar_leading_zero_is_decimal",
                 {"--avatar", "01"},
                 [](const Config& c) { EXPECT_EQ(c.avatar, 1); }},
        Accepted{"smoke_air_octal_looking_is_decimal",
                 {"--smoke-air", "010"},
                 [](const Config& c) { EXPECT_EQ(c.smoke_air, 10u); }},
        Accepted{"hidden_option",
                 {"--smoke-panel", "radio"},
                 [](const Config& c) { EXPECT_EQ(c.smoke_panel, SmokePanel::radio); }},
        Accepted{"path_need_not_be_utf8",
                 {"--assets", "\xFF\xFE"},
                 [](const Config& c) { EXPECT_EQ(c.assets, std::filesystem::path("\xFF\xFE")); }},
        Accepted{"utf8_text",
                 {"--name", "Zoë 🙂"},
                 [](const Config& c) { EXPECT_EQ(c.name, "Zoë 🙂"); }}),
    [](const testing::TestParamInfo<Accepted>& info) { return std::string(info.param.label); });

struct Refused {
    const char* label;
    std::vector<std::string> args;
    const char* message;  // a part of the usage error
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.label;
}

class ConfigRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ConfigRefuses, WithAUsageError) {
    const auto config = parse(GetParam().args);
    // Stops the test on an unexpected success, because calling error() on a result that holds a
    // value is undefined.
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().exit_code, 2);
    // A substring search keeps the rows independent of the rest of the wording; find gives npos
    // when the text is absent.
    EXPECT_NE(config.error().text.find(GetParam().message), std::string::npos)
        << config.error().text;
    EXPECT_NE(config.error().text.find("Usage: kovali-client [OPTIONS]"), std::string::npos);
}

// Out-of-range, non-finite, malformed and empty volumes all get this one message, so their rows
// share it.
constexpr const char* volume_message = "Use a volume between 0 and 1";

// Many rows sit just past the edge of a rule: 1.0001 for the volume, 4294967296 for a 32-bit
// number. The separate form --vehicle-volume -0.1 fails as a missing value, because a token
// starting with a hyphen is not taken as one, while --vehicle-volume=-0.1 reaches the range check
// and gets the volume message. Repeating is refused even for a flag, and a flag takes no value,
// not even false. Text and numbers must be UTF-8, and that is reported first: the lone byte \xC3
// yields the UTF-8 message, not the volume one.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRefuses,
    testing::Values(
        Refused{"unknown_option", {"--bogus"}, "--bogus"},
        Refused{"positional", {"extra"}, "extra"}, Refused{"short_option", {"-s"}, "-s"},
        Refused{"server_twice", {"--server", "a", "--server", "b"}, "--server"},
        Refused{"flag_twice", {"--dev-mode", "--dev-mode"}, "--dev-mode"},
        Refused{"flag_with_value", {"--fresh-login=false"}, "--fresh-login: takes no value"},
        Refused{"missing_value_at_end", {"--server"}, "--server: 1 required SERVER missing"},
        Refused{"value_starting_with_hyphen",
                {"--vehicle-volume", "-0.1"},
                "--vehicle-volume: 1 required VEHICLE_VOLUME missing"},
        Refused{"option_as_value", {"--name", "--server", "x"}, "--name: 1 required NAME missing"},
        Refused{"volume_above_one", {"--vehicle-volume", "1.0001"}, volume_message},
        Refused{"volume_negative_attached", {"--vehicle-volume=-0.1"}, volume_message},
        Refused{"volume_inf", {"--vehicle-volume", "inf"}, volume_message},
        Refused{"volume_nan", {"--vehicle-volume", "NaN"}, volume_message},
        Refused{"volume_word", {"--vehicle-volume", "loud"}, volume_message},
        Refused{"volume_hex_float", {"--vehicle-volume", "0x1p-1"}, volume_message},
        Refused{"volume_empty", {"--vehicle-volume="}, volume_message},
        Refused{"avatar_two", {"--avatar", "2"}, "'2' for --avatar"},
        Refused{"avatar_negative", {"--avatar=-1"}, "'-1' for --avatar"},
        Refused{"avatar_hex", {"--avatar", "0x1"}, "'0x1' for --avatar"},
        Refused{"smoke_air_too_big", {"--smoke-air", "4294967296"}, "--smoke-air"},
        Refused{"render_quality_case",
                {"--render-quality", "High"},
                "possible values are low, medium, high"},
        Refused{"smoke_panel_unknown",
                {"--smoke-panel", "map"},
                "possible values are games, homes, radio"},
        Refused{"render_error_unknown",
                {"--test-render-error", "oom"},
                "possible values are out-of-memory, validation, device-lost"},
        Refused{"empty_path", {"--assets="}, "--assets: a path must not be empty"},
        Refused{"smoke_seconds_nan", {"--smoke-test-seconds", "nan"}, "finite"},
        Refused{"smoke_seconds_inf", {"--smoke-test-seconds", "inf"}, "finite"},
        Refused{"smoke_seconds_word", {"--smoke-test-seconds", "ten"}, "--smoke-test-seconds"},
        Refused{"invalid_utf8_text", {"--server", "\xFF\xFE"}, "--server: not valid UTF-8"},
        Refused{
            "invalid_utf8_number", {"--vehicle-volume=\xC3"}, "--vehicle-volume: not valid UTF-8"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.label); });

TEST(ConfigParse, HelpListsTheVisibleOptionsAndExitsWithZero) {
    for (const char* flag : {"--help", "-h"}) {
        const auto result = parse({flag});
        // Help comes back on the error side, since no Config was produced; the exit code separates
        // it from a refusal.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().exit_code, 0);
        const std::string& help = result.error().text;
        EXPECT_TRUE(help.starts_with("Kovali native multiplayer city client\n")) << help;
        EXPECT_NE(help.find("Usage: kovali-client [OPTIONS]"), std::string::npos);
        // Defaults are part of the expected text here and below, so a new default for volume,
        // quality or avatar needs a change here as well as in the defaults test.
        EXPECT_NE(help.find("--vehicle-volume VEHICLE_VOLUME=0.4"), std::string::npos) << help;
        EXPECT_NE(help.find("--render-quality RENDER_QUALITY:{low,medium,high}=medium"),
                  std::string::npos);
        EXPECT_NE(help.find("--avatar AVATAR=0"), std::string::npos);
        EXPECT_NE(help.find("Use the isolated HTTPS playtest at playtest.kovali.dev"),
                  std::string::npos);
        // Listed in the order of the fields.
        EXPECT_LT(help.find("--server"), help.find("--dev-mode"));
        // find gives positions, so the smaller one is listed earlier.
        EXPECT_LT(help.find("--screenshot"), help.find("--render-quality"));
        for (const char* hidden :
             {"--internal-game-process", "--test-render-error", "--test-process-panic",
              "--smoke-voice-clip", "--smoke-panel", "--smoke-mission", "--smoke-air"}) {
            // find matches substrings, so --smoke-mission also rules out --smoke-mission-after,
            // and the loop covers that option without naming it.
            EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
        }
    }
}

// Calls the rule directly with text, so a refusal here comes from reading the number and not from
// option syntax.
TEST(VehicleVolume, RuleAcceptsTheClosedUnitRange) {
    EXPECT_EQ(config::parse_vehicle_volume("0.4"), 0.4f);
    // A leading plus sign is accepted, which std::from_chars alone would not do.
    EXPECT_EQ(config::parse_vehicle_volume("+1"), 1.0f);
    // Equality is exact, so 1e-1 has to round to the same float as the literal 0.1f.
    EXPECT_EQ(config::parse_vehicle_volume("1e-1"), 0.1f);
    EXPECT_EQ(config::parse_vehicle_volume("1.5").error(), "Use a volume between 0 and 1");
    // Leading blanks are not skipped, unlike with strtof.
    EXPECT_EQ(config::parse_vehicle_volume(" 0.5").error(), "Use a volume between 0 and 1");
}

}  // namespace
}  // namespace kovali
