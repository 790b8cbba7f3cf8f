#pragma once
// The state one playing voice shares between its sink (main thread) and the mixer (audio
// thread). Every field is atomic, so neither side ever waits for the other.

#include <atomic>

namespace engine::audio {

struct SinkControl {
    std::atomic<float> volume{1.0f};
    std::atomic<float> speed{1.0f};
    std::atomic<bool> paused{false};
    std::atomic<bool> muted{false};
    std::atomic<bool> looping{false};
    // Per-ear gains of a spatial voice; 1 and 1 for a plain one.
    std::atomic<float> left_gain{1.0f};
    std::atomic<float> right_gain{1.0f};
    // Asked for by the main thread; the mixer drops the voice at its next block.
    std::atomic<bool> stop_requested{false};
    // Set by the mixer once the voice has played out or was stopped.
    std::atomic<bool> empty{false};
};

}  // namespace engine::audio
