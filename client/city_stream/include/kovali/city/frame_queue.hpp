#pragma once
// Placement ids wanted as scenes but not spawned yet, handed out at most two per frame.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

namespace city_scheduler {

enum class Availability : std::uint8_t {
    Ready = 0,        // spawn it now
    Waiting = 1,      // not yet (its scene is loading): to the back of the queue
    Unavailable = 2,  // never (no such object, or its asset failed): dropped
};

using AvailabilityMap = std::unordered_map<std::uint32_t, Availability>;

class FrameQueue {
  public:
    static constexpr std::size_t per_frame = 2;
    static constexpr std::size_t examined_per_frame = 128;

    // Holds exactly `ids` afterwards (each once); ids already queued keep their place ahead of
    // new ones. Another generation empties the queue first.
    void replace(std::uint64_t generation, std::span<const std::uint32_t> ids);
    // Removes and returns up to two ready ids; waiting ones rotate to the back, others drop.
    // A stale generation gets nothing and leaves the queue alone.
    [[nodiscard]] std::vector<std::uint32_t> ready(std::uint64_t generation,
                                                   const AvailabilityMap& availability);

    [[nodiscard]] std::uint64_t generation() const { return generation_; }
    [[nodiscard]] const std::deque<std::uint32_t>& queued() const { return queue_; }

  private:
    std::deque<std::uint32_t> queue_;
    std::uint64_t generation_ = 0;
};

}  // namespace city_scheduler
