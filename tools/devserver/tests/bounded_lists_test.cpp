// What a client makes the devserver keep stays bounded: texts are cut whole characters at a
// time, the chat keeps its newest records, and the server's observations drop their oldest.

#include "bounded_lists.hpp"

#include <string>

#include <gtest/gtest.h>

#include "chat_replies.hpp"
#include "game_session.hpp"
#include "observations_bound.hpp"

namespace devserver {
namespace {

TEST(BoundedLists, TextsAreCutWholeCharactersAtATime) {
    struct Case {
        std::string text;
        std::size_t most;
        std::string kept;
    };
    // Limits count characters, not bytes: the second text with an accent, cut to 2, keeps three
    // bytes, since its accented letter takes two, and the four-byte character fits whole in a
    // limit of 1.
    const Case cases[] = {
        {"hello", 10, "hello"},
        {"hello", 5, "hello"},
        {"hello", 3, "hel"},
        {"", 0, ""},
        {"h\xc3\xa9llo", 2, "h\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 2, "\xe2\x82\xac\xe2\x82\xac"},
        {"\xf0\x9f\x98\x80x", 1, "\xf0\x9f\x98\x80"},
        {"ab", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_text(c.text, c.most), c.kept) << c.text << " to " << c.most;
}

protocol::ClientMessage say(std::string line) {
    protocol::ClientCommand command;
    command.type = protocol::client_command::CommandType::Say;
    command.payload = std::move(line);
    command.request_id = "chat-1";
    return protocol::ClientMessage{std::move(command)};
}

TEST(BoundedLists, TheChatKeepsItsNewestRecordsAndCutsLongLines) {
    ChatReplies chat(1, 2, false);
    for (int i = 0; i < 1000; ++i)
        (void)chat.answer(say("line " + std::to_string(i)));
    // The long line is plain ASCII, one byte a character, so the byte sizes below can be compared
    // with a limit counted in characters.
    const auto replies = chat.answer(say(std::string(10'000, 'x')));
    const ChatHeard& heard = chat.heard();
    ASSERT_LT(heard.lines.size(), 100U);
    // A line and its target share an index, so both lists have to be trimmed together.
    EXPECT_EQ(heard.lines.size(), heard.targets.size());
    // The long line was said last and sits at the back, which puts the last line of the loop,
    // number 999, just before it.
    EXPECT_EQ(heard.lines[heard.lines.size() - 2], "line 999");
    EXPECT_EQ(heard.lines.back().size(), kKeptTextMost);
    const auto& echo = std::get<protocol::ChatEvent>(*replies.at(0).payload);
    EXPECT_EQ(echo.text.size(), kKeptTextMost) << "the line said back is cut as kept";
}

// A client that keeps talking while it reads nothing leaves a bounded backlog of replies.
TEST(BoundedLists, ASessionsRepliesWaitingToBeSentAreBounded) {
    GameSession session(1, "avatar.vrm");
    // Nothing is taken from the session during the loop, so the replies to all 5000 lines compete
    // for the backlog.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(session.receive(say("line " + std::to_string(i)).encode_to_vec()));
    const auto waiting = session.take_outgoing();
    EXPECT_LT(waiting.size(), 1024U);
    const auto last = protocol::ServerMessage::decode(waiting.back());
    ASSERT_TRUE(last && last->payload);
    EXPECT_TRUE(std::holds_alternative<protocol::ChatEvent>(*last->payload)) << "the newest stay";
}

TEST(BoundedLists, ObservationsDropTheirOldestFrames) {
    Observations seen;
    for (std::uint32_t i = 0; i < 100'000; ++i) {
        // Each frame holds the low two bytes of its step, lowest first: the last step, 99999, is
        // 0x1869f and gives 0x9f, 0x86.
        seen.ws_frames.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
        seen.music_ranges.push_back(std::to_string(i));
        bound_observations(seen);
    }
    // A list may grow past kObservedMost between trims, but never to twice that, and a trim must
    // leave at least kObservedMost frames.
    EXPECT_GE(seen.ws_frames.size(), kObservedMost);
    EXPECT_LT(seen.ws_frames.size(), 2 * kObservedMost);
    EXPECT_LT(seen.music_ranges.size(), 2 * kObservedMost);
    EXPECT_EQ(seen.ws_frames.back(), (std::vector<std::uint8_t>{0x9f, 0x86}));
    EXPECT_EQ(seen.music_ranges.back(), "99999");
}

}  // namespace
}  // namespace devserver
