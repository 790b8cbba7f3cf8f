/*
 * Feeds hand-built speech events to a Conversation that has just asked "hi there" and checks the
 * transcript, status, returned paths and whether a reply is still awaited. The table covers reply
 * text, clip numbering, muting and errors; the plain tests after it cover foreign events, the
 * request life cycle, the line limit and typed input. ev and asked use the same speaker and
 * request id, so an event passes apply's filter unless a test alters it.
 */
#include "kovali/companion/conversation.hpp"

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kovali::dialogue::Conversation;
using protocol::NpcSpeechEvent;

constexpr std::uint32_t kPlayer = 7;
// The largest 32-bit id works like any other, since Conversation marks "no target" with an empty
// optional, not a reserved number.
constexpr std::uint32_t kYuvo = 0xFFFFFFFFU;

NpcSpeechEvent ev(std::string stage, std::string text = "", std::uint32_t sequence = 0,
                  std::uint32_t chunks = 0, std::string url = "") {
    NpcSpeechEvent e;
    e.entity_id = kYuvo;
    e.player_id = kPlayer;
    e.utterance_id = "req-1";
    e.stage = std::move(stage);
    e.text = std::move(text);
    e.sequence = sequence;
    e.audio_chunks = chunks;
    e.audio_url = std::move(url);
    return e;
}

Conversation asked(bool muted = false) {
    Conversation c;
    c.muted = muted;
    // The surrounding spaces show that start trims the line: the transcript gets "You: hi there".
    c.input = "  hi there ";
    c.start(kYuvo, "Yuvo", "req-1");
    return c;
}

struct ApplyCase {
    const char* name;
    bool muted;
    std::vector<NpcSpeechEvent> events;
    std::vector<std::string> lines;
    std::string status;
    std::vector<std::optional<std::string>> paths;  // what each event returned
    // False once a complete, single audio or error event has reset awaiting.
    bool still_awaiting;
    friend void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }
};

class ConversationApply : public testing::TestWithParam<ApplyCase> {};

TEST_P(ConversationApply, FollowsTheReply) {
    const ApplyCase& c = GetParam();
    Conversation conv = asked(c.muted);
    std::vector<std::optional<std::string>> paths;
    // Events go in order to the same conversation, so an early one decides how later ones are
    // treated.
    for (const NpcSpeechEvent& e : c.events)
        paths.push_back(conv.apply(e, kPlayer));
    EXPECT_EQ(std::vector<std::string>(conv.lines.begin(), conv.lines.end()), c.lines);
    EXPECT_EQ(conv.status, c.status);
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(conv.awaiting.has_value(), c.still_awaiting);
}

const std::optional<std::string> none;

// No name generator is passed, so GoogleTest numbers the cases and their names may hold spaces and
// colons. In the clip case, 1 is taken, 128 is out of range and the second 1 is a repeat; complete
// then sets the total to 2, which drops clip 2 but still lets 0 through after the wait has ended.
// With 129 clips the text is shown first, then the request is invalidated, so the following chunk
// no longer matches. In the muted case the single clip already set the total to 1, so the complete
// event is ignored.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, ConversationApply,
    testing::Values(
        ApplyCase{"a delta that does not extend the reply is ignored",
                  false,
                  {ev("text_delta", "Hel"), ev("text_delta", "Hello"), ev("text_delta", "Help")},
                  {"You: hi there", "Yuvo: Hello"},
                  "Preparing speech...",
                  {none, none, none},
                  true},
        ApplyCase{"a delta after the final text is ignored",
                  false,
                  {ev("text", "Hi"), ev("text_delta", "Hi and more")},
                  {"You: hi there", "Yuvo: Hi"},
                  "Preparing speech...",
                  {none, none},
                  true},
        ApplyCase{"thinking after the reply began keeps the status",
                  false,
                  {ev("thinking"), ev("text_delta", "A"), ev("thinking")},
                  {"You: hi there", "Yuvo: A"},
                  "Preparing speech...",
                  {none, none, none},
                  true},
        ApplyCase{"complete without clips or text",
                  false,
                  {ev("complete", "", 0, 0)},
                  {"You: hi there"},
                  "Ready to talk",
                  {none},
                  false},
        ApplyCase{"complete with text but no clips",
                  false,
                  {ev("complete", "Done", 0, 0)},
                  {"You: hi there", "Yuvo: Done"},
                  "Text reply (speech unavailable)",
                  {none},
                  false},
        ApplyCase{"too many clips abandons the request",
                  false,
                  {ev("complete", "x", 0, 129), ev("audio_chunk", "x", 0, 0, "/a0")},
                  {"You: hi there", "Yuvo: x"},
                  "Speech response too large",
                  {none, none},
                  false},
        ApplyCase{"clips: out of range, repeated and beyond the total are ignored",
                  false,
                  {ev("audio_chunk", "", 1, 0, "/a1"), ev("audio_chunk", "", 128, 0, "/a128"),
                   ev("audio_chunk", "", 1, 0, "/a1"), ev("complete", "", 0, 2),
                   ev("audio_chunk", "", 2, 0, "/a2"), ev("audio_chunk", "", 0, 0, "/a0")},
                  {"You: hi there"},
                  "Loading speech...",
                  {std::string("/a1"), none, none, none, none, std::string("/a0")},
                  false},
        ApplyCase{"a single clip ends the wait",
                  false,
                  {ev("audio", "Hey", 0, 0, "/one")},
                  {"You: hi there", "Yuvo: Hey"},
                  "Loading speech...",
                  {std::string("/one")},
                  false},
        ApplyCase{"muted: clips are announced but not fetched",
                  true,
                  {ev("audio", "Hey", 0, 0, "/one"), ev("complete", "Hey", 0, 1)},
                  {"You: hi there", "Yuvo: Hey"},
                  "Speech muted",
                  {none, none},
                  false},
        ApplyCase{"an error shows its text and ends the request",
                  false,
                  {ev("error", "Companion offline"), ev("text", "late")},
                  {"You: hi there"},
                  "Companion offline",
                  {none, none},
                  false}));

// The first three events fail the id checks; "sing" passes them but matches no stage, so it too
// leaves the one typed line and the status as they were.
TEST(Conversation, IgnoresEventsOfOthers) {
    Conversation conv = asked();
    NpcSpeechEvent other_player = ev("text", "x");
    other_player.player_id = 8;
    NpcSpeechEvent other_speaker = ev("text", "x");
    other_speaker.entity_id = 3;
    NpcSpeechEvent other_request = ev("text", "x");
    other_request.utterance_id = "req-0";
    NpcSpeechEvent unknown = ev("sing", "x");
    for (const NpcSpeechEvent& e : {other_player, other_speaker, other_request, unknown})
        EXPECT_EQ(conv.apply(e, kPlayer), std::nullopt);
    EXPECT_EQ(conv.lines.size(), 1U);
    EXPECT_EQ(conv.status, "Thinking...");
}

TEST(Conversation, StartCloseAndInvalidate) {
    Conversation conv = asked();
    EXPECT_EQ(conv.generation, 1U);
    EXPECT_EQ(conv.awaiting, "req-1");
    EXPECT_EQ(conv.input, "");
    conv.invalidate();
    EXPECT_EQ(conv.generation, 2U);
    EXPECT_FALSE(conv.utterance);
    // invalidate leaves status, target and transcript alone, which is why the next start adds a
    // second line.
    EXPECT_EQ(conv.status, "Thinking...");
    conv.input = "again";
    conv.start(kYuvo, "Yuvo", "req-2");
    EXPECT_EQ(conv.lines.size(), 2U) << "the same target keeps the transcript";
    conv.close();
    EXPECT_FALSE(conv.target);
    EXPECT_EQ(conv.status, "");
    // close keeps name and lines; the transcript goes only when the next start finds no target.
    EXPECT_EQ(conv.name, "Yuvo");
    EXPECT_EQ(conv.lines.size(), 2U);
    conv.input = "new";
    conv.start(kYuvo, "Yuvo", "req-3");
    EXPECT_EQ(conv.lines.size(), 1U) << "a new target starts a new transcript";
}

TEST(Conversation, KeepsTheLastEightLines) {
    Conversation conv;
    for (int i = 0; i < 9; ++i)
        conv.push_line(std::to_string(i));
    ASSERT_EQ(conv.lines.size(), 8U);
    // Lines "0" to "8" were pushed, and the ninth drove out "0".
    EXPECT_EQ(conv.lines.front(), "1");
}

TEST(Conversation, TypedTextDropsControlsAndStopsAt400) {
    Conversation conv;
    // The literal is split because a hex escape swallows any hex digits after it, so the "c" and
    // "d" must start new pieces. Tab, 0x7f and U+0085 are dropped, while the two-byte letter at
    // the end stays.
    conv.append_input(
        "a\tb\x7f"
        "c\xc2\x85"
        "d\xc3\xa9");
    EXPECT_EQ(conv.input, "abcd\xc3\xa9");
    // Characters are counted, not bytes: 398 plus two of the three accented letters makes 400,
    // though the string is then 402 bytes long.
    conv.input = std::string(398, 'x');
    conv.append_input("\xc3\xa9\xc3\xa9\xc3\xa9");
    EXPECT_EQ(conv.input, std::string(398, 'x') + "\xc3\xa9\xc3\xa9");
}

}  // namespace
