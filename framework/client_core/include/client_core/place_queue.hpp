#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

namespace snapshot_mailbox::detail {

// Bookkeeping of the places of a bounded queue and of the senders waiting for one, in request
// order. Not thread-safe: the mailbox calls it with its own lock held, and runs the collected
// wake-ups after releasing that lock.
class PlaceQueue {
  public:
    // Called with true when a place has been handed over, false when none ever will be.
    using Waker = std::function<void(bool granted)>;
    using Ticket = std::uint64_t;

    explicit PlaceQueue(std::size_t capacity) : capacity_(capacity) {}

    std::size_t capacity() const { return capacity_; }
    std::size_t taken() const { return taken_; }

    // Takes a free place when there is one and nobody is queued before us.
    bool try_take();
    // Queues a waiter; it is woken through `woken` by a later `release` or `close`.
    Ticket wait(Waker waker);
    // Withdraws a waiter; false when it has already been woken (its place is on its way).
    bool forget(Ticket ticket);
    // Frees one place, handing it straight to the oldest waiter if there is one.
    void release(std::vector<std::pair<Waker, bool>>& woken);
    // No place will ever be granted again: every waiter is woken with false.
    void close(std::vector<std::pair<Waker, bool>>& woken);

  private:
    struct Waiter {
        Ticket ticket;
        Waker waker;
    };
    std::size_t capacity_;
    std::size_t taken_ = 0;
    bool closed_ = false;
    Ticket next_ticket_ = 1;
    std::list<Waiter> waiters_;
};

// Runs wake-ups collected under a lock, after it has been released.
void run_wakers(std::vector<std::pair<PlaceQueue::Waker, bool>>& woken);

}  // namespace snapshot_mailbox::detail
