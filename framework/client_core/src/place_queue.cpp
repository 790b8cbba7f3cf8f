/*
 * Counts places up to a capacity and queues wakers for those who must wait, oldest first. release
 * and close only move wakers into the caller's list; run_wakers calls them later, so no waker runs
 * while the queue is being changed.
 */
#include "client_core/place_queue.hpp"

#include <utility>

namespace snapshot_mailbox::detail {

bool PlaceQueue::try_take() {
    // A newcomer fails while others wait, so it can't overtake them.
    if (closed_ || taken_ >= capacity_ || !waiters_.empty()) {
        return false;
    }
    ++taken_;
    return true;
}

PlaceQueue::Ticket PlaceQueue::wait(Waker waker) {
    Ticket ticket = next_ticket_++;
    waiters_.push_back(Waiter{ticket, std::move(waker)});
    return ticket;
}

// False means the ticket is no longer queued, for instance because its place was already granted.
bool PlaceQueue::forget(Ticket ticket) {
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
        if (it->ticket == ticket) {
            waiters_.erase(it);
            return true;
        }
    }
    return false;
}

void PlaceQueue::release(std::vector<std::pair<Waker, bool>>& woken) {
    if (!closed_ && !waiters_.empty()) {
        // The place passes to the oldest waiter without ever becoming free.
        woken.emplace_back(std::move(waiters_.front().waker), true);
        waiters_.pop_front();
        return;
    }
    // After close, places are only counted down, not below zero.
    if (taken_ > 0) {
        --taken_;
    }
}

void PlaceQueue::close(std::vector<std::pair<Waker, bool>>& woken) {
    closed_ = true;
    for (auto& waiter : waiters_) {
        woken.emplace_back(std::move(waiter.waker), false);
    }
    waiters_.clear();
}

void run_wakers(std::vector<std::pair<PlaceQueue::Waker, bool>>& woken) {
    for (auto& [waker, granted] : woken) {
        waker(granted);
    }
    woken.clear();
}

}  // namespace snapshot_mailbox::detail
