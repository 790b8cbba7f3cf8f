// The talk panel frame by frame through its plugin: typed lines sent as companion requests,
// one scripted spoken reply through receive and playback on the engine's manual audio output,
// the keys the panel takes, the reply time-out and refused sends.
#include <chrono>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/companion/audio_source.hpp"
#include "kovali/companion/npc_plugin.hpp"
#include "kovali/companion/pcm_reader.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/key_presses.hpp"
#include "support/printed.hpp"
#include "support/talk_app.hpp"
#include "wav_builder.hpp"

namespace {

namespace audio = engine::audio;
namespace ecs = engine::ecs;
namespace network = kovali::network;
using engine::input::KeyCode;
using network::Command;

// The local player's id, which the speech events carry as the one being spoken to.
constexpr std::uint32_t kLocal = 1;
// The companion's id as a speaker. It is the largest 32-bit value, 4294967295, which is how it
// appears in the printed lines checked below.
constexpr std::uint32_t kYuvo = kovali::companion_target;

using key_presses::Press;

using key_presses::typing;

// The talk panel's whole plugin with its two ends replaced: a double records the commands the app
// sends, and the test writes the server's events itself. Events wait as messages until the next
// frame reads them, and audio moves on only when mix() is called.
class TalkApp {
  public:
    explicit TalkApp(audio::AudioOutput output = audio::AudioOutput::manual(48'000))
        : TalkApp(network::BridgeDouble::make(), std::move(output)) {}

    // A large number of seconds lets that much time pass in a single frame, which is how the tests
    // reach time-outs without waiting.
    void frame(const std::vector<Press>& presses = {}, double seconds = 1.0 / 60.0) {
        key_presses::frame<kovali::npc::Keyboard>(app_, window_, presses, seconds);
    }
    void event(kovali::NpcEvent::Kind kind) {
        world().resource_mut<ecs::Messages<kovali::NpcEvent>>().write({std::move(kind)});
    }
    // Builds an event for the line sent last, so say() must have run first; otherwise the
    // utterance id is empty.
    void speech(std::string stage, std::string text = "", std::uint32_t sequence = 0,
                std::uint32_t chunks = 0) {
        protocol::NpcSpeechEvent e;
        e.entity_id = kYuvo;
        e.player_id = kLocal;
        e.utterance_id = request_id;
        e.stage = std::move(stage);
        e.text = std::move(text);
        e.sequence = sequence;
        e.audio_chunks = chunks;
        // Only the audio stages name a file. The sequence supplies the last digit of its name,
        // which keeps the usual 8-4-4-4-12 shape as long as it is below 10.
        if (e.stage == "audio" || e.stage == "audio_chunk")
            e.audio_url = "/public/audio/0123abcd-0123-0123-0123-0123456789a" +
                          std::to_string(sequence) + ".wav";
        event(kovali::NpcEvent::NpcSpeech{e});
    }
    // Opens the companion chat, as the companion's controls do.
    void open_chat() {
        muse().open = true;
        npc().conversation.target = kYuvo;
        npc().conversation.name = "Rozo";
    }
    // Types a line and presses Enter; remembers the request id that was sent.
    void say(std::string_view line) {
        // The text goes in one frame and Enter in the next. If nothing is sent, for example
        // because the line was refused, request_id keeps its earlier value.
        frame(typing(line));
        frame({{KeyCode::Enter}});
        for (auto& sent : net_.take_sent<Command::Muse>())
            request_id = sent.request_id, requests.push_back(std::move(sent));
    }

    kovali::NpcUi& npc() { return world().resource_mut<kovali::NpcUi>(); }
    kovali::Muse& muse() { return world().resource_mut<kovali::Muse>(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    const network::BridgeDouble& net() const { return net_; }
    ecs::World& world() { return app_.world(); }
    void set_focused(bool focused) {
        world().get_mut<engine::window::Window>(window_)->focused = focused;
    }
    // Counts the entities that carry speech. They exist even without an audio device, so this says
    // that playback was set up and not that anything is heard.
    std::size_t voices() {
        std::size_t n = 0;
        for (auto [entity, voice] :
             ecs::Query<ecs::Entity, const kovali::npc::SpeechAudio&>(world())) {
            (void)entity;
            (void)voice;
            ++n;
        }
        return n;
    }
    // Pulls sound through the mixer as a device would, two interleaved samples for each frame. At
    // 48 kHz, 48'000 frames are one second. The sound itself is dropped; what counts is that
    // playback advances.
    void mix(std::size_t frames) {
        std::vector<float> out(2 * frames);
        world().get_resource<audio::AudioOutput>()->mixer()->mix(out);
    }
    std::string panel() {
        for (auto [entity, text] :
             ecs::Query<ecs::Entity, const engine::ui::Text&, ecs::With<kovali::npc::Panel>>(
                 world())) {
            (void)entity;
            return text.spans.empty() ? "" : text.spans.front().text;
        }
        return "";
    }

    std::string request_id;
    std::vector<Command::Muse> requests;

  private:
    // The double is copied out before the bridge is moved into the app, so the test keeps its view
    // of what the app sends.
    TalkApp(std::pair<network::Bridge, network::BridgeDouble> made, audio::AudioOutput output)
        : net_(made.second) {
        window_ = talk_app::start<kovali::npc::Keyboard>(app_, kLocal, std::move(made.first));
        app_.insert_resource(std::move(output));
        engine::asset::AssetPlugin assets;
        assets.file_path = folder_.path().string();
        app_.add_plugins(assets, engine::transform::TransformPlugin{}, audio::AudioPlugin{});
        kovali::pcm_stream::register_audio_source(app_);
        app_.add_plugins(kovali::NpcPlugin{});
        // The talk panel, which the game spawns in its start-up chain.
        app_.add_systems(engine::app::Startup, engine::ecs::system<&kovali::npc::setup>());
        EXPECT_TRUE(app_.update());
        // The companion asks for its profile as soon as the world is there.
        EXPECT_EQ(net_.take_sent<Command::Muse>().size(), 1U);
    }

    // Declared before the app, so it is destroyed after it: the asset folder outlives everything
    // that might still read from it.
    ScratchFolder folder_;
    engine::app::App app_;
    network::BridgeDouble net_;
    ecs::Entity window_;
};

using output_capture::Printed;

// A clip in which every sample has the same value, so it can be recognised once it is part of the
// stream. The tests count 24'000 samples to a second: 7'200 are 0.3 seconds.
network::SharedBytes clip_of(std::size_t samples, std::int16_t value) {
    return std::make_shared<const std::vector<std::uint8_t>>(
        wav_test::speech_wav(std::vector<std::int16_t>(samples, value)));
}

// Answers the downloads asked for so far in this order, clip n filled with n + 1.
void answer(TalkApp& t, std::vector<Command::SpeechAudio>& asked,
            const std::vector<std::uint32_t>& order, std::size_t samples = 2'400) {
    // A command can be taken from the double just once, so the requests are collected in the
    // caller's list and later calls can still answer them.
    for (auto& fetch : t.net().take_sent<Command::SpeechAudio>())
        asked.push_back(std::move(fetch));
    // A clip that wasn't asked for is passed over without a word. The fill of n + 1 keeps clip 0
    // apart from silence.
    for (std::uint32_t n : order)
        for (const auto& fetch : asked)
            if (fetch.clip == n)
                t.event(
                    kovali::NpcEvent::SpeechClip{clip_of(samples, static_cast<std::int16_t>(n + 1)),
                                                 fetch.utterance, fetch.speaker, n});
}

// The player says hello to Rozo, whose reply "Hi" comes as one whole clip.
void one_clip_reply(TalkApp& t) {
    t.open_chat();
    t.say("hello");
    // The stage "audio" stands for the whole reply in one file, so no "complete" event has to
    // follow.
    t.speech("audio", "Hi", 0);
    t.frame();
}

// The player says hello to Rozo, whose reply "Hi" comes in two clips.
void two_clip_reply(TalkApp& t) {
    t.open_chat();
    t.say("hello");
    t.speech("audio_chunk", "Hi", 0);
    t.speech("audio_chunk", "Hi", 1);
    // The last number gives the count of clips. Only with it can the panel know that two are to
    // come and that none is missing at the end.
    t.speech("complete", "Hi", 0, 2);
    t.frame();
}

TEST(TalkPanel, AScriptedReplyIsShownAndPlayedInClipOrder) {
    TalkApp t;
    t.open_chat();
    t.say("hi yuvo");
    ASSERT_EQ(t.requests.size(), 1U);
    EXPECT_TRUE(t.request_id.starts_with("client-")) << t.request_id;
    EXPECT_TRUE(t.request_id.ends_with("-1")) << t.request_id;
    EXPECT_EQ(t.requests[0].value.dump(), R"({"action":"chat","text":"hi yuvo"})");
    EXPECT_EQ(t.npc().conversation.status, "Thinking...");

    t.speech("thinking");
    // Each delta carries the whole text so far, so it replaces the one before: the panel must end
    // with "Hello", not "HelHello".
    t.speech("text_delta", "Hel");
    t.speech("text_delta", "Hello");
    // Announced as 1, 0, 2. The downloads are asked for in that order, while playback has to
    // follow the clip numbers.
    t.speech("audio_chunk", "Hello", 1);
    t.speech("audio_chunk", "Hello", 0);
    t.speech("audio_chunk", "Hello", 2);
    t.speech("text", "Hello");
    t.speech("complete", "Hello", 0, 3);
    t.frame();
    std::vector<Command::SpeechAudio> asked;
    // An empty order answers nothing and merely collects the three requests.
    answer(t, asked, {});
    ASSERT_EQ(asked.size(), 3U);
    EXPECT_EQ(asked[0].clip, 1U);
    EXPECT_EQ(asked[1].clip, 0U);
    EXPECT_EQ(asked[2].clip, 2U);
    EXPECT_EQ(asked[0].speaker, kYuvo);
    EXPECT_EQ(t.npc().clips.total(), 3U);
    EXPECT_NE(t.panel().find("Rozo: Hello"), std::string::npos) << t.panel();

    Printed printed;
    answer(t, asked, {2});
    t.frame();
    EXPECT_FALSE(t.npc().stream) << "clip 2 waits for clip 0";
    // Clip 0 opens the stream. Clip 2 is already here but has to wait for clip 1 as well.
    answer(t, asked, {0});
    t.frame();
    ASSERT_TRUE(t.npc().stream);
    // With the gap closed, clips 1 and 2 both follow, and the total comes to 3 * 2'400 = 7'200
    // samples.
    answer(t, asked, {1});
    t.frame();
    t.frame();
    EXPECT_EQ(t.voices(), 1U);
    const std::string out = printed.take();
    EXPECT_EQ(t.npc().replies, 1U);
    EXPECT_NE(out.find("NPC_AUDIO_READY npc=4294967295 pcm_samples=7200"), std::string::npos)
        << out;

    // The stream holds clips 0, 1 and 2 back to back, then ends.
    kovali::pcm_stream::PcmReader reader = t.npc().stream->reader();
    // Undoes the reader's scaling to floats and rounds to the nearest integer, as the cast alone
    // cuts towards zero: a sample of 1 becomes 1.5 and is cut to 1. Equal neighbours count as one
    // run, so swapped, repeated or split clips would change the list.
    std::vector<int> runs;  // the sample value of each run, in order
    while (auto sample = reader.next()) {
        const int v = static_cast<int>(*sample * 32768.0f + (*sample >= 0 ? 0.5f : -0.5f));
        if (runs.empty() || runs.back() != v)
            runs.push_back(v);
    }
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3}));
}

TEST(TalkPanel, ASingleShortClipStartsAtOncePlaysOutAndLeavesThePanelReady) {
    TalkApp t;
    one_clip_reply(t);
    std::vector<Command::SpeechAudio> asked;
    Printed printed;
    answer(t, asked, {0}, 7'200);  // 0.3 s
    t.frame();
    ASSERT_EQ(t.voices(), 1U) << "every clip is in";
    // The voice exists, but the status changes to playing only after a further frame has seen it
    // start on the output.
    EXPECT_EQ(t.npc().conversation.status, "Starting speech...");
    t.frame();
    EXPECT_EQ(t.npc().audio_started, 1U);
    EXPECT_EQ(t.npc().conversation.status, "Playing speech");
    // One second is more than the clip's 0.3, so the sound is played to its end before the next
    // frame looks.
    t.mix(48'000);
    t.frame();
    t.frame();
    const std::string out = printed.take();
    EXPECT_NE(out.find("NPC_AUDIO_STARTED npc=4294967295"), std::string::npos) << out;
    EXPECT_NE(out.find("NPC_AUDIO_COMPLETE npc=4294967295 queued_samples=7200"), std::string::npos)
        << out;
    EXPECT_EQ(t.npc().conversation.status, "Ready to talk");
    EXPECT_EQ(t.voices(), 0U);
}

TEST(TalkPanel, ARefusedClipIsReportedAndTheNextPlays) {
    TalkApp t(audio::AudioOutput::unavailable("no device"));
    two_clip_reply(t);
    // Clip 0 is answered with three zero bytes, too short for any WAV header, and clip 1 with a
    // proper one.
    for (auto& fetch : t.net().take_sent<Command::SpeechAudio>())
        t.event(kovali::NpcEvent::SpeechClip{
            fetch.clip == 0 ? std::make_shared<const std::vector<std::uint8_t>>(3, 0)
                            : clip_of(2'400, 9),
            fetch.utterance, fetch.speaker, fetch.clip});
    testing::internal::CaptureStderr();
    t.frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NPC PCM chunk rejected: Invalid PCM speech WAV"), std::string::npos) << err;
    ASSERT_TRUE(t.npc().stream);
    // Just the samples of clip 1. The refused clip counts as dealt with; if it were still waited
    // for, the stream would never get past it.
    EXPECT_EQ(t.npc().stream->stats().queued, 2'400U);
    EXPECT_EQ(t.voices(), 1U);
}

TEST(TalkPanel, WithoutAnAudioOutputTheReplyStaysText) {
    TalkApp t(audio::AudioOutput::unavailable("no device"));
    one_clip_reply(t);
    std::vector<Command::SpeechAudio> asked;
    answer(t, asked, {0}, 7'200);
    t.frame();
    ASSERT_EQ(t.voices(), 1U);
    // Just short of three seconds without a device; the voice is still given its chance.
    t.frame({}, 2.9);
    EXPECT_EQ(t.voices(), 1U);
    // Now a little over three seconds. The reply is declared text only, and the voice itself is
    // removed in the frame after.
    t.frame({}, 0.2);
    EXPECT_EQ(t.npc().conversation.status, "Text reply (audio device unavailable)");
    EXPECT_TRUE(t.npc().audio_unavailable);
    t.frame();
    EXPECT_EQ(t.voices(), 0U);
}

TEST(TalkPanel, StartsAfterHalfASecondWhenTheSecondClipIsLate) {
    TalkApp t(audio::AudioOutput::unavailable("no device"));
    two_clip_reply(t);
    std::vector<Command::SpeechAudio> asked;
    answer(t, asked, {0}, 48'000);  // two seconds
    t.frame();
    // One of the two announced clips is in, so playback holds back for the other.
    EXPECT_EQ(t.voices(), 0U);
    t.frame({}, 0.45);
    EXPECT_EQ(t.voices(), 0U);
    // 0.45 and 0.1 make 0.55 seconds, past the half second; the long first clip starts although
    // the second is still out.
    t.frame({}, 0.1);
    EXPECT_EQ(t.voices(), 1U);
}

TEST(TalkPanel, MutingStopsTheVoiceInTheSameFrame) {
    TalkApp t;
    one_clip_reply(t);
    std::vector<Command::SpeechAudio> asked;
    answer(t, asked, {0}, 7'200);
    t.frame();
    t.frame();
    ASSERT_EQ(t.voices(), 1U);
    t.muse().open = false;  // the panel no longer owns the keyboard: M mutes
    t.frame({{KeyCode::KeyM, "m"}});
    EXPECT_TRUE(t.npc().conversation.muted);
    // Checked after the very frame that took the key, with no extra frame to clean up.
    EXPECT_EQ(t.voices(), 0U);
}

TEST(TalkPanel, KeysWhileThePanelOwnsTheKeyboard) {
    TalkApp t;
    t.open_chat();
    t.frame({{KeyCode::KeyM, "m"}, {KeyCode::KeyA, "a"}});
    EXPECT_EQ(t.npc().conversation.input, "ma") << "M is a letter here";
    EXPECT_FALSE(t.npc().conversation.muted);
    t.frame({{KeyCode::Backspace}});
    EXPECT_EQ(t.npc().conversation.input, "m");

    // Enter on spaces alone must send nothing, not even an empty line.
    t.npc().conversation.input = "   ";
    t.frame({{KeyCode::Enter}});
    EXPECT_TRUE(t.net().take_sent<Command::Muse>().empty()) << "only spaces";

    // The frame in which the companion chat opens takes no typed text.
    t.muse().open = false;
    // The letters come before F8 within one frame. They are dropped and the old spaces in the
    // input are cleared too, so the chat opens with an empty line.
    std::vector<Press> opening = typing("xy");
    opening.push_back({KeyCode::F8});
    t.frame(opening);
    EXPECT_TRUE(t.muse().open);
    EXPECT_EQ(t.npc().conversation.input, "");
    // Known contents, so that a "q" taken by mistake in either of the next two checks would show.
    t.npc().conversation.input = "   ";

    t.set_focused(false);
    t.frame(typing("q"));
    EXPECT_EQ(t.npc().conversation.input, "   ");
    t.set_focused(true);
    // Until the world is ready typing is ignored, but the panel is still drawn, as the last check
    // shows.
    t.state().world_ready = false;
    t.frame(typing("q"));
    EXPECT_EQ(t.npc().conversation.input, "   ");
    EXPECT_NE(t.panel().find("Talking to Rozo | Built-in dialogue (AI not connected)"),
              std::string::npos);
}

// A line typed faster than the frames come: the keys of one frame count in the order typed,
// Enter sending what came before it and keeping what follows for the next line.
TEST(TalkPanel, KeysOfOneFrameCountInTheOrderTyped) {
    TalkApp t;
    t.open_chat();
    std::vector<Press> presses = typing("hello rozo");
    presses.push_back({KeyCode::Enter});
    for (const Press& press : typing("and"))
        presses.push_back(press);
    // One frame of 0.4 seconds holds the whole line, Enter and the start of the next one.
    // Collecting the text first and handling Enter afterwards would send "hello rozoand".
    t.frame(presses, 0.4);
    const auto sent = t.net().take_sent<Command::Muse>();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].value["text"], "hello rozo") << sent[0].value.dump();
    EXPECT_EQ(t.npc().conversation.input, "and");
}

TEST(TalkPanel, AReplyIsAwaitedForEightySeconds) {
    // One wait on each side of the limit, each with its own app, so the first reply can't touch
    // the second.
    for (const auto& [wait, timed_out] : {std::pair{79.0, false}, std::pair{80.1, true}}) {
        SCOPED_TRACE(wait);
        TalkApp t;
        t.open_chat();
        t.say("hello");
        t.frame({}, wait);
        EXPECT_EQ(t.npc().conversation.status == "Reply timed out. Try again.", timed_out);
        EXPECT_EQ(t.npc().conversation.awaiting.has_value(), !timed_out);
        // A new line is accepted only once the earlier one is no longer awaited: after 80.1
        // seconds it makes a second request, after 79 it sends nothing.
        t.say("again");
        EXPECT_EQ(t.requests.size(), timed_out ? 2U : 1U) << "no second line while awaiting";
    }
}

TEST(TalkPanel, RefusedSendsKeepTheTypedLine) {
    TalkApp t;
    t.open_chat();
    t.net().refuse(true);
    // The line stays in the input after a refusal, so the player can press Enter again without
    // retyping it.
    t.say("hello");
    EXPECT_EQ(t.npc().conversation.status, "Network command queue is busy");
    EXPECT_EQ(t.npc().conversation.input, "hello");

    // Slash commands are sent on a path of their own, with their own message, which goes both to
    // the conversation and to the companion's status.
    t.npc().conversation.input = "/remember tea";
    t.frame({{KeyCode::Enter}});
    EXPECT_EQ(t.npc().conversation.status, "Network busy; try again");
    EXPECT_EQ(t.muse().status, "Network busy; try again");
    EXPECT_EQ(t.npc().conversation.input, "/remember tea");

    t.net().refuse(false);
    // The same line, now accepted: it is cleared from the input, and the command's name becomes
    // the action while the rest becomes the text.
    t.frame({{KeyCode::Enter}});
    EXPECT_EQ(t.npc().conversation.status, "Updating Yuvo...");
    EXPECT_EQ(t.npc().conversation.input, "");
    const auto sent = t.net().take_sent<Command::Muse>();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(sent[0].request_id.starts_with("muse-")) << sent[0].request_id;
    // After the profile request and the refused line.
    EXPECT_TRUE(sent[0].request_id.ends_with("-3")) << "the refused send counted";
    EXPECT_EQ(sent[0].value.dump(), R"({"action":"remember","text":"tea"})");
}

TEST(TalkPanel, ADisconnectClosesTheConversation) {
    TalkApp t;
    t.open_chat();
    t.say("hello");
    // The mode reported by the server decides the panel's heading; without such a report it says
    // that the AI is not connected.
    t.event(kovali::NpcEvent::DialogueMode{"llm"});
    t.frame();
    EXPECT_NE(t.panel().find("| AI dialogue"), std::string::npos) << t.panel();
    t.event(kovali::NpcEvent::Disconnected{});
    t.frame();
    // The target is emptied, not just the status, so the reply that was still awaited has no
    // conversation left to appear in.
    EXPECT_FALSE(t.npc().conversation.target);
    EXPECT_EQ(t.npc().conversation.status, "");
}

}  // namespace
