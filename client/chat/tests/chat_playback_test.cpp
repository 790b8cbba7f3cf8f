// Other speakers' voices through the engine's audio output, frame by frame: clips in order into
// one stream, the start rules, replacement by a new utterance, hear off, and no output device.
#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/companion/audio_source.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/chat_app.hpp"
#include "support/printed.hpp"
#include "wav_builder.hpp"

namespace {

using chat_test::ChatApp;
namespace audio = engine::audio;
namespace ecs = engine::ecs;
using kovali::chat::ChatVoice;
using kovali::network::Command;

// The expected CHAT_VOICE texts below spell this number out, so both have to change together.
constexpr std::uint32_t kSpeaker = 5;

using output_capture::Printed;

// A chat app with the engine's asset, transform and audio plugins on an output chosen by the test.
// The order in the constructor matters: output, plugins and audio source are in place before
// start() runs, and the speaker is added after it. folder is declared before app and so outlives
// it.
struct VoiceApp {
    ScratchFolder folder;
    ChatApp app{false};

    explicit VoiceApp(audio::AudioOutput output) {
        app.world().insert_resource(std::move(output));
        engine::asset::AssetPlugin assets;
        assets.file_path = folder.path().string();
        app.application().add_plugins(assets, engine::transform::TransformPlugin{},
                                      audio::AudioPlugin{});
        kovali::pcm_stream::register_audio_source(app.application());
        app.start();
        app.player(kSpeaker, {0, 0, -3});
    }

    // Only announces a clip: chunk(3) names /public/audio/3.wav, and no audio arrives until
    // answer() is called.
    void chunk(std::uint32_t sequence, std::string utterance = "u1") {
        protocol::ChatEvent event;
        event.speaker_id = kSpeaker;
        event.speaker_name = "Ana";
        event.stage = "audio_chunk";
        event.utterance_id = std::move(utterance);
        event.sequence = sequence;
        event.audio_url = "/public/audio/" + std::to_string(sequence) + ".wav";
        app.chat_event(event);
    }
    // Tells the chat how many clips the utterance has in all; without it more may still follow.
    void complete(std::uint32_t count, std::string utterance = "u1") {
        protocol::ChatEvent event;
        event.speaker_id = kSpeaker;
        event.stage = "complete";
        event.utterance_id = std::move(utterance);
        event.audio_chunks = count;
        app.chat_event(event);
    }
    // The downloads queued so far, answered with `samples` of speech each, in this order.
    void answer(const std::vector<std::uint32_t>& order, std::size_t samples = 2'400) {
        // Taking the commands empties the queue, so they are kept in fetches. That lets one call
        // answer clip 1 and a later call answer clip 0 of the same batch.
        for (auto& fetch : app.net().take_sent<Command::VoiceChunk>())
            fetches.push_back(std::move(fetch));
        // The outer loop fixes the order of arrival. Requests of an earlier utterance with the
        // same chunk number are answered again too, each with its own generation. The sample value
        // n + 1 keeps clip 0 from being pure silence.
        for (std::uint32_t n : order)
            for (const auto& fetch : fetches)
                if (fetch.chunk == n)
                    app.event(kovali::NpcEvent::VoiceAudio{
                        std::make_shared<const std::vector<std::uint8_t>>(wav_test::speech_wav(
                            std::vector<std::int16_t>(samples, static_cast<std::int16_t>(n + 1)))),
                        fetch.generation, kSpeaker, n});
    }
    std::vector<Command::VoiceChunk> fetches;  // every download asked for

    // A line of one chunk: announced, complete, its download answered and two frames on.
    void one_chunk_line(std::string utterance = "u1") {
        chunk(0, utterance);
        complete(1, utterance);
        app.frame();
        answer({0});
        app.frame();
        app.frame();
    }

    // Copies the entities out of the query, so a test can run further frames and still compare
    // them.
    std::vector<ecs::Entity> voices() {
        std::vector<ecs::Entity> out;
        for (auto [entity, voice] : ecs::Query<ecs::Entity, const ChatVoice&>(app.world()))
            out.push_back(entity);
        return out;
    }
    // Pulls audio by hand, two floats for each frame. With manual(48'000), 48,000 frames are one
    // second of output.
    void mix(std::size_t frames) {
        std::vector<float> out(2 * frames);
        app.world().get_resource<audio::AudioOutput>()->mixer()->mix(out);
    }
};

TEST(ChatPlayback, ChunksArrivingOutOfOrderPlayInOrderToTheEnd) {
    VoiceApp v(audio::AudioOutput::manual(48'000));
    v.chunk(0);
    v.chunk(1);
    v.complete(2);
    v.app.frame();
    // Capturing starts before the first answer, because the CHAT_VOICE lines are printed as clips
    // are taken over.
    Printed printed;
    v.answer({1});
    v.app.frame();
    EXPECT_TRUE(v.app.chat().playing.empty()) << "clip 1 waits for clip 0";
    v.answer({0});
    v.app.frame();
    v.app.frame();
    ASSERT_EQ(v.voices().size(), 1u);
    EXPECT_EQ(v.app.chat().voices_started, 1u);
    // At 24,000 samples a second each clip of 2,400 lasts 0.1 s. One second of mixing is far more
    // than the 0.2 s of both, so the stream runs empty and the voice can finish.
    v.mix(48'000);
    v.app.frame();
    const std::string out = printed.take();
    EXPECT_NE(out.find("CHAT_VOICE speaker=5 chunk=0 samples=2400"), std::string::npos) << out;
    EXPECT_NE(out.find("CHAT_VOICE speaker=5 chunk=1 samples=2400"), std::string::npos) << out;
    // Clip 1 arrived first, yet clip 0 must be printed first: the lines follow the order of
    // playing and not that of arrival.
    EXPECT_LT(out.find("chunk=0"), out.find("chunk=1"));
    EXPECT_NE(out.find("CHAT_VOICE_STARTED speaker=5"), std::string::npos) << out;
    EXPECT_NE(out.find("CHAT_VOICE_DONE speaker=5 chunks=2 played=true"), std::string::npos) << out;
    EXPECT_EQ(v.app.chat().voices_done, 1u);
    v.app.frame();
    EXPECT_TRUE(v.voices().empty());
}

TEST(ChatPlayback, ACompleteSingleClipStartsAtOnce) {
    VoiceApp v(audio::AudioOutput::manual(48'000));
    v.chunk(0);
    v.complete(1);
    v.app.frame();
    v.answer({0}, 24'000);  // a full second: the lead time would hold it back
    v.app.frame();
    // The complete event makes the difference: with the only clip already here there is nothing
    // left to wait for, and the entity exists after this one frame.
    EXPECT_TRUE(v.app.chat().playing.at(kSpeaker).entity);
}

TEST(ChatPlayback, ANewUtteranceTearsTheOldOneDown) {
    VoiceApp v(audio::AudioOutput::manual(48'000));
    // u1 gets no complete event, so it is still open for further clips when u2 replaces it.
    v.chunk(0);
    v.app.frame();
    v.answer({0});
    v.app.frame();
    v.app.frame({}, 0.2);  // past the first clip's own length, the lead
    v.app.frame();
    ASSERT_EQ(v.voices().size(), 1u);
    const ecs::Entity first = v.voices()[0];
    // A copy of the handle stays usable after the playing entry is replaced, which is how the end
    // of the old stream can be seen below.
    const kovali::pcm_stream::PcmStream old = v.app.chat().playing.at(kSpeaker).stream;
    v.chunk(0, "u2");
    v.app.frame();
    v.app.frame();
    EXPECT_FALSE(v.app.world().contains(first));
    EXPECT_EQ(old.buffered_samples(), 0u) << "the old stream is cancelled";
}

TEST(ChatPlayback, HearOffDespawnsAndStops) {
    VoiceApp v(audio::AudioOutput::manual(48'000));
    v.one_chunk_line();
    ASSERT_EQ(v.voices().size(), 1u);
    // Empties the queue, so that a stop found below was sent after F3 was pressed.
    v.app.net().take_sent();
    v.app.frame({{chat_test::KeyCode::F3}});
    v.app.frame();
    EXPECT_TRUE(v.voices().empty());
    EXPECT_TRUE(v.app.chat().playing.empty());
    bool stopped = false;
    // Either form will do: a stop for all speakers, or one that names this speaker.
    for (const auto& stop : v.app.net().take_sent<Command::StopVoices>())
        stopped = stopped || !stop.stream || *stop.stream == kSpeaker;
    EXPECT_TRUE(stopped);
}

TEST(ChatPlayback, WithoutAnOutputAudioBecomesUnavailableAfterThreeSeconds) {
    VoiceApp v(audio::AudioOutput::unavailable("no device"));
    v.one_chunk_line();
    ASSERT_EQ(v.voices().size(), 1u);
    // 2.9 s stays just short of the three seconds, and the 0.2 s that follow go past them.
    v.app.frame({}, 2.9);
    EXPECT_FALSE(v.app.chat().audio_unavailable);
    v.app.frame({}, 0.2);
    EXPECT_TRUE(v.app.chat().audio_unavailable);
    v.app.frame();
    // The waiting voice is closed and counted as done although nothing was heard; otherwise its
    // entry would stay in playing.
    EXPECT_EQ(v.app.chat().voices_done, 1u);
    EXPECT_TRUE(v.app.chat().playing.empty());

    // Later voices finish without playing.
    Printed printed;
    // audio_unavailable is already set, so u2 finishes within these frames, without a wait of
    // three seconds and without an entity left over.
    v.one_chunk_line("u2");
    const std::string out = printed.take();
    EXPECT_TRUE(v.voices().empty());
    EXPECT_NE(out.find("CHAT_VOICE_DONE speaker=5 chunks=1 played=false"), std::string::npos)
        << out;
}

TEST(ChatPlayback, PlayedAndNotPlayedInOneFrameIsReportedOnceAsNotPlayed) {
    VoiceApp v(audio::AudioOutput::manual(48'000));
    v.one_chunk_line();
    ASSERT_EQ(v.voices().size(), 1u);
    v.mix(48'000);  // the sink runs empty: played
    // and audio is unavailable with no more audio to come: not played, in the same frame
    v.app.chat().audio_unavailable = true;
    Printed printed;
    v.app.frame();
    const std::string out = printed.take();
    EXPECT_NE(out.find("CHAT_VOICE_DONE speaker=5 chunks=1 played=false"), std::string::npos)
        << out;
    // Both reasons to end hold in the same frame. A second DONE line or a count of 2 would mean
    // that each had been handled on its own.
    EXPECT_EQ(out.find("played=true"), std::string::npos) << out;
    EXPECT_EQ(v.app.chat().voices_done, 1u);
}

TEST(ChatPlayback, SpeakingNeedsAnAudibleVoiceWithAudioLeft) {
    kovali::Chat chat;
    EXPECT_FALSE(chat.speaking(kSpeaker));
    kovali::chat::Playing entry;
    ASSERT_TRUE(entry.stream.push_wav(std::make_shared<const std::vector<std::uint8_t>>(
        wav_test::speech_wav(std::vector<std::int16_t>(100, 1000)))));
    // The entry is announced and has 100 samples waiting, but no output has drawn any of them.
    // Buffered audio alone must not make the speaker count as speaking.
    entry.announced = true;
    chat.playing.emplace(kSpeaker, entry);
    EXPECT_FALSE(chat.speaking(kSpeaker)) << "nothing played yet";
}

}  // namespace
