#pragma once
// The GPU time of a frame's passes from GL timestamp queries: a stamp where each pass begins
// and where the drawing stops, read back frames later without waiting for the GPU.

#include <cstdint>
#include <deque>
#include <vector>

#include <engine/render/pass_times.hpp>

namespace engine::render {

class PassTimer {
  public:
    PassTimer() = default;
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;
    ~PassTimer();

    // The GPU time from here to the next `begin` or `stop` counts for `name` (a literal).
    void begin(const char* name);
    // Ends the pass begun last; nothing counts until the next `begin`.
    void stop();
    // Closes the frame; its times are read once the GPU has drawn it.
    void end_frame();
    // The times of the last closed frame the GPU has finished, summed by name in the order
    // first run; empty until one has. With `wait`, waits for every closed frame.
    const std::vector<PassTime>& last(bool wait);

  private:
    struct Stamp {
        std::uint32_t query = 0;
        // The pass this stamp begins; null for a stop.
        const char* name = nullptr;
    };
    void stamp(const char* name);
    void release(std::vector<Stamp>& stamps);

    std::vector<std::uint32_t> spare_;
    std::vector<Stamp> open_;
    std::deque<std::vector<Stamp>> closed_;
    std::vector<PassTime> last_;
};

}  // namespace engine::render
