// The chat's intake of network events, one frame at a time: lines into the log and bubbles,
// typing, spoken-line chunks and their downloads, social replies and a lost connection.
#include <gtest/gtest.h>

#include "support/chat_app.hpp"

namespace {

using chat_test::ChatApp;
namespace network = kovali::network;
using network::Command;

// The stage decides what the event means: the tests here use text, typing, idle and, through
// chunk(), audio_chunk.
protocol::ChatEvent chat_line(std::uint32_t speaker, std::string name, std::string stage,
                              std::string text = {}, std::string utterance = "u1") {
    protocol::ChatEvent event;
    event.speaker_id = speaker;
    event.speaker_name = std::move(name);
    event.stage = std::move(stage);
    event.text = std::move(text);
    event.utterance_id = std::move(utterance);
    return event;
}

protocol::ChatEvent chunk(std::uint32_t speaker, std::uint32_t sequence, std::string url,
                          std::string utterance = "u1") {
    protocol::ChatEvent event = chat_line(speaker, "Ana", "audio_chunk", {}, std::move(utterance));
    event.sequence = sequence;
    event.audio_url = std::move(url);
    return event;
}

// player is the one the reply is meant for and not its sender; the intake compares it with the
// local player.
void social(ChatApp& app, std::uint32_t player, std::string kind, std::string json) {
    protocol::SocialEvent event;
    event.player_id = player;
    event.kind = std::move(kind);
    event.json = std::move(json);
    app.event(kovali::NpcEvent::Social{event});
}

TEST(ChatIntake, LinesGoToTheLogAndTheBubbles) {
    struct Case {
        std::string name;
        std::string text;
        std::string shown_name;  // empty: nothing happens
    };
    // A blank name is replaced by "Someone", but a blank text drops the line whatever the name is.
    // Spaces alone count as blank in both.
    const std::vector<Case> cases = {
        {"Ana", "hello there", "Ana"},
        {"   ", "hello", "Someone"},
        {"", "hello", "Someone"},
        {"Ana", "   ", ""},
        {"Ana", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "|" + c.text);
        ChatApp app;
        // Replies count only after the player has said something; with 0 here the check for one
        // reply below could not pass.
        app.chat().said = 1;
        app.chat_event(chat_line(5, c.name, "text", c.text));
        app.frame();
        const auto& lines = app.chat().log.lines();
        if (c.shown_name.empty()) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(app.chat().bubbles.all().empty());
            // A line that is dropped must not count as a reply either.
            EXPECT_EQ(app.chat().replies, 0u);
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].speaker, c.shown_name);
        ASSERT_TRUE(app.chat().bubbles.all().contains(5));
        EXPECT_EQ(app.chat().bubbles.all().at(5).speaker, c.shown_name);
        EXPECT_EQ(app.chat().replies, 1u);
    }
}

TEST(ChatIntake, NoticesOfOtherFeaturesStandBeforeTheFramesNetworkLines) {
    ChatApp app;
    // Written before the frame, in the way another feature would do it, and with a time of its
    // own: the log has to keep 2.5 and not put the frame's time in its place.
    app.world().resource_mut<engine::ecs::Messages<kovali::ChatNotice>>().write(
        {"Anime look off (F11)", 2.5});
    app.chat_event(chat_line(5, "Ana", "text", "hello there"));
    app.frame();
    const auto& lines = app.chat().log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Anime look off (F11)");
    EXPECT_EQ(lines[0].speaker, "");
    EXPECT_DOUBLE_EQ(lines[0].at, 2.5);
    EXPECT_EQ(lines[1].speaker, "Ana");
    app.frame();
    EXPECT_EQ(app.chat().log.lines().size(), 2u);  // each notice is logged once
}

TEST(ChatIntake, RepliesCountOnlyOthersAfterASend) {
    ChatApp app;
    app.chat_event(chat_line(5, "Ana", "text", "before"));
    app.frame();
    // said is still 0, so Ana's line is nobody's answer, though it came from another player.
    EXPECT_EQ(app.chat().replies, 0u);
    app.chat().said = 1;
    // The player's own line also comes in as an event. Of the two lines in this frame only Ana's
    // may raise the count, from 0 to 1.
    app.chat_event(chat_line(ChatApp::kLocal, "Me", "text", "own line", "u2"));
    app.chat_event(chat_line(5, "Ana", "text", "after", "u3"));
    app.frame();
    EXPECT_EQ(app.chat().replies, 1u);
}

TEST(ChatIntake, OwnTypingShowsNoBubble) {
    ChatApp app;
    app.chat_event(chat_line(ChatApp::kLocal, "Me", "typing"));
    app.chat_event(chat_line(5, "Ana", "typing"));
    app.frame();
    EXPECT_FALSE(app.chat().bubbles.all().contains(ChatApp::kLocal));
    ASSERT_TRUE(app.chat().bubbles.all().contains(5));
    EXPECT_TRUE(app.chat().bubbles.all().at(5).typing);
    // The idle stage ends typing, and as Ana has said nothing her bubble goes with it.
    app.chat_event(chat_line(5, "Ana", "idle"));
    app.frame();
    EXPECT_FALSE(app.chat().bubbles.all().contains(5));
}

TEST(ChatIntake, ChunksAreFetchedOnlyWhileHearing) {
    for (const bool hear : {true, false}) {
        ChatApp app;
        app.chat().options.hear = hear;
        app.chat_event(chunk(5, 0, "/public/audio/a.wav"));
        app.frame();
        const auto fetches = app.net().take_sent<Command::VoiceChunk>();
        if (!hear) {
            EXPECT_TRUE(fetches.empty());
            continue;
        }
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].url, "/public/audio/a.wav");
        // The stream number is the speaker's id and the chunk number is the event's sequence; the
        // result comes back under the same two numbers.
        EXPECT_EQ(fetches[0].stream, 5u);
        EXPECT_EQ(fetches[0].chunk, 0u);
    }
}

TEST(ChatIntake, ARefusedChunkResolvesAsFailed) {
    ChatApp app;
    // The download request itself is turned away, so no result will ever arrive. The clip has to
    // be marked as failed at once, or the utterance would wait for it for good.
    app.net().refuse(true);
    app.chat_event(chunk(5, 0, "/public/audio/a.wav"));
    app.frame();
    const kovali::chat_state::Utterance* utterance = app.chat().voices.current(5);
    ASSERT_NE(utterance, nullptr);
    // The playback passed over the failed clip: nothing to play, the next clip is 1.
    EXPECT_EQ(utterance->queue.next(), 1u);
    EXPECT_FALSE(app.chat().playing.contains(5));
}

TEST(ChatIntake, DownloadResultsReachTheirUtterance) {
    ChatApp app;
    app.chat_event(chunk(5, 0, "/public/audio/a.wav"));
    app.chat_event(chunk(5, 1, "/public/audio/b.wav"));
    app.frame();
    const auto fetches = app.net().take_sent<Command::VoiceChunk>();
    ASSERT_EQ(fetches.size(), 2u);
    // These 100 zero bytes are no WAV file; the checks look at how far the queue gets and whether
    // a playing entry exists, not at sound.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(100, 0);
    // Clip 1 is answered before clip 0, and clip 0 then fails. The queue may not pass 1 until 0 is
    // settled, and the failure has to settle it. Each answer carries the generation of its own
    // request.
    app.event(kovali::NpcEvent::VoiceAudio{bytes, fetches[1].generation, 5, 1});
    app.event(kovali::NpcEvent::VoiceAudio{std::unexpected(std::string("HTTP 404")),
                                           fetches[0].generation, 5, 0});
    app.frame();
    // Both settled: the failed clip passed over, the other handed to the playback's stream.
    const kovali::chat_state::Utterance* utterance = app.chat().voices.current(5);
    ASSERT_NE(utterance, nullptr);
    EXPECT_EQ(utterance->queue.next(), 2u);
    EXPECT_TRUE(app.chat().playing.contains(5));
}

TEST(ChatIntake, SocialRepliesForTheLocalPlayerOnly) {
    ChatApp app;
    social(app, 9, "notice", R"({"text":"* for someone else"})");
    social(app, ChatApp::kLocal, "notice", R"({"text":"* Ana remembers you"})");
    app.frame();
    // Both notices arrive in the same frame, so a count of one shows that the reply for player 9
    // was left out.
    ASSERT_EQ(app.chat().log.lines().size(), 1u);
    // The leading star and space are removed before the text is logged.
    EXPECT_EQ(app.chat().log.lines()[0].text, "Ana remembers you");

    social(app, ChatApp::kLocal, "identify", R"({"subject":7,"name":"Bo"})");
    app.frame();
    ASSERT_TRUE(app.chat().identify);
    EXPECT_EQ(app.chat().identify->subject, 7u);
    EXPECT_EQ(app.chat().identify->name, "Bo");
}

// residents(2) gives {"residents":[{"name":"R0"},{"name":"R1"}]}. The first entry gets no comma,
// and a count of 0 gives an empty list.
std::string residents(int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + std::string(R"({"name":"R)") + std::to_string(i) + R"("})";
    return R"({"residents":)" + list + "]}";
}

TEST(ChatIntake, MemoriesOpenThePanelAndClampItsPage) {
    ChatApp app;
    social(app, ChatApp::kLocal, "memories", residents(7));
    app.frame();
    ASSERT_TRUE(app.chat().memories_panel);
    EXPECT_EQ(app.chat().memories_panel->page, 0u);
    EXPECT_EQ(app.chat().memories.size(), 7u);
    // Seven entries at three to a page fill pages 0 to 2, so this is the last valid page.
    app.chat().memories_panel->page = 2;
    social(app, ChatApp::kLocal, "memories", residents(4));
    app.frame();
    // Four entries leave only pages 0 and 1. The open panel moves from 2 to the nearest page that
    // still exists and does not jump back to the first.
    EXPECT_EQ(app.chat().memories_panel->page, 1u);
}

TEST(ChatIntake, ForgottenRefreshesAnOpenPanel) {
    ChatApp app;
    // The panel has to be open beforehand: the new request is there to refresh what it shows.
    app.chat().memories_panel = kovali::chat::MemoriesPage{};
    social(app, ChatApp::kLocal, "forgotten", R"({"removed":true,"name":"Ana"})");
    app.frame();
    const auto socials = app.net().take_sent<Command::Social>();
    ASSERT_EQ(socials.size(), 1u);
    EXPECT_EQ(socials[0].text, R"({"action":"memories"})");
}

TEST(ChatIntake, AReconnectResendsThePreferenceAndTheVoiceOnce) {
    ChatApp app;
    // Differs from the server's own "a" in the settings below, which is why a voice request is
    // needed at all.
    app.chat().options.voice = "b";
    const std::string settings =
        R"({"voices":[{"id":"a","label":"Alto"},{"id":"b","label":"Bass"}],"voice":"a","stt":true})";
    // The settings arrive twice in each round, yet only one prefs and one voice request may go
    // out; answering each copy would give four. The second round shows that a disconnect makes
    // both due again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        social(app, ChatApp::kLocal, "settings", settings);
        social(app, ChatApp::kLocal, "settings", settings);
        app.frame();
        const auto socials = app.net().take_sent<Command::Social>();
        ASSERT_EQ(socials.size(), 2u);
        EXPECT_EQ(socials[0].text, R"({"action":"prefs","hear":true})");
        EXPECT_EQ(socials[1].text, R"({"action":"voice","voice":"b"})");
        EXPECT_TRUE(app.chat().server.stt);
        app.event(kovali::NpcEvent::Disconnected{});
        app.frame();
        // The server's settings belong to the connection and fall back to their defaults, and
        // prefs_sent is cleared so that the next settings send the preference again.
        EXPECT_FALSE(app.chat().server.stt);
        EXPECT_FALSE(app.chat().prefs_sent);
    }
}

TEST(ChatIntake, DisconnectResetsTheConnectionsParts) {
    ChatApp app;
    app.chat().draft.open = true;
    app.chat().draft.text = "abc";
    // The deadline of 100.0 is far off, so the prompt can vanish below only because of the
    // disconnect and not because it lapsed.
    app.chat().identify = kovali::chat::PendingIdentify{"Bo", 100.0, 7};
    app.chat().bubbles.say(5, "Ana", "hi", 0.0);
    app.chat().log.system("kept", 0.0);
    app.event(kovali::NpcEvent::Disconnected{});
    app.frame();
    EXPECT_FALSE(app.chat().draft.open);
    EXPECT_EQ(app.chat().draft.text, "");
    EXPECT_FALSE(app.chat().identify);
    EXPECT_TRUE(app.chat().bubbles.all().empty());
    // The log outlives the connection: the earlier line stays, and the disconnect adds none of its
    // own.
    EXPECT_EQ(app.chat().log.lines().size(), 1u);
}

}  // namespace
