/*
 * Tests the texts that are spoken aloud and the manifests describing their recorded clips. Three
 * functions turn a game, a cue key or a player's name into text. Two parsers read the same JSON
 * shape, one for rules clips and one for announcer cues, each with its own limits. A clip's text
 * has to equal what the text functions give for its key, so the tests feed their output back into
 * the parsers. Most checks build a valid manifest, change one thing and compare the error text.
 */
#include "kovali/gameplay/rules_voice.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace kovali_gameplay {
namespace {

const std::string kDigest(64, 'a');

// The defaults lie inside the limits of both parsers, so when a test changes one value, that value
// is what caused a refusal.
nlohmann::json clip(std::string text, std::uint64_t duration = 12000, std::uint64_t bytes = 200000,
                    std::string digest = kDigest) {
    return {{"text", std::move(text)},
            {"duration_ms", duration},
            {"sha256", std::move(digest)},
            {"bytes", bytes}};
}

nlohmann::json manifest(nlohmann::json clips = nlohmann::json::object()) {
    return {{"schema_version", 1}, {"model", "v"}, {"clips", std::move(clips)}};
}

// Success becomes an empty string, so one comparison covers both outcomes and a mismatch prints
// the actual error.
std::string rules_error(const nlohmann::json& doc) {
    const auto m = RulesManifest::parse(doc.dump());
    return m ? "" : m.error();
}

std::string announcer_error(const nlohmann::json& doc) {
    const auto m = RulesManifest::parse_announcer(doc.dump());
    return m ? "" : m.error();
}

// The catalogue runs some words into the key digit, as in Press1. spoken_text puts the space back
// for the four joins searched for below, and sets the title and a full stop in front.
TEST(SpokenText, TitleThenRepairedInstructions) {
    EXPECT_EQ(spoken_text(Kind::PulseTiming),
              "Pulse Timing. Press 1 when the pulse says TAP. Land three successful taps before "
              "five pulses expire.");
    for (const KindSpec& row : catalogue()) {
        const std::string text = spoken_text(row.kind);
        EXPECT_TRUE(text.starts_with(std::string(row.title) + ". ")) << row.id;
        for (std::string_view joined : {"using1", "symbols1", "Press1", "press1"})
            EXPECT_EQ(text.find(joined), std::string::npos) << row.id;
    }
    // Only the four repairs: these joins stay as the catalogue stores them.
    EXPECT_NE(spoken_text(Kind::RhythmSteps).find("symbol1\xe2\x80\x93"), std::string::npos);
    EXPECT_NE(spoken_text(Kind::TeamRelay).find("presses1"), std::string::npos);
}

// Keys match exactly, including case, and an unknown key gives an empty result, not a fallback
// text.
TEST(AnnouncerText, TwelveExactCues) {
    EXPECT_EQ(announcer_text("attention"), "Attention, all players. A new game is about to begin.");
    EXPECT_EQ(announcer_text("count_1"), "One.");
    EXPECT_EQ(announcer_text("no_winner"), "There is no winner.");
    EXPECT_FALSE(announcer_text("count_0"));
    EXPECT_FALSE(announcer_text("Begin"));
}

// A run of characters that are not letters, digits or apostrophes becomes one space, and spaces at
// the ends are dropped: "  ana--bel!!" gives "ana bel". A name without a letter gives no text, and
// at most 32 characters are kept.
TEST(WinnerText, CleansTheName) {
    EXPECT_EQ(winner_text("  ana--bel!!"), "The winner is ana bel.");
    EXPECT_EQ(winner_text("O'Neil"), "The winner is O'Neil.");
    EXPECT_EQ(winner_text("Zo\xc3\xab \xe6\x9d\x8e"), "The winner is Zo\xc3\xab \xe6\x9d\x8e.");
    // The symbol in the middle is neither letter nor digit, so it turns into a space. The literal
    // is split because 7 is a hex digit and would otherwise be read as part of the \x83 escape.
    EXPECT_EQ(winner_text("\xe6\x9d\x8e\xe2\x98\x83"
                          "7"),
              "The winner is \xe6\x9d\x8e 7.");
    EXPECT_FALSE(winner_text("123"));
    EXPECT_FALSE(winner_text("___"));
    EXPECT_FALSE(winner_text("\xd9\xa3\xd9\xa4"));  // Arabic-Indic digits: numeric, no letter
    EXPECT_FALSE(winner_text(""));
    EXPECT_EQ(winner_text(std::string(40, 'x')), "The winner is " + std::string(32, 'x') + ".");
    // A separator counts toward the 32 characters; a trailing one is trimmed.
    EXPECT_EQ(winner_text(std::string(31, 'x') + "  yy"),
              "The winner is " + std::string(31, 'x') + ".");
    // A byte that is not valid UTF-8 separates words just as punctuation does.
    EXPECT_EQ(winner_text("bad\xff"
                          "byte"),
              "The winner is bad byte.");
}

TEST(RulesManifest, EmptyManifestOfEitherKind) {
    const auto rules = RulesManifest::parse(manifest().dump());
    ASSERT_TRUE(rules) << rules.error();
    EXPECT_EQ(rules->model, "v");
    EXPECT_TRUE(rules->clips.empty());
    EXPECT_TRUE(RulesManifest::parse_announcer(manifest().dump()));

    // There are two kinds of refusal: a well-formed document with an unaccepted version or model
    // is unsupported, while a wrong shape, such as an extra key, is invalid.
    nlohmann::json v2 = manifest();
    v2["schema_version"] = 2;
    EXPECT_EQ(rules_error(v2), "unsupported rules manifest");
    EXPECT_EQ(announcer_error(v2), "unsupported announcer manifest");

    nlohmann::json extra = manifest();
    extra["voice"] = "x";
    EXPECT_EQ(rules_error(extra), "invalid rules manifest");
    EXPECT_EQ(announcer_error(extra), "invalid announcer manifest");
}

TEST(RulesManifest, RefusesBadStructure) {
    // Shape is checked before clip content. The clips with an extra, missing or negative field
    // also carry a one-character digest, yet the error names the manifest and not the clip
    // metadata. A repeated key, text after the closing brace and 1.0 in place of 1 are refused as
    // well.
    const std::vector<std::string> invalid = {
        "",
        "[]",
        R"({"schema_version":1,"model":"v"})",
        R"({"schema_version":1.0,"model":"v","clips":{}})",
        R"({"schema_version":"1","model":"v","clips":{}})",
        R"({"schema_version":1,"model":"v","clips":[]})",
        R"({"schema_version":1,"model":"v","model":"w","clips":{}})",
        R"({"schema_version":1,"model":"v","clips":{}} x)",
        R"({"schema_version":1,"model":"v","clips":{"rally":{"text":"a","duration_ms":1000,"sha256":"a","bytes":50,"x":1}}})",
        R"({"schema_version":1,"model":"v","clips":{"rally":{"text":"a","duration_ms":1000,"sha256":"a"}}})",
        R"({"schema_version":1,"model":"v","clips":{"rally":{"text":"a","duration_ms":-1,"sha256":"a","bytes":50}}})",
    };
    for (const std::string& text : invalid) {
        const auto m = RulesManifest::parse(text);
        ASSERT_FALSE(m) << text;
        EXPECT_EQ(m.error(), "invalid rules manifest") << text;
    }
    // The model name must hold 1 to 256 characters; both ends are tried here.
    nlohmann::json no_model = manifest();
    no_model["model"] = "";
    EXPECT_EQ(rules_error(no_model), "unsupported rules manifest");
    no_model["model"] = std::string(257, 'm');
    EXPECT_EQ(announcer_error(no_model), "unsupported announcer manifest");
    no_model["model"] = std::string(256, 'm');
    EXPECT_EQ(rules_error(no_model), "");
}

TEST(RulesManifest, ByteLimits) {
    const std::string base = manifest().dump();
    // JSON allows trailing spaces, so the padding changes the size and nothing else. One more
    // space is refused, so the limit itself is still accepted.
    const std::string at_limit =
        base + std::string(RulesManifest::kMaxRulesBytes - base.size(), ' ');
    EXPECT_TRUE(RulesManifest::parse(at_limit));
    EXPECT_EQ(RulesManifest::parse(at_limit + " ").error(), "rules manifest too large");

    const std::string announcer =
        base + std::string(RulesManifest::kMaxAnnouncerBytes - base.size(), ' ');
    EXPECT_TRUE(RulesManifest::parse_announcer(announcer));
    EXPECT_EQ(RulesManifest::parse_announcer(announcer + " ").error(),
              "announcer manifest too large");
}

// One set of metadata that goes through both parsers. name becomes part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct ClipCase {
    std::string name;
    std::uint64_t duration;
    std::uint64_t bytes;
    std::string digest;
    bool rules_ok;
    bool announcer_ok;
};

class ClipLimitTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipLimitTest, RulesAndAnnouncerRanges) {
    const ClipCase& c = GetParam();
    // Both texts are the right ones for their keys, so only duration, bytes or digest can decide
    // the result.
    const auto rules =
        manifest({{"rally", clip(spoken_text(Kind::Rally), c.duration, c.bytes, c.digest)}});
    EXPECT_EQ(rules_error(rules), c.rules_ok ? "" : "invalid rules clip metadata");
    const auto announcer = manifest({{"begin", clip("Begin.", c.duration, c.bytes, c.digest)}});
    EXPECT_EQ(announcer_error(announcer), c.announcer_ok ? "" : "invalid announcer clip metadata");
}

// Each limit is tried at its last accepted value and one step beyond, with the other values valid
// for both parsers. Cues may last 150 to 20000 ms and take up to 2097152 bytes; rules clips 500 to
// 60000 ms and up to 8388608. So 20001 ms passes as a rules clip and fails as a cue. Both need at
// least 44 bytes and 64 hex digits in either case.
INSTANTIATE_TEST_SUITE_P(
    Limits, ClipLimitTest,
    ::testing::Values(ClipCase{"d149", 149, 100, kDigest, false, false},
                      ClipCase{"d150", 150, 100, kDigest, false, true},
                      ClipCase{"d499", 499, 100, kDigest, false, true},
                      ClipCase{"d500", 500, 100, kDigest, true, true},
                      ClipCase{"d20000", 20000, 100, kDigest, true, true},
                      ClipCase{"d20001", 20001, 100, kDigest, true, false},
                      ClipCase{"d60000", 60000, 100, kDigest, true, false},
                      ClipCase{"d60001", 60001, 100, kDigest, false, false},
                      ClipCase{"b43", 1000, 43, kDigest, false, false},
                      ClipCase{"b44", 1000, 44, kDigest, true, true},
                      ClipCase{"b2097152", 1000, 2097152, kDigest, true, true},
                      ClipCase{"b2097153", 1000, 2097153, kDigest, true, false},
                      ClipCase{"b8388608", 1000, 8388608, kDigest, true, false},
                      ClipCase{"b8388609", 1000, 8388609, kDigest, false, false},
                      ClipCase{"digest63", 1000, 100, std::string(63, 'a'), false, false},
                      ClipCase{"digest65", 1000, 100, std::string(65, 'a'), false, false},
                      ClipCase{"digestG", 1000, 100, std::string(63, 'a') + "g", false, false},
                      ClipCase{"digestUpper", 1000, 100,
                               std::string(32, 'F') + std::string(32, '9'), true, true}),
    [](const auto& info) { return info.param.name; });

TEST(RulesManifest, ClipKeysAndTexts) {
    // The raw instructions lack the title, so they differ from the spoken text and are refused.
    EXPECT_EQ(rules_error(
                  manifest({{"rally", clip(std::string(Kind(Kind::Rally).spec().instructions))}})),
              "invalid rules clip metadata");
    EXPECT_EQ(rules_error(manifest({{"Rally", clip(spoken_text(Kind::Rally))}})),
              "unknown rules game");
    // An unknown cue gets the same message as bad metadata, whereas the rules parser has a
    // separate one for an unknown game.
    EXPECT_EQ(announcer_error(manifest({{"count_0", clip("Five.")}})),
              "invalid announcer clip metadata");
    EXPECT_EQ(announcer_error(manifest({{"count_5", clip("Four.")}})),
              "invalid announcer clip metadata");
    // One bad clip refuses the whole manifest, whatever its key order.
    EXPECT_EQ(
        rules_error(manifest({{"rally", clip(spoken_text(Kind::Rally))}, {"zzz", clip("x")}})),
        "unknown rules game");

    nlohmann::json all = nlohmann::json::object();
    for (const KindSpec& row : catalogue())
        all[std::string(row.id)] = clip(spoken_text(row.kind));
    const auto full = RulesManifest::parse(manifest(all).dump());
    ASSERT_TRUE(full) << full.error();
    // Pins the size of the catalogue: adding or removing a game, or giving two rows the same id,
    // changes this count.
    EXPECT_EQ(full->clips.size(), 82u);
    EXPECT_TRUE(std::is_sorted(full->clips.begin(), full->clips.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));

    nlohmann::json cues = nlohmann::json::object();
    for (std::string_view key :
         {"attention", "count_5", "count_4", "count_3", "count_2", "count_1", "begin",
          "ten_seconds", "eliminated", "ended", "winner", "no_winner"})
        cues[std::string(key)] = clip(std::string(*announcer_text(key)), 2000);
    EXPECT_EQ(announcer_error(manifest(cues)), "");
}

// The countdown is the clip's duration plus 7000 ms, capped at 61500, and a game without a clip
// gets 18000. So 12000 gives 19000, while 58000 would give 65000 and is cut to 61500.
TEST(RulesManifest, Countdown) {
    auto m = RulesManifest::parse(
        manifest({{"rally", clip(spoken_text(Kind::Rally), 12000)},
                  {"pulse_timing", clip(spoken_text(Kind::PulseTiming), 58000)}})
            .dump());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->countdown_ms(Kind::Rally), 19000u);
    EXPECT_EQ(m->countdown_ms(Kind::PulseTiming), 61500u);
    EXPECT_EQ(m->countdown_ms(Kind::NeonSignal), 18000u);
    // Set by hand, since parse refuses durations above 60000. A wrapped sum would be 6999, which
    // the cap would let through.
    m->clips["rally"].duration_ms = UINT64_MAX;  // saturates instead of wrapping
    EXPECT_EQ(m->countdown_ms(Kind::Rally), 61500u);
}

}  // namespace
}  // namespace kovali_gameplay
