#pragma once
// Push-to-talk recording: the `Mic` resource through which the chat starts and stops a recording,
// and the session behind it: a thread named "microphone" that opens the default input device
// and keeps it streaming into a shared capture until told to stop.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <engine/audio/capture.hpp>

#include "kovali/chat/capture.hpp"

namespace kovali {

namespace mic {

// What the recording thread, the audio callback and the main thread share, under one lock.
struct Shared {
    std::optional<mic_audio::Capture> capture;  // set once the device's format is known
    std::optional<std::string> error;           // the last error; a newer one replaces it
};

struct Guarded {
    std::mutex lock;
    Shared shared;
};

// Makes the capture host a recording opens; the platform's own unless a test replaces it.
using HostFactory = std::function<std::unique_ptr<engine::audio::CaptureHost>()>;

class Session {
  public:
    Session(std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<Guarded> shared)
        : stop_(std::move(stop)), shared_(std::move(shared)) {}
    Session(Session&&) noexcept = default;
    Session& operator=(Session&&) noexcept;
    ~Session();  // tells the thread to end

    std::optional<std::string> error() const;
    // Whether the capture holds its 15 seconds, and the seconds it holds; (false, 0) before the
    // device is open.
    std::pair<bool, float> progress() const;
    // Tells the thread to end and takes the capture out; does not wait for the thread.
    std::optional<mic_audio::Capture> finish() &&;

  private:
    void release();

    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<Guarded> shared_;
};

namespace native {

// Starts the "microphone" thread on a host made by `host`. Never fails: a thread that cannot
// start, like every recording failure, shows as the session's error.
Session start(HostFactory host);

}  // namespace native

// The player-facing text of a capture failure.
std::string error_text(const engine::audio::CaptureError& error);

}  // namespace mic

// Resource; empty while no recording runs.
struct Mic {
    std::optional<mic::Session> session;
    mic::HostFactory host = [] { return engine::audio::sdl_capture_host(); };

    // Starts a session unless one runs.
    void start();
    // Ends the session, if any, and returns its capture.
    std::optional<mic_audio::Capture> stop();
    std::optional<std::string> error() const;
    std::optional<std::pair<bool, float>> progress() const;
};

}  // namespace kovali
