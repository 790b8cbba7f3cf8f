/*
 * Records from the microphone on a detached thread while the owner polls for progress and errors.
 * native::start shares two objects between that thread and the Session it returns: an atomic stop
 * flag, and a locked Guarded holding the capture and any error text. The audio callbacks fill the
 * capture, Session reads it under the same lock, and finish() raises the flag and moves the
 * capture out. Mic keeps at most one Session and answers with nullopt while it has none.
 */
#include "kovali/chat/mic.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include <pthread.h>

namespace kovali {

namespace mic {

namespace {

namespace audio = engine::audio;

void set_error(Guarded& guarded, std::string text) {
    std::lock_guard hold(guarded.lock);
    guarded.shared.error = std::move(text);
}

// The recording itself; an error text when it could not go on.
std::optional<std::string> record(const HostFactory& make_host, const std::atomic<bool>& stop,
                                  const std::shared_ptr<Guarded>& guarded) {
    std::unique_ptr<audio::CaptureHost> host = make_host ? make_host() : nullptr;
    if (!host)
        return "No microphone was found";
    audio::CaptureHandlers handlers;
    handlers.accept_config = [&guarded](const audio::InputConfig& config) {
        std::optional<mic_audio::Capture> capture =
            mic_audio::Capture::create(config.sample_rate, config.channels);
        if (!capture)
            return false;
        // The capture is already built here, so the lock covers no more than the move.
        std::lock_guard hold(guarded->lock);
        guarded->shared.capture = std::move(capture);
        return true;
    };
    // The callbacks hold their own reference: the platform may call them until the stream goes.
    handlers.on_samples = [shared = guarded](std::span<const float> samples) {
        // finish() may have taken the capture while the stream is still open, since the thread
        // looks at the flag between sleeps; samples that arrive after that are dropped.
        std::lock_guard hold(shared->lock);
        if (shared->shared.capture)
            shared->shared.capture->push(samples);
    };
    handlers.on_stream_error = [shared = guarded](std::string_view text) {
        set_error(*shared, fmt::format("The microphone stopped ({})", text));
    };
    auto stream = audio::open_capture(*host, std::move(handlers));
    if (!stream)
        return error_text(stream.error());
    // Relaxed order is enough because the flag carries no data with it: capture and error are
    // handed over under the lock.
    while (!stop.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stream->reset();
    return std::nullopt;
}

}  // namespace

std::string error_text(const audio::CaptureError& error) {
    switch (error.kind) {
        case audio::CaptureError::Kind::NoDevice:
            return "No microphone was found";
        case audio::CaptureError::Kind::Unavailable:
            return fmt::format("The microphone is unavailable ({})", error.detail);
        case audio::CaptureError::Kind::ConfigRefused:
            return "The microphone format is not supported";
        case audio::CaptureError::Kind::UnsupportedSampleFormat:
            return "The microphone sample format is not supported";
    }
    return "The microphone is unavailable";
}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        // The old recording is told to stop before its pointers are replaced; otherwise its
        // detached thread would run on with nobody left to raise the flag.
        release();
        stop_ = std::move(other.stop_);
        shared_ = std::move(other.shared_);
    }
    return *this;
}

Session::~Session() {
    release();
}

void Session::release() {
    // stop_ is null after a move or finish(), so a second release does nothing.
    if (stop_)
        stop_->store(true, std::memory_order_relaxed);
}

std::optional<std::string> Session::error() const {
    std::lock_guard hold(shared_->lock);
    return shared_->shared.error;
}

std::pair<bool, float> Session::progress() const {
    std::lock_guard hold(shared_->lock);
    const auto& capture = shared_->shared.capture;
    if (!capture)
        return {false, 0.0f};
    const auto frames = static_cast<std::uint64_t>(capture->mono().size());
    // Seconds are frames divided by rate: 24,000 frames at 48,000 Hz give 0.5.
    return {frames >= capture->max(),
            static_cast<float>(frames) / static_cast<float>(capture->rate())};
}

std::optional<mic_audio::Capture> Session::finish() && {
    // The thread is told to stop but not waited for, so the caller gets what was pushed up to the
    // exchange below, or nullopt if no format was ever accepted.
    release();
    std::optional<mic_audio::Capture> taken;
    {
        std::lock_guard hold(shared_->lock);
        taken = std::exchange(shared_->shared.capture, std::nullopt);
    }
    stop_.reset();
    shared_.reset();
    return taken;
}

namespace native {

Session start(HostFactory host) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto shared = std::make_shared<Guarded>();
    try {
        // The thread copies both pointers, so the flag and the shared state outlive a Session that
        // goes first.
        std::thread thread([stop, shared, host = std::move(host)] {
            pthread_setname_np(pthread_self(), "microphone");
            if (auto failed = record(host, *stop, shared))
                set_error(*shared, std::move(*failed));
        });
        thread.detach();
    } catch (const std::system_error&) {
        set_error(*shared, "The microphone could not be started");
    }
    return Session(std::move(stop), std::move(shared));
}

}  // namespace native

}  // namespace mic

void Mic::start() {
    // A session that has failed still counts as one: stop() must clear it before a new start has
    // any effect.
    if (!session)
        session = mic::native::start(host);
}

std::optional<mic_audio::Capture> Mic::stop() {
    if (!session)
        return std::nullopt;
    mic::Session taken = std::move(*session);
    session.reset();
    return std::move(taken).finish();
}

std::optional<std::string> Mic::error() const {
    return session ? session->error() : std::nullopt;
}

std::optional<std::pair<bool, float>> Mic::progress() const {
    if (!session)
        return std::nullopt;
    return session->progress();
}

}  // namespace kovali
