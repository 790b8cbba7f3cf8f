#pragma once

// Speech, voice and announcement audio: a set of downloads of which two run at a time, a byte
// budget shared by the clips of one utterance or voice clip, and the download tasks, each of
// which ends by publishing at most one event.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "http_client.hpp"
#include "kovali/network/event_mailbox.hpp"
#include "rt.hpp"

namespace kovali::network {

inline constexpr std::size_t kAudioBudgetBytes = 8'388'608;
inline constexpr std::size_t kAnnouncementBytes = 2'097'152;
inline constexpr std::uint32_t kAudioStartsPerSet = 128;

// Copies share one counter; it only grows, so a budget is reset by replacing it.
class AudioBudget {
  public:
    AudioBudget() : reserved_(std::make_shared<std::atomic<std::size_t>>(0)) {}
    // True when n more bytes fit within 8 MiB (exactly 8 MiB fits); nothing is taken otherwise.
    bool reserve(std::size_t n) const;

  private:
    std::shared_ptr<std::atomic<std::size_t>> reserved_;
};

class AudioDownloads {
  public:
    explicit AudioDownloads(boost::asio::any_io_executor ex) : tasks_(ex), permits_(ex, 2) {}

    // Spawns the download behind a permit; past 128 starts since the last cancel the task is
    // dropped unstarted. Never waits.
    void start(boost::asio::awaitable<void> download);
    // Aborts every task (an aborted task publishes nothing) and waits until all have ended.
    boost::asio::awaitable<void> cancel();

  private:
    rt::TaskSet<bool> tasks_;
    rt::Semaphore permits_;
    std::uint32_t started_ = 0;
};

// What every audio download needs of its connection.
struct AudioSource {
    EventSender events;
    std::string origin;
    std::string bearer;  // the connection's token; sent, never shown
    http::Client client;
};

boost::asio::awaitable<void> speech_clip(AudioSource source, AudioBudget budget, std::string url,
                                         std::uint64_t utterance, std::uint32_t speaker,
                                         std::uint32_t clip);
boost::asio::awaitable<void> voice_chunk(AudioSource source, AudioBudget budget, std::string url,
                                         std::uint64_t generation, std::uint32_t stream,
                                         std::uint32_t chunk);
boost::asio::awaitable<void> announcement(AudioSource source, std::string url);

}  // namespace kovali::network
