#pragma once

// The latest-input cell between the game and the network thread: one value, replaced on every
// publish, read whenever the network thread wants it, with a version counter.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "kovali/protocol/velthorium.hpp"

namespace kovali::network {

struct InputSample {
    std::chrono::steady_clock::time_point published;
    std::uint64_t epoch = 0;
    protocol::ClientInput input;
};

class InputCell {
  public:
    explicit InputCell(InputSample initial) : sample_(initial) {}

    // Never allocates: the sample is a fixed-size value.
    void publish(const InputSample& sample) {
        std::lock_guard lock(mutex_);
        sample_ = sample;
        ++version_;
    }

    InputSample read() const {
        std::lock_guard lock(mutex_);
        return sample_;
    }

    std::uint64_t version() const {
        std::lock_guard lock(mutex_);
        return version_;
    }

  private:
    mutable std::mutex mutex_;
    InputSample sample_;
    std::uint64_t version_ = 0;
};

}  // namespace kovali::network
