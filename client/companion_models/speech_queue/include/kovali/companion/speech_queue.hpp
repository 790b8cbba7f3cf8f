#pragma once

// The ordering of one utterance's numbered speech clips. Clips are announced, their downloads
// finish in any order, and they are handed out strictly by number: each only once every lower
// number has been handed out or skipped. Per utterance at most 128 clips and 8 MiB are kept.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kovali::speech_queue {

// One downloaded WAV file, shared rather than copied.
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::uint32_t kMaxClips = 128;
inline constexpr std::uint64_t kMaxBytes = 8'388'608;

struct Clip {
    Bytes bytes;
    std::size_t size = 0;
};

// A download's outcome: the clip, or why it failed.
using Result = std::expected<Clip, std::string>;

struct Pending {};
struct Failed {};
using Slot = std::variant<Pending, Clip, Failed>;

class SpeechQueue {
  public:
    // Announces clip n. False, changing nothing, when n is 128 or more, below the next clip to
    // hand out, not below a known total, or already announced.
    bool register_clip(std::uint32_t n);
    // Settles a pending clip: ready when the result is a clip that fits the byte budget of the
    // whole utterance, else failed. Results for other clips are dropped.
    void resolve(std::uint32_t n, Result result);
    // Declares the utterance's clip count. False, changing nothing, when the count is above 128,
    // below the next clip, or not above every announced clip; once known, whether it is equal.
    bool complete(std::uint32_t count);
    // The next clip in order, passing over failed ones; nothing while the next is missing or
    // pending.
    std::optional<Clip> pop_ready();
    void clear();

    std::optional<std::uint32_t> total() const { return total_; }
    const std::map<std::uint32_t, Slot>& slots() const { return slots_; }
    // Sum of every clip stored since the last clear; handing clips out does not lower it.
    std::uint64_t bytes() const { return bytes_; }
    std::uint32_t next() const { return next_; }

  private:
    std::optional<std::uint32_t> total_;
    std::map<std::uint32_t, Slot> slots_;
    std::uint64_t bytes_ = 0;
    std::uint32_t next_ = 0;
};

}  // namespace kovali::speech_queue
