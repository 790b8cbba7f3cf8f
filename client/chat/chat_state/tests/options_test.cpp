/*
 * Pins the saved voice options, the voice settings received from the server, and the requests that
 * connect them. `Options::parse` and `json` form a round trip, and a text that breaks a rule gives
 * the defaults as a whole, never a partly filled result. `ServerSettings` works out the next voice
 * and the current label from the offered list, and `restore_voice` compares that list with the
 * saved choice to decide whether to ask for it again.
 */
#include "kovali/chat/options.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kovali::chat_state;

TEST(Options, ParseReadsTheFileOrFallsBackToTheDefaults) {
    const Options defaults;
    struct Case {
        const char* name;
        std::string text;
        Options expected;
    };
    // The braces list voice, mic, speak and hear, whereas the array form of the text runs mic,
    // speak, hear, voice. Missing keys or elements keep their defaults, but one wrong type or a
    // repeated key discards the valid values too: `mic` is true in the `voice null` case and still
    // ends up false. Unknown keys are tolerated, though not twice.
    const Case cases[] = {
        {"only hear", R"({"hear":false})", {"", false, false, false}},
        {"every key",
         R"({"voice":"v1","hear":false,"speak":true,"mic":true})",
         {"v1", true, true, false}},
        {"an unknown key holding an array",
         R"({"mic":true,"extra":[1,{"a":2}]})",
         {"", true, false, true}},
        {"white space around", " \t\r\n{\"mic\":true}\n ", {"", true, false, true}},
        {"array of one", "[true]", {"", true, false, true}},
        {"array of four", R"([false,true,false,"v"])", {"v", false, true, false}},
        {"empty object", "{}", defaults},
        {"empty array", "[]", defaults},
        {"mic a string", R"({"mic":"true"})", defaults},
        {"mic twice", R"({"mic":true,"mic":true})", defaults},
        {"an unknown key twice", R"({"mic":true,"x":1,"x":2})", defaults},
        {"a letter after the brace", R"({"mic":true}x)", defaults},
        {"five elements", R"([true,true,true,"v",1])", defaults},
        {"voice null", R"({"mic":true,"voice":null})", defaults},
        {"a string", R"("mic")", defaults},
        {"a number", "1", defaults},
        {"empty", "", defaults},
        {"cut off", R"({"mic":tr)", defaults},
        {"a byte order mark", "\xef\xbb\xbf{\"mic\":true}", defaults},
        {"invalid UTF-8 in the voice", "{\"voice\":\"\xff\"}", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Options::parse(c.text), c.expected);
    }
}

TEST(Options, AFileOver1024BytesIsNotRead) {
    std::string text = R"({"mic":true})";
    // Padding goes after the opening brace, where JSON allows white space: 12 bytes plus 1012
    // spaces make exactly 1024. One more space passes the limit and `mic` falls back to false,
    // although the JSON is still valid.
    text.insert(1, 1024 - text.size(), ' ');
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_TRUE(Options::parse(text).mic);
    text.insert(1, " ");
    EXPECT_FALSE(Options::parse(text).mic);
}

TEST(Options, JsonHasFixedKeysInFixedOrder) {
    // This order is not alphabetical, so a plain dump of a sorted JSON object would not reproduce
    // it.
    EXPECT_EQ(Options{}.json(), R"({"mic":false,"speak":false,"hear":true,"voice":""})");
    EXPECT_EQ((Options{"v", true, true, false}).json(),
              R"({"mic":true,"speak":true,"hear":false,"voice":"v"})");
}

TEST(Options, AVoiceIdWithQuotesSurvivesTheRoundTrip) {
    // The quote, the backslash and the newline have to be escaped, while the two-byte character
    // passes through as it is.
    const Options saved{"a\"b\\c\n\xc3\xa9", true, false, true};
    const std::string text = saved.json();
    EXPECT_EQ(text,
              "{\"mic\":true,\"speak\":false,\"hear\":true,\"voice\":\"a\\\"b\\\\c\\n\xc3\xa9\"}");
    EXPECT_EQ(Options::parse(text), saved);
}

TEST(Options, AVoiceIdOfInvalidUtf8IsWrittenReplaced) {
    const Options saved{"a\xff", false, false, true};
    // Since `parse` refuses invalid UTF-8, writing the raw byte would lose the other options at
    // the next load as well. The replacement character keeps the text readable.
    EXPECT_EQ(Options::parse(saved.json()).voice, "a\xef\xbf\xbd");
}

// Builds settings whose labels derive from the ids; `current` need not be in the list, which the
// tests use for an unknown voice.
ServerSettings settings(std::vector<std::string> ids, std::string current) {
    ServerSettings s;
    for (const std::string& id : ids)
        s.voices.push_back({id, "Label " + id});
    s.voice = std::move(current);
    return s;
}

TEST(ServerSettings, NextVoiceCyclesThroughTheList) {
    struct Case {
        std::vector<std::string> voices;
        std::string current;
        std::optional<std::string> next;
    };
    // After the last voice the cycle wraps to the first, and a current voice that is not listed
    // also leads to the first. If the only voice is already in use there is nothing to change to,
    // so no value comes back.
    const Case cases[] = {
        {{"a", "b", "c"}, "b", "c"}, {{"a", "b", "c"}, "c", "a"}, {{"a", "b", "c"}, "z", "a"},
        {{"a"}, "a", std::nullopt},  {{"a"}, "z", "a"},           {{}, "a", std::nullopt},
        {{"a", "b"}, "", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(settings(c.voices, c.current).next_voice(), c.next);
    }
}

TEST(ServerSettings, LabelOfTheCurrentVoice) {
    EXPECT_EQ(settings({"a", "b"}, "b").label(), "Label b");
    // A current voice missing from the list has no label to show, so the word `default` stands in.
    EXPECT_EQ(settings({"a", "b"}, "z").label(), "default");
    EXPECT_EQ(ServerSettings{}.label(), "default");
}

TEST(Options, RestoreVoiceAsksOnlyForAnOfferedDifferentVoice) {
    struct Case {
        const char* name;
        std::string saved;
        ServerSettings server;
        std::optional<std::string> restored;
    };
    // A request is made only if the saved voice is non-empty, is on the server's list and differs
    // from the one in use; the cases break these conditions one at a time.
    const Case cases[] = {
        {"already in use", "b", settings({"a", "b"}, "b"), std::nullopt},
        {"offered and different", "b", settings({"a", "b"}, "a"), "b"},
        {"not offered", "b", settings({"a", "c"}, "a"), std::nullopt},
        {"nothing saved", "", settings({"a", "b"}, "a"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.voice = c.saved;
        EXPECT_EQ(options.restore_voice(c.server), c.restored);
    }
}

TEST(SocialRequests, VoiceAndPrefs) {
    // The id passes through the JSON library, so a quote inside it is escaped and cannot end the
    // string early.
    EXPECT_EQ(choose_voice("v\"1").dump(), R"({"action":"voice","voice":"v\"1"})");
    EXPECT_EQ(prefs(false).dump(), R"({"action":"prefs","hear":false})");
    EXPECT_EQ(prefs(true).dump(), R"({"action":"prefs","hear":true})");
}

}  // namespace
