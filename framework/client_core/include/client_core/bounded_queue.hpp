#pragma once

#include <array>
#include <cstddef>

namespace client_core {

// A queue of at most N values in fixed storage, oldest first. Pushing onto a full queue drops the
// oldest value, so the motion histories never allocate after construction.
template <typename T, std::size_t N>
class BoundedQueue {
  public:
    static constexpr std::size_t capacity = N;

    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] bool empty() const { return count_ == 0; }

    // i = 0 is the oldest value.
    [[nodiscard]] const T& operator[](std::size_t i) const { return slots_[(head_ + i) % N]; }
    [[nodiscard]] T& operator[](std::size_t i) { return slots_[(head_ + i) % N]; }
    [[nodiscard]] const T& front() const { return (*this)[0]; }
    [[nodiscard]] const T& back() const { return (*this)[count_ - 1]; }

    void push_back(const T& value) {
        if (count_ == N) {
            pop_front();
        }
        slots_[(head_ + count_) % N] = value;
        ++count_;
    }

    void pop_front() {
        head_ = (head_ + 1) % N;
        --count_;
    }

    void clear() {
        head_ = 0;
        count_ = 0;
    }

  private:
    std::array<T, N> slots_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace client_core
