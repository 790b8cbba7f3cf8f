/*
 * Checks that opening a microphone either gives a running stream or names what failed, and that
 * sample blocks arrive as floats. The first tests use a fake host, device and stream that share
 * one FakePlatform by reference: the test sets its fields before open_capture, and afterwards
 * calls the callbacks stored there as a driver would. Handlers from record_into gather what comes
 * out in a Recorded. The last tests go through SDL instead, steered by environment variables that
 * are set before the host is made.
 */
#include <engine/audio/capture.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <ostream>

#include "kovali/testing/scoped_env.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

using namespace engine::audio;
using Kind = CaptureError::Kind;

// A stand-in platform: a device with a given configuration whose stream can be fed blocks and
// errors by the test, or failures at each step.
struct FakePlatform {
    bool has_device = true;
    std::expected<InputConfig, std::string> config = InputConfig{48000, 1, SampleFormat::F32};
    // An empty text means the step succeeds; any other text becomes its error.
    std::string build_error;
    std::string play_error;
    // Both callbacks are filled in when the stream is built, so before a successful open_capture
    // they are empty functions that must not be called.
    InputDataCallback on_data;
    InputErrorCallback on_error;
};

// Keeps a reference, so the FakePlatform must outlive the stream; the tests declare the platform
// first, so it is destroyed last.
class FakeStream : public InputStream {
  public:
    explicit FakeStream(FakePlatform& p) : p_(p) {}
    std::expected<void, std::string> play() override {
        if (!p_.play_error.empty()) {
            return std::unexpected(p_.play_error);
        }
        return {};
    }

  private:
    FakePlatform& p_;
};

class FakeDevice : public InputDevice {
  public:
    explicit FakeDevice(FakePlatform& p) : p_(p) {}
    std::expected<InputConfig, std::string> default_config() override { return p_.config; }
    std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
        const InputConfig&, InputDataCallback on_data, InputErrorCallback on_error) override {
        if (!p_.build_error.empty()) {
            return std::unexpected(p_.build_error);
        }
        p_.on_data = std::move(on_data);
        p_.on_error = std::move(on_error);
        return std::make_unique<FakeStream>(p_);
    }

  private:
    FakePlatform& p_;
};

class FakeHost : public CaptureHost {
  public:
    explicit FakeHost(FakePlatform& p) : p_(p) {}
    std::unique_ptr<InputDevice> default_input_device() override {
        return p_.has_device ? std::make_unique<FakeDevice>(p_) : nullptr;
    }

  private:
    FakePlatform& p_;
};

// The mutex guards samples and errors, which a capture thread may append to while the test polls.
// config is written without it, and the tests read it once open_capture has returned.
struct Recorded {
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<std::string> errors;
    std::optional<InputConfig> config;
};

// The handlers hold a reference to r, so it must live longer than the stream they are given to.
CaptureHandlers record_into(Recorded& r) {
    return {
        .accept_config =
            [&r](const InputConfig& c) {
                r.config = c;
                return c.channels <= 32;
            },
        .on_samples =
            [&r](std::span<const float> s) {
                std::lock_guard lock(r.mutex);
                r.samples.insert(r.samples.end(), s.begin(), s.end());
            },
        .on_stream_error =
            [&r](std::string_view text) {
                std::lock_guard lock(r.mutex);
                r.errors.emplace_back(text);
            },
    };
}

struct FailureCase {
    const char* name;
    void (*arrange)(FakePlatform&);
    Kind kind;
    std::string detail;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CaptureFailure, GivesItsError) {
    // The default platform succeeds at each step, so a case fails at just the one its arrange
    // function breaks.
    FakePlatform platform;
    GetParam().arrange(platform);
    FakeHost host(platform);
    Recorded recorded;
    auto stream = open_capture(host, record_into(recorded));
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().kind, GetParam().kind);
    EXPECT_EQ(stream.error().detail, GetParam().detail);
}

// detail is empty where the kind says enough and repeats the platform's text where the device or
// stream gave one. The names become test name suffixes, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Capture, CaptureFailure,
    testing::Values(
        FailureCase{"NoDevice", [](FakePlatform& p) { p.has_device = false; }, Kind::NoDevice, ""},
        FailureCase{"NoDefaultConfig", [](FakePlatform& p) { p.config = std::unexpected("busy"); },
                    Kind::Unavailable, "busy"},
        FailureCase{"ConfigRefused",
                    [](FakePlatform& p) {
                        // I16 is an accepted format, as the stream error test shows, so it is the
                        // 40 channels, above the limit of 32 in record_into, that get this
                        // refused.
                        p.config = InputConfig{48000, 40, SampleFormat::I16};
                    },
                    Kind::ConfigRefused, ""},
        FailureCase{"EightBitSamples",
                    [](FakePlatform& p) {
                        p.config = InputConfig{48000, 1, SampleFormat::I8};
                    },
                    Kind::UnsupportedSampleFormat, ""},
        FailureCase{"SixtyFourBitFloats",
                    [](FakePlatform& p) {
                        p.config = InputConfig{48000, 1, SampleFormat::F64};
                    },
                    Kind::UnsupportedSampleFormat, ""},
        FailureCase{"StreamNotBuilt", [](FakePlatform& p) { p.build_error = "no stream"; },
                    Kind::Unavailable, "no stream"},
        FailureCase{"StreamNotStarted", [](FakePlatform& p) { p.play_error = "not started"; },
                    Kind::Unavailable, "not started"}),
    [](const auto& info) { return info.param.name; });

TEST(Capture, StreamErrorIsReportedAndRecordingGoesOn) {
    FakePlatform platform;
    platform.config = InputConfig{16000, 2, SampleFormat::I16};
    FakeHost host(platform);
    Recorded recorded;
    auto stream = open_capture(host, record_into(recorded));
    ASSERT_TRUE(stream);
    EXPECT_EQ(recorded.config, (InputConfig{16000, 2, SampleFormat::I16}));
    // Dividing by 32768 gives 0.5 and -1.0; the two samples make one stereo frame.
    const std::int16_t block[] = {16384, -32768};
    platform.on_data(InputBlock(std::span<const std::int16_t>(block)));
    platform.on_error("device unplugged");
    platform.on_data(InputBlock(std::span<const std::int16_t>(block)));
    EXPECT_EQ(recorded.errors, std::vector<std::string>{"device unplugged"});
    EXPECT_EQ(recorded.samples, (std::vector<float>{0.5f, -1.0f, 0.5f, -1.0f}));
}

TEST(Capture, ConvertsEachAcceptedFormat) {
    // Starts with a stray value to show that to_float replaces the contents instead of adding to
    // them.
    std::vector<float> out{9.0f};
    // Unsigned samples are centred on 32768, so 65535 gives (65535 - 32768) / 32768.
    const std::uint16_t u16[] = {0, 32768, 65535};
    to_float(std::span<const std::uint16_t>(u16), out);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.0f, 32767.0f / 32768.0f}));
    const std::int32_t i32[] = {-2147483647 - 1, 1073741824};
    to_float(std::span<const std::int32_t>(i32), out);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.5f}));
    const float f32[] = {0.25f};
    to_float(std::span<const float>(f32), out);
    EXPECT_EQ(out, (std::vector<float>{0.25f}));
    for (SampleFormat f : {SampleFormat::I8, SampleFormat::U8, SampleFormat::I24, SampleFormat::U32,
                           SampleFormat::F64, SampleFormat::Unknown}) {
        EXPECT_FALSE(capture_accepts(f));
    }
}


TEST(SdlCapture, ReplaysTheDiskDriversFileAsTheMicrophone) {
    ScratchFolder folder;
    auto file = folder.path() / "mic.raw";
    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // 300 Hz at 48000 samples a second is 160 samples a cycle, so the 4800 samples hold 30
        // whole cycles.
        tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * 300.0f * static_cast<float>(i) / 48000.0f);
    }
    {
        // The inner block closes the file, and so flushes it, before SDL opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(tone.data()),
                  static_cast<std::streamsize>(tone.size() * sizeof(float)));
    }
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILEIN", file.string());
    env.set("SDL_DISKAUDIODELAY", "1");
    auto host = sdl_capture_host();
    Recorded recorded;
    auto stream = open_capture(*host, record_into(recorded));
    ASSERT_TRUE(stream) << stream.error().detail;
    EXPECT_EQ(recorded.config, (InputConfig{48000, 1, SampleFormat::F32}));
    // Waits for the samples for at least 20 seconds before giving up. The lock is released before
    // each sleep so that the handler can append.
    for (int i = 0; i < 20000; ++i) {
        {
            std::lock_guard lock(recorded.mutex);
            if (recorded.samples.size() >= tone.size()) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The stream is destroyed first, since the samples are read below without the mutex.
    stream->reset();
    // Must hold before std::equal, which reads tone.size() elements of samples; extra samples
    // after the tone are allowed.
    ASSERT_GE(recorded.samples.size(), tone.size());
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), recorded.samples.begin()));
}

TEST(SdlCapture, MissingReplayFileMakesTheMicrophoneUnavailable) {
    ScratchFolder folder;
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILEIN", (folder.path() / "absent.raw").string());
    auto host = sdl_capture_host();
    auto stream = open_capture(*host, {});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().kind, Kind::Unavailable);
    EXPECT_FALSE(stream.error().detail.empty());
}

TEST(SdlCapture, DriverWithoutDevicesHasNoMicrophone) {
    ScopedEnv env;
    // Unlike a missing replay file, an unknown driver leaves no device at all, hence NoDevice
    // rather than Unavailable.
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    auto host = sdl_capture_host();
    auto stream = open_capture(*host, {});
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().kind, Kind::NoDevice);
}

}  // namespace
