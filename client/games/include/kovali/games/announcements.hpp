#pragma once
// The announcer's finished audio downloads, waiting for the narration voice.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kovali/network/event.hpp"

namespace kovali {

// One finished announcement audio download.
struct Announcement {
    std::string url;
    network::AudioResult result;
};

// Resource: at most four finished announcements, behind a lock so that the narration voice can
// take them while holding the queue read-only.
class AnnouncementQueue {
  public:
    static constexpr std::size_t capacity = 4;

    // Appends while fewer than four wait; false when the entry was dropped.
    bool offer(Announcement announcement) const;
    // Every waiting entry, oldest first; the queue is empty afterwards.
    std::vector<Announcement> take() const;
    void clear() const;
    std::size_t size() const;

  private:
    struct Shared {
        std::mutex mutex;
        std::vector<Announcement> items;
    };
    std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
};

}  // namespace kovali
