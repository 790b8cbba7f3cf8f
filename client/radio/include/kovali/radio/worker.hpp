#pragma once
// The radio's background thread "city-radio": it takes one job at a time from a one-place slot,
// fetches the catalogue, picks the track, streams its MP3 file in 64 KiB ranges, decodes it and
// pushes 16-bit stereo samples into the job's buffer, waiting while the buffer is full. The start
// of a track and every failure come back as events that the panel drains once per frame.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovali/radio/radio_pcm.hpp"

namespace kovali::radio {

struct Job {
    std::string station;
    RadioPcm pcm;
    std::uint64_t generation = 0;
    std::uint64_t track_index = 0;
    double start_seconds = 0.0;
};

struct Playing {
    std::string title;
    std::uint64_t generation = 0;
    double duration_seconds = 0.0;
    friend bool operator==(const Playing&, const Playing&) = default;
};

struct Failed {
    std::string message;
    std::uint64_t generation = 0;
    friend bool operator==(const Failed&, const Failed&) = default;
};

using WorkerEvent = std::variant<Playing, Failed>;

// Only the newest unstarted job survives.
struct JobSlot {
    std::mutex lock;
    std::optional<Job> job;
};

// Unbounded: the thread only sends, the panel only drains.
struct EventChannel {
    std::mutex lock;
    std::deque<WorkerEvent> events;

    void send(WorkerEvent event);
    std::vector<WorkerEvent> drain();
};

struct WorkerThread;

struct Worker {
    std::shared_ptr<JobSlot> jobs;
    std::shared_ptr<EventChannel> events;
    std::shared_ptr<WorkerThread> thread;
};

// How the thread reaches the network; the default uses the blocking HTTP client.
struct WorkerSettings {
    std::string origin;
    std::optional<std::filesystem::path> ca_certificate;
    std::chrono::milliseconds request_timeout{std::chrono::seconds(15)};
};

// Starts the thread. A thread the system refuses to start is fatal ("Radio worker thread" and
// the reason), through `fatal`.
Worker start_worker(WorkerSettings settings, const std::function<void(const std::string&)>& fatal);

// Asks the thread to end after its current step and waits at most `bound` for it. False when it
// is still busy (inside a request or the decoder): the caller must then leave the process
// without static teardown.
bool stop_worker(Worker& worker, std::chrono::milliseconds bound);

// Error texts of the thread.
namespace text {
inline constexpr std::string_view kCaUnavailable = "Radio CA certificate is unavailable";
inline constexpr std::string_view kHttpUnavailable = "Radio HTTP configuration is unavailable";
inline constexpr std::string_view kConnection = "Radio connection unavailable";
inline constexpr std::string_view kCatalogUnavailable = "Radio catalog unavailable";
inline constexpr std::string_view kCatalogInterrupted = "Radio catalog transfer interrupted";
inline constexpr std::string_view kCatalogTooLarge = "Radio catalog exceeds limit";
inline constexpr std::string_view kCatalogInvalid = "Radio catalog is invalid";
inline constexpr std::string_view kNoTrack =
    "Station is preparing its first tracks; try again shortly";
inline constexpr std::string_view kAudioUnavailable = "Radio audio unavailable";
inline constexpr std::string_view kFormatInvalid = "Radio format is invalid";
inline constexpr std::string_view kNoAudio = "Radio track has no audio";
inline constexpr std::string_view kDecoderUnavailable = "Radio decoder unavailable";
inline constexpr std::string_view kSeekFailed = "Radio seek failed";
inline constexpr std::string_view kStreamInterrupted = "Radio stream interrupted";
inline constexpr std::string_view kDecodeFailed = "Radio decode failed";
inline constexpr std::string_view kSampleFormat = "Radio sample format is unsupported";
}  // namespace text

inline constexpr std::size_t kCatalogLimit = 2'097'152;

}  // namespace kovali::radio
