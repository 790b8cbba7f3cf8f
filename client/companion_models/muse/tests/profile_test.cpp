// The companion profile document: defaults, both forms, every limit and the history lines.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "kovali/companion/profile.hpp"

namespace {

using kovali::muse::Profile;

// Repeats a whole piece, which may be a character of several bytes; std::string's fill constructor
// takes only a single char.
std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// A JSON list of n copies of one element.
std::string list_of(std::string_view element, std::size_t n) {
    // The element must be JSON already. With n = 3 and "{}" the result is [{},{},{}]; with n = 0
    // it is [].
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i)
        out += (i == 0 ? "" : ",") + std::string(element);
    return out + "]";
}

// An acceptable portrait_asset: exactly 64 lower-case hex digits. The cases below vary its length,
// case and digits.
const std::string kHash(64, 'a');

// White space around the document is allowed. The fields are also checked one by one, because
// comparing with defaults() alone would still pass if a default value changed.
TEST(Profile, EmptyObjectIsTheDefaultProfile) {
    const auto profile = Profile::parse(" {} \n");
    ASSERT_TRUE(profile);
    EXPECT_EQ(*profile, Profile::defaults());
    EXPECT_EQ(profile->name, "Rozo");
    EXPECT_EQ(profile->face, 1u);
    EXPECT_FALSE(profile->portrait_asset);
    EXPECT_EQ(profile->initiative, "conversational");
    EXPECT_EQ(profile->voice, "ryan");
    EXPECT_TRUE(profile->notes.empty() && profile->history.empty() && profile->visited.empty());
    EXPECT_EQ(profile->region, "");
    EXPECT_EQ(profile->revision, 0u);
}

// Doubled braces are fmt's escape for a literal brace; the single pair takes the hash. The unknown
// keys "mood" and "colour" are ignored, in a note as well as at the top level.
TEST(Profile, EveryFieldIsReadAndTheNameKeepsItsSpaces) {
    const auto profile = Profile::parse(
        fmt::format(R"({{"name":"  Yuv  ","face":0,"portrait_asset":"{}","initiative":"chatty",)"
                    R"("voice":"vivian","notes":[{{"id":"n1","text":"Likes rain","mood":3}}],)"
                    R"("history":[{{"role":"user","content":"hi"}},7],"visited":["docks","hill"],)"
                    R"("region":"docks","revision":18446744073709551615,"colour":"red"}})",
                    kHash));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "  Yuv  ");
    EXPECT_EQ(profile->face, 0u);
    EXPECT_EQ(profile->portrait_asset, kHash);
    EXPECT_EQ(profile->initiative, "chatty");
    EXPECT_EQ(profile->voice, "vivian");
    EXPECT_EQ(profile->notes, (std::vector<kovali::muse::Note>{{"n1", "Likes rain"}}));
    ASSERT_EQ(profile->history.size(), 2u);
    EXPECT_EQ(profile->history[0]["content"], "hi");
    // History entries are kept as raw JSON, so one that isn't an object survives parsing.
    EXPECT_EQ(profile->history[1], 7);
    EXPECT_EQ(profile->visited, (std::vector<std::string>{"docks", "hill"}));
    EXPECT_EQ(profile->region, "docks");
    // The largest 64-bit unsigned value, which reading through a signed integer or a double would
    // not preserve.
    EXPECT_EQ(profile->revision, 18446744073709551615u);
}

// The position alone decides the field here: name, face, portrait_asset, initiative, voice, notes,
// history, visited, region, revision. Moving a field changes the meaning of documents in this
// form.
TEST(Profile, ArrayFormHoldsTheFieldsInOrderAndAShortOneKeepsTheRestDefault) {
    const auto full =
        Profile::parse(fmt::format(R"(["Ada",0,"{}","quiet","vivian",[],[],["x"],"r",5])", kHash));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name, "Ada");
    EXPECT_EQ(full->portrait_asset, kHash);
    EXPECT_EQ(full->initiative, "quiet");
    EXPECT_EQ(full->visited, std::vector<std::string>{"x"});
    EXPECT_EQ(full->revision, 5u);

    const auto short_form = Profile::parse(R"(["Ada",0])");
    ASSERT_TRUE(short_form);
    // A default-constructed profile must match what the parser leaves in the fields that a short
    // array doesn't reach.
    Profile expected;
    expected.name = "Ada";
    expected.face = 0;
    EXPECT_EQ(*short_form, expected);

    // Eleven elements, one more than there are fields: unlike an unknown key in an object, a
    // surplus element is refused.
    EXPECT_FALSE(Profile::parse(R"(["Ada",0,null,"quiet","ryan",[],[],[],"",5,1])"));
}

// The document may have 65,536 bytes, syntax included. Head and tail take 11 and 2 bytes, so
// 65,523 letters reach the limit exactly and one more exceeds it. The filler sits in region
// because that field accepts a text this long.
TEST(Profile, LengthLimitCountsBytesBeforeReading) {
    const std::string head = R"({"region":")";
    const std::string tail = R"("})";
    const std::string exact = head + std::string(65'536 - head.size() - tail.size(), 'x') + tail;
    // Guards the arithmetic: if the filler were miscounted, the two checks below would no longer
    // sit on either side of the limit.
    ASSERT_EQ(exact.size(), 65'536u);
    EXPECT_TRUE(Profile::parse(exact));
    const std::string over = head + std::string(65'537 - head.size() - tail.size(), 'x') + tail;
    EXPECT_FALSE(Profile::parse(over));
}

// Role "user" is shown as "You"; the other roles here, even the number 7, take the companion's
// name. Three of the six entries give no line: one has no content, one has a number as content and
// one isn't an object.
TEST(Profile, HistoryLinesNameTheSpeakerAndSkipEntriesWithoutTextContent) {
    auto profile =
        Profile::parse(R"({"name":"Ada","history":[{"role":"user","content":"hi"},)"
                       R"({"role":"assistant","content":"hello"},{"role":"user"},{"content":5},)"
                       R"({"role":7,"content":"odd"},"plain"]})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->history_lines(),
              (std::vector<std::string>{"You: hi", "Ada: hello", "Ada: odd"}));
}

// The face tests have a type of this name too; the unnamed namespaces keep the two apart if both
// files are linked into one program.
struct DocumentCase {
    const char* name;
    std::string text;
    bool accepted;
};

class ProfileDocument : public testing::TestWithParam<DocumentCase> {};

// Checks acceptance only, and prints the document on failure. The values read are covered by the
// tests above.
TEST_P(ProfileDocument, IsAcceptedOrRefused) {
    EXPECT_EQ(Profile::parse(GetParam().text).has_value(), GetParam().accepted) << GetParam().text;
}

// The value is inserted as raw JSON, so a string must bring its own quotes.
std::string with(std::string_view key, std::string_view value) {
    return fmt::format(R"({{"{}":{}}})", key, value);
}
// The text goes between quotes without escaping, so a backslash and n passed here reach the parser
// as a line break escape.
std::string note(std::string_view text) {
    return fmt::format(R"({{"id":"n","text":"{}"}})", text);
}

// Most limits are tested as a pair, the last accepted size and the first refused. Name length
// counts characters: 32 two-byte letters pass although they take 64 bytes. A name of white space
// alone is refused, including U+00A0 and U+3000, yet padding around a name is fine. Null is
// accepted for portrait_asset but not for name, and face refuses 1.0 although it equals 1. Notes
// have no array form, unlike the profile itself. A repeated key is refused even when the key is
// unknown and would be ignored if given once.
INSTANTIATE_TEST_SUITE_P(
    Limits, ProfileDocument,
    testing::Values(
        DocumentCase{"name32MultiByte", with("name", '"' + repeat("\xC3\xA9", 32) + '"'), true},
        DocumentCase{"name33MultiByte", with("name", '"' + repeat("\xC3\xA9", 33) + '"'), false},
        DocumentCase{"name33Ascii", with("name", '"' + std::string(33, 'n') + '"'), false},
        DocumentCase{"nameEmpty", with("name", R"("")"), false},
        DocumentCase{"nameSpaces", with("name", R"("   ")"), false},
        DocumentCase{"nameNoBreakSpaces", with("name", R"("\u00a0\u3000")"), false},
        DocumentCase{"nameTab", with("name", R"("a\tb")"), false},
        DocumentCase{"nameLineBreak", with("name", R"("a\nb")"), false},
        DocumentCase{"nameC1Control", with("name", R"("a\u0085b")"), false},
        DocumentCase{"nameDelete", with("name", R"("a\u007fb")"), false},
        DocumentCase{"namePadded", with("name", R"("  Ada  ")"), true},
        DocumentCase{"nameNull", with("name", "null"), false},
        DocumentCase{"portrait64", with("portrait_asset", '"' + kHash + '"'), true},
        DocumentCase{"portrait63", with("portrait_asset", '"' + std::string(63, 'a') + '"'), false},
        DocumentCase{"portrait65", with("portrait_asset", '"' + std::string(65, 'a') + '"'), false},
        DocumentCase{"portraitUpperCase",
                     with("portrait_asset", '"' + std::string(63, 'a') + "A\""), false},
        DocumentCase{"portraitNotHex", with("portrait_asset", '"' + std::string(63, 'a') + "g\""),
                     false},
        DocumentCase{"portraitNull", with("portrait_asset", "null"), true},
        DocumentCase{"portraitNumber", with("portrait_asset", "5"), false},
        DocumentCase{"face0", with("face", "0"), true},
        DocumentCase{"face2", with("face", "2"), false},
        DocumentCase{"faceNegative", with("face", "-1"), false},
        DocumentCase{"faceFractional", with("face", "1.0"), false},
        DocumentCase{"faceText", with("face", R"("1")"), false},
        DocumentCase{"notes32", with("notes", list_of(note("x"), 32)), true},
        DocumentCase{"notes33", with("notes", list_of(note("x"), 33)), false},
        DocumentCase{"history12", with("history", list_of("{}", 12)), true},
        DocumentCase{"history13", with("history", list_of("{}", 13)), false},
        DocumentCase{"historyOfAnyValues",
                     with("history", R"([null,true,-1,1e300,"x",[[]],{"role":{"a":1}}])"), true},
        DocumentCase{"visited32", with("visited", list_of(R"("r")", 32)), true},
        DocumentCase{"visited33", with("visited", list_of(R"("r")", 33)), false},
        DocumentCase{"visitedNumber", with("visited", "[1]"), false},
        DocumentCase{"noteText160", with("notes", list_of(note(std::string(160, 't')), 1)), true},
        DocumentCase{"noteText161", with("notes", list_of(note(std::string(161, 't')), 1)), false},
        DocumentCase{"noteLineBreak", with("notes", list_of(note(R"(a\nb)"), 1)), false},
        DocumentCase{"noteWithoutId", with("notes", R"([{"text":"x"}])"), false},
        DocumentCase{"noteWithoutText", with("notes", R"([{"id":"x"}])"), false},
        DocumentCase{"noteUnknownKey", with("notes", R"([{"id":"x","text":"y","z":[]}])"), true},
        DocumentCase{"noteAsArray", with("notes", R"([["x","y"]])"), false},
        DocumentCase{"initiativeQuiet", with("initiative", R"("quiet")"), true},
        DocumentCase{"initiativeCapital", with("initiative", R"("Quiet")"), false},
        DocumentCase{"anyVoice", with("voice", R"("some other voice")"), true},
        DocumentCase{"revisionNegative", with("revision", "-3"), false},
        DocumentCase{"unknownKey", with("mood", R"({"x":[1,2]})"), true},
        DocumentCase{"repeatedKey", R"({"name":"Ada","name":"Bo"})", false},
        DocumentCase{"repeatedUnknownKey", R"({"mood":1,"mood":2})", false},
        DocumentCase{"trailingText", "{} x", false}, DocumentCase{"notJson", "name=Ada", false},
        DocumentCase{"stringRoot", R"("Ada")", false}, DocumentCase{"empty", "", false}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

}  // namespace
