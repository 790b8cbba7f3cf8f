// Push-to-talk on a stand-in microphone: the recording session's failures and samples, and the
// chat's C key around it (notices, the mic option, the clip it sends).
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "kovali/chat/mic.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/chat_app.hpp"
#include "support/fake_capture.hpp"

namespace {

using capture_test::Device;
using capture_test::eventually;
using capture_test::Platform;
namespace audio = engine::audio;

// Nothing is opened here: the factory runs once a recording starts. The test keeps its own share
// of the platform, through which it feeds the stream.
kovali::Mic fake_mic(Device device, const std::shared_ptr<Platform>& platform) {
    kovali::Mic mic;
    mic.host = capture_test::factory(device, platform);
    return mic;
}

TEST(Mic, WithoutASessionNothingIsReported) {
    kovali::Mic mic;
    EXPECT_FALSE(mic.stop());
    EXPECT_FALSE(mic.error());
    EXPECT_FALSE(mic.progress());
}

// Each case starts a recording that can't succeed, waits for the error and then stops. Whether
// stop() still gives a capture shows how far the start got.
TEST(Mic, FailuresBecomeThePlayersTexts) {
    struct Case {
        std::string name;
        Device device;
        std::string error;
        bool capture;  // the empty capture stored before the failure
    };
    // An unsupported sample format with a valid rate and channel count fails after the capture was
    // made, so stop() returns an empty one. A rate of 4,000 or 33 channels is refused earlier, and
    // there is none to return. {false} leaves the default configuration in place.
    const std::vector<Case> cases = {
        {"no device", {false}, "No microphone was found", false},
        {"8-bit samples",
         {true, {48'000, 1, audio::SampleFormat::U8}},
         "The microphone sample format is not supported",
         true},
        {"64-bit floats",
         {true, {48'000, 2, audio::SampleFormat::F64}},
         "The microphone sample format is not supported",
         true},
        {"rate out of range",
         {true, {4'000, 1, audio::SampleFormat::I16}},
         "The microphone format is not supported",
         false},
        {"too many channels",
         {true, {48'000, 33, audio::SampleFormat::I16}},
         "The microphone format is not supported",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto platform = std::make_shared<Platform>();
        kovali::Mic mic = fake_mic(c.device, platform);
        mic.start();
        // The error may come some time after start() returns, so it is polled for. The ASSERT also
        // protects the dereference below.
        ASSERT_TRUE(eventually([&] { return mic.error().has_value(); }));
        EXPECT_EQ(*mic.error(), c.error);
        // Stopping after a failure is allowed and hands over whatever capture exists.
        auto capture = mic.stop();
        EXPECT_EQ(capture.has_value(), c.capture);
        if (capture) {
            EXPECT_TRUE(capture->mono().empty());
        }
    }
}

TEST(Mic, SamplesReachTheCaptureAndAStreamErrorKeepsThem) {
    auto platform = std::make_shared<Platform>();
    // An empty Device means one that is present, at 48 kHz, mono, with float samples.
    kovali::Mic mic = fake_mic({}, platform);
    mic.start();
    mic.start();  // a second start keeps the one session
    // The callbacks are stored before the stream plays, so once ready() holds, samples() and
    // error() have something to call.
    ASSERT_TRUE(eventually([&] { return platform->ready(); }));
    EXPECT_EQ(platform->hosts, 1);
    // 24,000 mono samples at 48,000 a second make the 0.5 s expected from progress.
    platform->samples(std::vector<float>(24'000, 0.25f));
    const auto progress = mic.progress();
    ASSERT_TRUE(progress);
    // The first value tells whether the capture is full, the second how many seconds it holds.
    EXPECT_FALSE(progress->first);
    EXPECT_FLOAT_EQ(progress->second, 0.5f);

    platform->error("device unplugged");
    // The stream's own text goes into the brackets, so the player sees the cause.
    EXPECT_EQ(mic.error(), "The microphone stopped (device unplugged)");
    auto capture = mic.stop();
    ASSERT_TRUE(capture);
    // The error ends the recording but must not cost the samples that came before it.
    EXPECT_EQ(capture->mono().size(), 24'000u);
    // Blocks after the capture was taken change nothing and do not fail.
    platform->samples(std::vector<float>(480, 0.25f));
}

TEST(Mic, FifteenSecondsFillTheCapture) {
    auto platform = std::make_shared<Platform>();
    kovali::Mic mic = fake_mic({true, {16'000, 1, audio::SampleFormat::I16}}, platform);
    mic.start();
    ASSERT_TRUE(eventually([&] { return platform->ready(); }));
    // 16 s at 16 kHz is 256,000 samples, past the 15 s limit of 240,000, all in one block. The
    // device reports I16, yet the block holds floats, since samples() always passes floats.
    platform->samples(std::vector<float>(16'000 * 16, 0.1f));
    EXPECT_TRUE(mic.progress()->first);
}

// The C key on the chat, with a stand-in microphone.
struct TalkApp {
    std::shared_ptr<Platform> platform = std::make_shared<Platform>();
    // Declared before app and so destroyed after it: the folder exists for as long as the
    // application might write its preferences there.
    ScratchFolder folder;
    chat_test::ChatApp app;

    // The factory is swapped in before C is pressed, so no real device is opened. Both the
    // player's mic option and the server's stt flag are switched on, which lets a test turn one
    // off and see the effect.
    explicit TalkApp(Device device = {}) {
        app.world().resource_mut<kovali::Mic>().host = capture_test::factory(device, platform);
        app.player(chat_test::ChatApp::kLocal, {0, 0, 0});
        app.chat().options.mic = true;
        app.chat().server.stt = true;
        // Preferences saved during a test land in the scratch folder, where the error test reads
        // them back.
        app.chat().prefs_path = folder.path() / "chat-preferences.json";
    }
    kovali::Mic& mic() { return app.world().resource_mut<kovali::Mic>(); }
    // Reads the newest log line, so the log must not be empty.
    std::string notice() { return app.chat().log.lines().back().text; }
    // Holds C until the stand-in streams, feeds it, then lets go.
    void talk(const std::vector<float>& samples) {
        app.hold(chat_test::KeyCode::KeyC);
        // A failed ASSERT here returns from talk() alone; the calling test carries on.
        ASSERT_TRUE(mic().session);
        ASSERT_TRUE(eventually([&] { return platform->ready(); }));
        platform->samples(samples);
        // One frame with C still down, so the chat sees the samples before the key goes up.
        app.frame();
        app.let_go();
        // let_go() runs no frame itself; the chat notices the release and ends the recording in
        // this one.
        app.frame();
    }
};

TEST(PushToTalk, AClipIsSentWhenCIsLetGo) {
    TalkApp talk;
    talk.talk(std::vector<float>(24'000, 0.2f));  // 0.5 s at 48 kHz
    EXPECT_FALSE(talk.mic().session);
    const auto clips = talk.app.net().take_sent<kovali::network::Command::VoiceClip>();
    ASSERT_EQ(clips.size(), 1u);
    // The 24,000 samples at 48 kHz become a third as many at 16 kHz. With the 44-byte WAV header
    // that makes 44 + 16,000 = 16,044 bytes.
    EXPECT_EQ(clips[0].audio.size(), 44u + 8'000u * 2u);  // 0.5 s of 16 kHz 16-bit mono
    EXPECT_TRUE(clips[0].request_id.starts_with("voice-"));
    EXPECT_EQ(talk.app.chat().said, 1u);
}

TEST(PushToTalk, ShortAndSilentPresses) {
    {
        TalkApp talk;
        // Counted before the press, so any notice it added would show as a difference.
        const std::size_t lines = talk.app.chat().log.lines().size();
        talk.talk(std::vector<float>(4'800, 0.2f));  // 0.1 s: dropped without a word
        EXPECT_TRUE(talk.app.net().take_sent<kovali::network::Command::VoiceClip>().empty());
        EXPECT_EQ(talk.app.chat().log.lines().size(), lines);
    }
    {
        TalkApp talk;
        // A full second, long enough to send, so silence alone must be what stops the clip and
        // brings the notice.
        talk.talk(std::vector<float>(48'000, 0.0f));
        EXPECT_TRUE(talk.app.net().take_sent<kovali::network::Command::VoiceClip>().empty());
        EXPECT_EQ(talk.notice(), "Nothing was heard from the microphone");
    }
}

// Steps through hold and samples by hand, because talk() would let go of C and hide what ended the
// recording.
TEST(PushToTalk, TheFifteenSecondCapSendsWhileCIsHeld) {
    TalkApp talk;
    talk.app.hold(chat_test::KeyCode::KeyC);
    ASSERT_TRUE(eventually([&] { return talk.platform->ready(); }));
    // 720,000 samples, exactly 15 s at 48 kHz: reaching the limit is enough, it need not be
    // passed.
    talk.platform->samples(std::vector<float>(48'000 * 15, 0.2f));
    // The full capture is noticed in this frame, with C still down.
    talk.app.frame();
    EXPECT_FALSE(talk.mic().session);
    EXPECT_EQ(talk.app.net().take_sent<kovali::network::Command::VoiceClip>().size(), 1u);
    talk.app.let_go();
}

// The notice is the microphone's own error with a fixed ending. The option goes off, the session
// is dropped and the preferences are written, all in the one frame after the error appears.
TEST(PushToTalk, AnErrorTurnsTheMicrophoneOffAndSavesIt) {
    struct Case {
        std::string name;
        Device device;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"no device",
         {false},
         "No microphone was found. Microphone turned off; typing still works."},
        {"8-bit samples",
         {true, {48'000, 1, audio::SampleFormat::I8}},
         "The microphone sample format is not supported. Microphone turned off; typing still "
         "works."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TalkApp talk(c.device);
        talk.app.hold(chat_test::KeyCode::KeyC);
        // The frame inside hold() starts the recording, and its failure may come later. Waiting
        // here makes sure the next frame has an error to handle.
        ASSERT_TRUE(eventually([&] { return talk.mic().error().has_value(); }));
        talk.app.frame();
        talk.app.let_go();
        EXPECT_FALSE(talk.mic().session);
        EXPECT_FALSE(talk.app.chat().options.mic);
        EXPECT_EQ(talk.notice(), c.notice);
        std::ifstream in(talk.folder.path() / "chat-preferences.json");
        // Reads the file unformatted, so the comparison covers spacing and key order too. If
        // nothing was saved, the text is empty and the check fails.
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, R"({"mic":false,"speak":false,"hear":true,"voice":""})");
    }
    // A stream error while recording.
    TalkApp talk;
    talk.app.hold(chat_test::KeyCode::KeyC);
    // The stream has to be running first: its error callback is what the test calls next.
    ASSERT_TRUE(eventually([&] { return talk.platform->ready(); }));
    talk.platform->error("gone");
    talk.app.frame();
    talk.app.let_go();
    EXPECT_EQ(talk.notice(),
              "The microphone stopped (gone). Microphone turned off; typing still "
              "works.");
    EXPECT_FALSE(talk.app.chat().options.mic);
}

// The mic option stays on from TalkApp, so the cleared stt flag alone must keep C from opening a
// session.
TEST(PushToTalk, NotEligibleWithoutTheOptionOrTheServer) {
    TalkApp talk;
    talk.app.chat().server.stt = false;
    talk.app.hold(chat_test::KeyCode::KeyC);
    EXPECT_FALSE(talk.mic().session);
    talk.app.let_go();
}

}  // namespace

namespace {

// SDL's disk driver replays a raw file as the microphone: holding C records it through the
// platform's own capture host, and letting go sends a 16 kHz clip.
TEST(PushToTalk, TheDiskDriverMicrophoneGivesA16kHzClip) {
    ScratchFolder folder;
    const auto raw = folder.path() / "microphone.raw";
    {
        // The inner scope closes the stream, so all samples are on disk before SDL opens the file.
        std::ofstream out(raw, std::ios::binary);
        // Three seconds of a 300 Hz tone, 144,000 floats, well over the 0.6 s waited for below.
        // The file has no header, so rate, channels and format must match what the recording side
        // opens.
        for (int i = 0; i < 48'000 * 3; ++i) {
            const float sample =
                0.3f * static_cast<float>(std::sin(2.0 * M_PI * 300.0 * i / 48'000));
            out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
    }
    // Copied into a string, because the pointer from getenv may not survive the setenv below.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> before =
        driver ? std::optional<std::string>(driver) : std::nullopt;
    // Set before the application is built, since SDL picks its audio driver from the environment
    // when audio starts.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (folder.path() / "speaker.raw").c_str(), 1);
    chat_test::ChatApp app;
    app.player(chat_test::ChatApp::kLocal, {0, 0, 0});
    app.chat().options.mic = true;
    app.chat().server.stt = true;
    app.hold(chat_test::KeyCode::KeyC);
    kovali::Mic& mic = app.world().resource_mut<kovali::Mic>();
    // The wait itself steps the frames, with C held throughout. An error ends it early, so a
    // failed start is reported below instead of as a timeout.
    const bool recorded = eventually([&] {
        app.frame();
        const auto progress = mic.progress();
        return mic.error() || (progress && progress->second >= 0.6f);
    });
    // Restored ahead of the ASSERTs: a failing one leaves the test at once, and later tests in
    // this process would still get the disk driver.
    if (before)
        setenv("SDL_AUDIODRIVER", before->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_FALSE(mic.error()) << *mic.error();
    ASSERT_TRUE(recorded);
    app.let_go();
    app.frame();
    const auto clips = app.net().take_sent<kovali::network::Command::VoiceClip>();
    ASSERT_EQ(clips.size(), 1u);
    const std::vector<std::uint8_t>& wav = clips[0].audio;
    // 16 kHz at two bytes a sample is 32,000 bytes a second, so 0.6 s needs 19,200 bytes after the
    // header. It also makes the fixed offsets below valid.
    ASSERT_GT(wav.size(), 44u + 0.6 * 32'000);
    // The WAV header keeps the sample rate little-endian from byte 24: 16,000 is stored as 0x80,
    // 0x3E, 0x00.
    EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 16'000);
    // The tone arrives: some sample well above silence.
    std::int16_t peak = 0;
    // Starts after the header and joins two bytes, low one first, into a signed sample. The i + 1
    // bound keeps an odd last byte from being read past.
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8));
    // A tone at 0.3 of full scale peaks near 9,830, so 3,000 leaves room for losses in resampling
    // while still ruling out silence.
    EXPECT_GT(peak, 3'000);
}

}  // namespace
