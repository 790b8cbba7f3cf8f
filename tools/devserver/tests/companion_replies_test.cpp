// The devserver's companion: its scripted spoken reply to a chat line and its profile document,
// read back with the client's own profile reader.

#include "companion_replies.hpp"

#include <gtest/gtest.h>

#include "chat_replies.hpp"
#include "game_session.hpp"
#include "kovali/companion/profile.hpp"

namespace {

using devserver::CompanionReplies;

// Builds the command a client sends to its companion: the payload is JSON text, and the request id
// and target are the values the answer should carry back as utterance_id and entity_id.
protocol::ClientCommand muse(std::string payload, std::string request = "muse-1-1") {
    protocol::ClientCommand command;
    command.type = protocol::client_command::CommandType::Muse;
    command.payload = std::move(payload);
    command.request_id = std::move(request);
    command.target_id = 0xFFFFFFFF;
    return command;
}

// Unpacks an answer that must hold speech events alone; std::get throws on another kind of
// message, which fails the calling test.
std::vector<protocol::NpcSpeechEvent> speeches(const std::vector<protocol::ServerMessage>& out) {
    std::vector<protocol::NpcSpeechEvent> events;
    for (const auto& message : out)
        events.push_back(std::get<protocol::NpcSpeechEvent>(*message.payload));
    return events;
}

// The profile of the one "muse_profile" event answered.
kovali::muse::Profile answered_profile(CompanionReplies& companion, const std::string& request) {
    // A refusal also comes as a single event, so the stage is checked as well as the count; at(0)
    // throws if nothing was answered.
    const auto events = speeches(companion.answer(muse(request)));
    EXPECT_EQ(events.size(), 1U);
    EXPECT_EQ(events.at(0).stage, "muse_profile");
    const auto profile = kovali::muse::Profile::parse(events.at(0).text);
    EXPECT_TRUE(profile) << events.at(0).text;
    // A text that does not parse has already failed the test above; the default profile just lets
    // the caller carry on.
    return profile.value_or(kovali::muse::Profile{});
}

TEST(CompanionReplies, AChatLineGetsAScriptedSpokenReply) {
    // The 7 is the player id, expected back in each event.
    CompanionReplies companion(7);
    const auto events =
        speeches(companion.answer(muse(R"({"action":"chat","text":"hi"})", "client-5-1")));
    std::vector<std::string> stages;
    for (const auto& e : events) {
        stages.push_back(e.stage);
        EXPECT_EQ(e.entity_id, 0xFFFFFFFFU);
        EXPECT_EQ(e.player_id, 7U);
        EXPECT_EQ(e.utterance_id, "client-5-1");
    }
    // The order fixes the indexes used below: 3 is the whole text, 4 and 5 are the audio chunks,
    // and 6 is the closing event.
    EXPECT_EQ(stages, (std::vector<std::string>{"thinking", "text_delta", "text_delta", "text",
                                                "audio_chunk", "audio_chunk", "complete"}));
    EXPECT_EQ(events[3].text, devserver::kCompanionReply);
    // A delta carries a piece of the reply, so the first one must be a prefix of the whole text.
    EXPECT_TRUE(devserver::kCompanionReply.starts_with(events[1].text));
    for (std::uint32_t n = 0; n < 2; ++n) {
        const auto& chunk = events[4 + n];
        EXPECT_EQ(chunk.sequence, n);
        ASSERT_TRUE(chunk.audio_url.starts_with("/public/audio/")) << chunk.audio_url;
        // "/public/audio/" is 14 characters long, so substr(14) leaves the bare name that
        // voice_chunk looks up.
        const auto wav = devserver::voice_chunk(chunk.audio_url.substr(14));
        ASSERT_TRUE(wav) << "served by the devserver";
        // A plain PCM WAV header takes 44 bytes, so a longer file has samples after it.
        EXPECT_GT(wav->size(), 44U);
    }
    EXPECT_EQ(events[6].audio_chunks, 2U);

    // The exchange joins the history the profile replays.
    const auto profile = answered_profile(companion, R"({"action":"profile"})");
    EXPECT_EQ(
        profile.history_lines(),
        (std::vector<std::string>{"You: hi", "Rozo: " + std::string(devserver::kCompanionReply)}));

    // An observe request carries no text, yet its answer runs through the same seven events with
    // the remark in place of the reply.
    const auto remark = speeches(companion.answer(muse(R"({"action":"observe"})")));
    ASSERT_EQ(remark.size(), 7U);
    EXPECT_EQ(remark[3].text, devserver::kCompanionRemark);
}

TEST(CompanionReplies, ChangesComeBackAsAProfileOfTheNextRevision) {
    CompanionReplies companion(7);
    const auto first = answered_profile(companion, R"({"action":"profile"})");
    EXPECT_EQ(first.name, "Rozo");
    EXPECT_EQ(first.revision, 1U);
    EXPECT_EQ(answered_profile(companion, R"({"action":"profile"})").revision, 1U)
        << "asking again changes nothing";

    auto p = answered_profile(companion, R"({"action":"remember","text":"I like tea"})");
    EXPECT_EQ(p.revision, 2U);
    ASSERT_EQ(p.notes.size(), 1U);
    EXPECT_EQ(p.notes[0].text, "I like tea");
    // The note's id is chosen by the companion, so it is read from the last profile and spliced
    // between two raw string pieces.
    p = answered_profile(companion,
                         R"({"action":"edit","id":")" + p.notes[0].id + R"(","text":"Green tea"})");
    EXPECT_EQ(p.notes.at(0).text, "Green tea");
    p = answered_profile(companion, R"({"action":"forget","id":")" + p.notes[0].id + R"("})");
    EXPECT_TRUE(p.notes.empty());
    EXPECT_EQ(answered_profile(companion, R"({"action":"set","name":"Yuvo"})").name, "Yuvo");
    EXPECT_EQ(answered_profile(companion, R"({"action":"set","face":0})").face, 0U);
    p = answered_profile(companion, R"({"action":"set","initiative":"chatty"})");
    EXPECT_EQ(p.initiative, "chatty");
    // Each change adds one to the starting revision 1: remember 2, edit 3, forget 4, name 5, face
    // 6, initiative 7.
    EXPECT_EQ(p.revision, 7U);
}

// A client that keeps asking the companion to remember things, at length, grows no notes past
// the bound and no note, name or remembered line past its length.
TEST(CompanionReplies, NotesAndTextsAreBounded) {
    CompanionReplies companion(7);
    const std::string long_text(1000, 'n');
    // Fills the notes exactly to the bound, so the next remember is the first one refused.
    for (std::size_t i = 0; i < devserver::kNotesMost; ++i)
        (void)companion.answer(muse(R"({"action":"remember","text":")" + long_text + R"("})"));
    const auto refused =
        speeches(companion.answer(muse(R"({"action":"remember","text":"one more"})")));
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].stage, "error") << "a note past the bound is refused";
    (void)companion.answer(muse(R"({"action":"chat","text":")" + long_text + R"("})"));
    // The set request both tries an overlong name and returns the profile checked below, where
    // 1000 characters come back as 32.
    const auto p = answered_profile(companion, R"({"action":"set","name":")" + long_text + R"("})");
    EXPECT_EQ(p.notes.size(), devserver::kNotesMost);
    EXPECT_EQ(p.notes.back().text.size(), devserver::kNoteTextMost);
    EXPECT_EQ(p.name.size(), 32U);
    ASSERT_FALSE(p.history.empty());
    EXPECT_EQ(p.history.front()["content"].get<std::string>().size(), 400U)
        << "the remembered chat line is cut too";
}

TEST(CompanionReplies, TheGameSessionQueuesTheReplyAndKeepsTheRequest) {
    // The session queues messages of its own on opening; they are drained first so that the seven
    // frames counted below are the reply alone.
    devserver::GameSession session(1, "a.vrm");
    (void)session.take_outgoing();
    const std::string chat = R"({"action":"chat","text":"hi"})";
    ASSERT_TRUE(session.receive(protocol::ClientMessage{muse(chat)}.encode_to_vec()));
    const auto frames = session.take_outgoing();
    ASSERT_EQ(frames.size(), 7U);
    const auto last = protocol::ServerMessage::decode(frames.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<protocol::NpcSpeechEvent>(*last->payload).stage, "complete");
    // The request is kept as the exact JSON text received, not a parsed or rewritten form.
    EXPECT_EQ(session.chat_heard().muse, std::vector<std::string>{chat});
}

// Two ways of failing: a payload that is not JSON or has no action gets no answer at all, while a
// known action on an unknown note gets one error event. The revision still being 1 at the end
// shows that none of them changed the profile.
TEST(CompanionReplies, RequestsItCannotServe) {
    CompanionReplies companion(7);
    EXPECT_TRUE(companion.answer(muse("not json")).empty());
    EXPECT_TRUE(companion.answer(muse(R"({"text":"no action"})")).empty());
    const auto refused = speeches(companion.answer(muse(R"({"action":"forget","id":"nope"})")));
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].stage, "error");
    EXPECT_EQ(answered_profile(companion, R"({"action":"profile"})").revision, 1U);
}

}  // namespace
