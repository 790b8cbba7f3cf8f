/*
 * Replaces the audio capture chain, from host to device to stream, with objects that record
 * nothing themselves. A factory call makes a host, the host gives a device, and the device stores
 * the recording's callbacks in a shared Platform when a stream is built. Playing the stream marks
 * the Platform as ready, after which the test calls samples() or error() to play the microphone's
 * part. Because test and recorder may be on different threads, the shared state is guarded by one
 * mutex.
 */
#pragma once
// A capture host that stands in for a microphone: its device offers a chosen configuration and
// its stream hands the test the data and error callbacks, so samples and stream errors arrive
// when the test says.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <engine/audio/capture.hpp>

#include "kovali/chat/mic.hpp"

namespace capture_test {

namespace audio = engine::audio;

// With present false the host has no device to give, and config is never asked for.
struct Device {
    bool present = true;
    audio::InputConfig config{48'000, 1, audio::SampleFormat::F32};
};

// What the fake's streams left for the test.
struct Platform {
    std::mutex lock;
    audio::InputDataCallback on_data;
    audio::InputErrorCallback on_error;
    int hosts = 0;  // hosts made, one per recording
    // Set by play() and not cleared afterwards, so it says that a stream has started at some time,
    // not that one is running now.
    bool streaming = false;

    bool ready() {
        std::lock_guard hold(lock);
        return streaming;
    }
    // The callback is copied under the lock and called outside it, so it may run long or come back
    // to the Platform without a deadlock. Wait for ready() first, as there is no callback until a
    // stream is built.
    void samples(const std::vector<float>& values) {
        audio::InputDataCallback call;
        {
            std::lock_guard hold(lock);
            call = on_data;
        }
        // The block is a view of the caller's vector, which has to live until the call returns.
        call(audio::InputBlock(std::span<const float>(values)));
    }
    void error(std::string_view text) {
        audio::InputErrorCallback call;
        {
            std::lock_guard hold(lock);
            call = on_error;
        }
        call(text);
    }
};

// Starts no thread: playing just raises the flag, and data flows when the test calls samples().
class Stream : public audio::InputStream {
  public:
    explicit Stream(std::shared_ptr<Platform> platform) : platform_(std::move(platform)) {}
    std::expected<void, std::string> play() override {
        std::lock_guard hold(platform_->lock);
        platform_->streaming = true;
        return {};
    }

  private:
    std::shared_ptr<Platform> platform_;
};

class FakeDevice : public audio::InputDevice {
  public:
    FakeDevice(Device device, std::shared_ptr<Platform> platform)
        : device_(device), platform_(std::move(platform)) {}
    std::expected<audio::InputConfig, std::string> default_config() override {
        return device_.config;
    }
    // The requested configuration is ignored and building always succeeds, so refusals have to
    // come from the code under test. A later stream on the same Platform replaces the callbacks.
    std::expected<std::unique_ptr<audio::InputStream>, std::string> build_input_stream(
        const audio::InputConfig&, audio::InputDataCallback on_data,
        audio::InputErrorCallback on_error) override {
        std::lock_guard hold(platform_->lock);
        platform_->on_data = std::move(on_data);
        platform_->on_error = std::move(on_error);
        return std::make_unique<Stream>(platform_);
    }

  private:
    Device device_;
    std::shared_ptr<Platform> platform_;
};

class Host : public audio::CaptureHost {
  public:
    Host(Device device, std::shared_ptr<Platform> platform)
        : device_(device), platform_(std::move(platform)) {}
    std::unique_ptr<audio::InputDevice> default_input_device() override {
        // A null device is how a machine without a microphone looks to the recorder.
        if (!device_.present)
            return nullptr;
        return std::make_unique<FakeDevice>(device_, platform_);
    }

  private:
    Device device_;
    std::shared_ptr<Platform> platform_;
};

// The lambda holds its own share of the Platform, so it stays alive as long as the factory does.
// The count goes up per call, which is how a test can tell that a second start made no new host.
inline kovali::mic::HostFactory factory(Device device, std::shared_ptr<Platform> platform) {
    return [device, platform]() -> std::unique_ptr<audio::CaptureHost> {
        {
            std::lock_guard hold(platform->lock);
            ++platform->hosts;
        }
        return std::make_unique<Host>(device, platform);
    };
}

// Polls until `done` holds, for at most two seconds.
inline bool eventually(const std::function<bool()>& done) {
    // 400 tries 5 ms apart give the two seconds, plus the time done() itself takes, which matters
    // when it steps a frame.
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, for a condition that came true during the final sleep.
    return done();
}

}  // namespace capture_test
