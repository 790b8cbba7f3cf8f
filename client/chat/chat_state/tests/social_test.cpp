/*
 * Pins how messages from the server are read and how the list of memories is laid out as text.
 * `parse_social` takes a kind and a JSON document, refuses oversized or malformed input, and
 * yields one alternative of `Social`, with text cleaned and lists and numbers bounded.
 * `memories_text` then turns the residents from such a message into a page. Errors in a single
 * list entry cost only that entry, while errors in the JSON itself cost the whole message.
 */
#include "kovali/chat/social.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kovali::chat_state;
using nlohmann::json;

// A document of exactly `size` bytes: a notice whose text is padded with spaces after "hi".
std::string notice_of_size(std::size_t size) {
    // This base is 13 bytes long, and the padding goes in just before the closing quote, so the
    // result stays valid JSON. `size` must be at least 13, because the unsigned subtraction would
    // wrap below that.
    std::string doc = R"({"text":"hi"})";
    doc.insert(doc.size() - 2, size - doc.size(), ' ');
    return doc;
}

TEST(ParseSocial, DocumentsOver256KiBAreDropped) {
    // 262,144 is 256 times 1024, and a document of exactly that size is still read. The padding
    // vanishes when the text is cleaned, which leaves `hi`.
    EXPECT_EQ(parse_social("notice", notice_of_size(262'144)), Social(Notice{"hi"}));
    EXPECT_EQ(parse_social("notice", notice_of_size(262'145)), std::nullopt);
}

TEST(ParseSocial, NoticesNeedText) {
    struct Case {
        const char* kind;
        const char* json;
        std::optional<Social> expected;
    };
    const Case cases[] = {
        {"notice", R"({"text":"  Hello\u0007there "})", Notice{"Hello there"}},
        {"voice_error", R"({"text":"Voice failed"})", Notice{"Voice failed"}},
        {"notice", R"({"text":"   "})", std::nullopt},
        {"notice", R"({"text":5})", std::nullopt},
        {"notice", R"(["text"])", std::nullopt},
        {"notice", R"({"text":"a"} x)", std::nullopt},
        {"notice", R"({"text":"a","text":"b"})", std::nullopt},
        {"notice", R"({"other":{"k":1,"k":2},"text":"a"})", std::nullopt},
        {"notice", "", std::nullopt},
        {"unknown", R"({"text":"a"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(parse_social(c.kind, c.json), c.expected);
    }
}

TEST(ParseSocial, NoticeTextIsCutTo240Characters) {
    const json doc{{"text", std::string(300, 'z')}};
    // The document holds 300 letters, and the notice keeps the first 240.
    EXPECT_EQ(parse_social("notice", doc.dump()), Social(Notice{std::string(240, 'z')}));
}

TEST(ParseSocial, ForgottenMessages) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The checks have an order: `removed` being false comes first, then `all` being true, then the
    // name. Only real booleans count, so `"no"` does not mean that nothing was removed and `"yes"`
    // does not mean everyone. Without a usable name, or even without an object, a general message
    // is still given.
    const Case cases[] = {
        {R"({"removed":false,"all":true,"name":"Ana"})", "Nothing to forget."},
        {R"({"all":true,"name":"Ana"})", "Everyone has forgotten what they knew about you."},
        {R"({"removed":true,"name":" Ana "})", "Ana has forgotten what they knew about you."},
        {R"({"removed":"no","name":"Ana"})", "Ana has forgotten what they knew about you."},
        {R"({"all":"yes"})", "Forgotten."},
        {R"([])", "Forgotten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(parse_social("forgotten", c.json), Social(Forgotten{c.message}));
    }
}

// Builds one resident with numbered ids, so a test can tell from the last kept entry where a list
// was cut.
json resident(int index, int memories) {
    json r{{"persona", "p" + std::to_string(index)},
           {"name", "Resident " + std::to_string(index)},
           {"summary", "s"},
           {"bond", {{"familiarity", 1}, {"rapport", -2}, {"trust", 3}}}};
    // Starting from an explicit array matters for a count of 0: a default json value would stay
    // null instead of becoming an empty list.
    json list = json::array();
    for (int m = 0; m < memories; ++m)
        list.push_back({{"id", "m" + std::to_string(m)}, {"kind", "fact"}, {"text", "t"}});
    r["memories"] = list;
    return r;
}

TEST(ParseSocial, MemoriesKeepAt64ResidentsAnd48MemoriesEach) {
    json residents = json::array();
    // 70 residents with 50 memories exceed both limits. At under 40 bytes a memory, the 3,500 of
    // them stay well below the 256 KiB limit, so it is the count limits that act here.
    for (int i = 0; i < 70; ++i)
        residents.push_back(resident(i, 50));
    const auto got = parse_social("memories", json{{"residents", residents}}.dump());
    ASSERT_TRUE(got);
    const auto& list = std::get<Memories>(*got).residents;
    ASSERT_EQ(list.size(), 64u);
    EXPECT_EQ(list.back().name, "Resident 63");
    EXPECT_EQ(list[0].memories.size(), 48u);
    EXPECT_EQ(list[0].memories.back().id, "m47");
    EXPECT_EQ(list[0].familiarity, 1);
    EXPECT_EQ(list[0].rapport, -2);
    EXPECT_EQ(list[0].trust, 3);
}

TEST(ParseSocial, ResidentsWithoutNamesAndMemoriesWithoutTextAreDropped) {
    // The bare number and the resident with a blank name are dropped, as are Ana's memory without
    // text and her bare string. Bo stays, but with no memories, because his are an object and not
    // an array.
    const char* doc = R"({"residents":[
        5,
        {"name":"  "},
        {"name":"Ana","memories":[{"id":"a"},{"id":"b","text":"kept"},"x"]},
        {"name":"Bo","memories":{"id":"c","text":"not a list"}}
    ]})";
    const auto got = parse_social("memories", doc);
    ASSERT_TRUE(got);
    const auto& list = std::get<Memories>(*got).residents;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Ana");
    ASSERT_EQ(list[0].memories.size(), 1u);
    EXPECT_EQ(list[0].memories[0], (Memory{"b", "", "kept"}));
    EXPECT_TRUE(list[1].memories.empty());
    // The 48 read are the first 48 elements, before the ones without text are dropped.
    json many = json::array();
    // Elements 0 to 46 have no text. The first 48 elements reach up to index 47, so `t47` is the
    // one that survives, and 48 to 59 are never looked at.
    for (int m = 0; m < 60; ++m)
        many.push_back(m < 47 ? json{{"id", "x"}} : json{{"text", "t" + std::to_string(m)}});
    const auto cut = parse_social(
        "memories", json{{"residents", {{{"name", "Cy"}, {"memories", many}}}}}.dump());
    ASSERT_TRUE(cut);
    const auto& cy = std::get<Memories>(*cut).residents.at(0);
    ASSERT_EQ(cy.memories.size(), 1u);
    EXPECT_EQ(cy.memories[0].text, "t47");
}

TEST(ParseSocial, MemoriesNeedAResidentsArray) {
    EXPECT_EQ(parse_social("memories", R"({"residents":{}})"), std::nullopt);
    EXPECT_EQ(parse_social("memories", R"({})"), std::nullopt);
    // An empty array is a valid answer meaning that nobody remembers anything, which has to stay
    // distinct from a message without the list.
    EXPECT_EQ(parse_social("memories", R"({"residents":[]})"), Social(Memories{}));
}

TEST(ParseSocial, BondValuesAreTruncatedAndSaturated) {
    // Fractions are cut toward zero, so -3.9 becomes -3. Converting a double outside the range of
    // a 64-bit integer is undefined in C++, so such values have to be clamped before the
    // conversion. A number given as a string counts as 0.
    const char* doc = R"({"residents":[{"name":"Ana","bond":
        {"familiarity":-3.9,"rapport":1e300,"trust":-1e300}},
        {"name":"Bo","bond":{"familiarity":"5","rapport":9223372036854775807}},
        {"name":"Cy","familiarity":4}]})";
    const auto got = parse_social("memories", doc);
    ASSERT_TRUE(got);
    const auto& list = std::get<Memories>(*got).residents;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].familiarity, -3);
    EXPECT_EQ(list[0].rapport, INT64_MAX);
    EXPECT_EQ(list[0].trust, INT64_MIN);
    EXPECT_EQ(list[1].familiarity, 0);
    EXPECT_EQ(list[1].rapport, INT64_MAX);  // read as the nearest double, 2^63
    EXPECT_EQ(list[2].familiarity, 0);      // outside "bond"
}

TEST(ParseSocial, TextFieldsAreCutToTheirLimits) {
    // Each field is longer than its own limit, so a mix-up of two limits would show in the sizes
    // below. In the nested braces, lists of key and value pairs become objects, and the extra pair
    // around them makes an array of one.
    const json doc{{"residents",
                    {{{"persona", std::string(200, 'p')},
                      {"name", std::string(60, 'n')},
                      {"summary", std::string(700, 's')},
                      {"memories",
                       {{{"id", std::string(100, 'i')},
                         {"kind", std::string(30, 'k')},
                         {"text", std::string(250, 't')}}}}}}}};
    const auto got = parse_social("memories", doc.dump());
    ASSERT_TRUE(got);
    const Remembered& r = std::get<Memories>(*got).residents.at(0);
    EXPECT_EQ(r.persona.size(), 160u);
    EXPECT_EQ(r.name.size(), 48u);
    EXPECT_EQ(r.summary.size(), 600u);
    EXPECT_EQ(r.memories.at(0).id.size(), 96u);
    EXPECT_EQ(r.memories.at(0).kind.size(), 24u);
    EXPECT_EQ(r.memories.at(0).text.size(), 240u);
}

TEST(ParseSocial, IdentifyNeedsASubjectThatFits32Bits) {
    struct Case {
        const char* json;
        std::optional<Social> expected;
    };
    // 4294967295 is the largest 32-bit value and one more is refused instead of wrapping to 0. The
    // type of the JSON number matters as well: 1.0 is whole but written as a floating-point
    // number, so it is refused. A missing name is accepted and left empty.
    const Case cases[] = {
        {R"({"subject":4294967295,"name":"Ana"})", Identify{"Ana", 4294967295u}},
        {R"({"subject":0})", Identify{"", 0}},
        {R"({"subject":4294967296,"name":"Ana"})", std::nullopt},
        {R"({"subject":-1})", std::nullopt},
        {R"({"subject":3.5})", std::nullopt},
        {R"({"subject":1.0})", std::nullopt},
        {R"({"subject":"7"})", std::nullopt},
        {R"({"name":"Ana"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(parse_social("identify", c.json), c.expected);
    }
}

TEST(ParseSocial, SettingsListTheServersVoices) {
    const char* doc = R"({"voices":[{"id":"a"},{"id":"","label":"Empty"},{"id":"b","label":"Bee"},
        7],"voice":"b","stt":true,"tts":"yes"})";
    const auto got = parse_social("settings", doc);
    ASSERT_TRUE(got);
    // Voice `a` has no label and takes its id instead; the entry with an empty id and the bare 7
    // are dropped. `tts` is a string, not a boolean, so it reads as false.
    const ServerSettings expected{{{"a", "a"}, {"b", "Bee"}}, "b", true, false};
    EXPECT_EQ(std::get<ServerSettings>(*got), expected);

    json voices = json::array();
    // 40 voices are offered and 32 are kept.
    for (int i = 0; i < 40; ++i)
        voices.push_back({{"id", "v" + std::to_string(i)}});
    const auto many = parse_social("settings", json{{"voices", voices}}.dump());
    ASSERT_TRUE(many);
    EXPECT_EQ(std::get<ServerSettings>(*many).voices.size(), 32u);

    // Unlike memories without their array, settings with an unusable voice list are still
    // accepted, with the default values.
    EXPECT_EQ(parse_social("settings", R"({"voices":"a"})"), Social(ServerSettings{}));
}

// Counts from 1 so that names and texts match the numbers printed on the page. The first memory
// has an empty kind, which makes the page fall back to `[memory]`.
std::vector<Remembered> residents(int count, int memories) {
    std::vector<Remembered> list;
    for (int i = 1; i <= count; ++i) {
        Remembered r;
        r.name = "R" + std::to_string(i);
        for (int m = 1; m <= memories; ++m)
            r.memories.push_back({"m", m == 1 ? "" : "fact", "text " + std::to_string(m)});
        list.push_back(r);
    }
    return list;
}

TEST(MemoriesText, EmptyList) {
    // With no residents the page counter and the forget commands are left out, since there is
    // nothing to turn to or forget.
    EXPECT_EQ(memories_text({}, 0),
              "WHAT PEOPLE REMEMBER ABOUT YOU\n\nNobody remembers anything about you yet.\n\n"
              "Esc close");
}

// The leading newline makes the blank line above the footer, and the text ends without one.
const std::string kFooter =
    "\nPgUp / PgDn page  |  /forget <name> <number>  |  /forget <name>  |  /forget all  |  Esc "
    "close";

TEST(MemoriesText, APagePastTheEndShowsTheLast) {
    // Three residents fit on a page, so seven make pages of 3, 3 and 1. The page argument counts
    // from 0 and the heading from 1: page 5 is clamped to index 2 and shown as 3/3.
    const auto list = residents(7, 0);
    EXPECT_EQ(memories_text(list, 5),
              "WHAT PEOPLE REMEMBER ABOUT YOU  (3/3)\n"
              "\nR7  |  familiarity 0  rapport 0  trust 0\n" +
                  kFooter);
    const std::string first = memories_text(list, 0);
    EXPECT_TRUE(first.starts_with("WHAT PEOPLE REMEMBER ABOUT YOU  (1/3)\n\nR1  |"));
    EXPECT_NE(first.find("\nR3  |"), std::string::npos);
    EXPECT_EQ(first.find("\nR4  |"), std::string::npos);
}

TEST(MemoriesText, ShowsEightMemoriesAndCountsTheRest) {
    // Of ten memories eight are printed and the other two are only counted. They keep their
    // position as number, which is the number `/forget` expects.
    auto list = residents(1, 10);
    list[0].summary = "Met at the market";
    list[0].familiarity = 12;
    list[0].rapport = -4;
    // The smallest 64-bit value has no positive counterpart, so printing it by negating first
    // would overflow.
    list[0].trust = INT64_MIN;
    std::string expected =
        "WHAT PEOPLE REMEMBER ABOUT YOU  (1/1)\n"
        "\nR1  |  familiarity 12  rapport -4  trust -9223372036854775808\n"
        "  Met at the market\n"
        "  1. [memory] text 1\n";
    for (int k = 2; k <= 8; ++k)
        expected += "  " + std::to_string(k) + ". [fact] text " + std::to_string(k) + "\n";
    expected += "  ... and 2 more\n" + kFooter;
    EXPECT_EQ(memories_text(list, 0), expected);
}

}  // namespace
