#pragma once

// The snapshot mailbox: one receiver fed by a bounded FIFO of reliable items and a single slot
// for the newest snapshot. A new snapshot replaces the waiting one; an item that "clears" the
// snapshot (the end of a connection) drops it and ends its generation, so that no snapshot of a
// finished connection can reach the receiver after the item that announced its end.
//
// The queue, the slot and the generation sit under one lock so that queueing the clearing item,
// emptying the slot and advancing the generation are a single step for the receiver.
//
// Waiting for a place is left to the caller's runtime: `reserve` registers a callback that is
// run (possibly on the receiver's thread) when a place has been handed over.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "client_core/place_queue.hpp"

namespace snapshot_mailbox {

template <class T>
using Classifier = bool (*)(const T&);

enum class RecvError { empty, disconnected };

template <class T>
class MailboxSender;
template <class T>
class MailboxReceiver;

namespace detail {

template <class T>
struct State {
    State(std::size_t capacity, Classifier<T> snapshot, Classifier<T> clears)
        : places(capacity), is_snapshot(snapshot), clears_snapshot(clears) {}

    std::mutex mutex;
    std::deque<T> queue;
    std::optional<T> pending;
    std::uint64_t replaced = 0;  // snapshots a newer one took the place of before they were read
    std::uint64_t generation = 0;
    std::size_t senders = 0;
    bool receiver = true;
    PlaceQueue places;
    Classifier<T> is_snapshot;
    Classifier<T> clears_snapshot;
};

}  // namespace detail

// A place reserved in the queue. Giving it up unused frees it again.
template <class T>
class Place {
  public:
    Place(Place&& other) noexcept : state_(std::move(other.state_)) {}
    Place& operator=(Place&& other) noexcept {
        if (this != &other) {
            give_back();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { give_back(); }

  private:
    friend class MailboxSender<T>;
    explicit Place(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

    void give_back() {
        if (!state_) {
            return;
        }
        std::vector<std::pair<detail::PlaceQueue::Waker, bool>> woken;
        {
            std::lock_guard lock(state_->mutex);
            state_->places.release(woken);
        }
        state_.reset();
        detail::run_wakers(woken);
    }

    std::shared_ptr<detail::State<T>> state_;
};

// Outcome of `prepare`, the non-waiting first half of a send.
template <class T>
struct Prepared {
    enum class Kind {
        closed,      // the receiver is gone; `item` holds the item
        done,        // a snapshot, stored or discarded
        needs_place  // a reliable item; `item` holds it
    };
    Kind kind;
    std::optional<T> item;
};

template <class T>
class MailboxSender {
  public:
    using Ticket = detail::PlaceQueue::Ticket;

    MailboxSender(const MailboxSender& other)
        : state_(other.state_), generation_(other.generation_) {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    MailboxSender(MailboxSender&& other) noexcept
        : state_(std::move(other.state_)), generation_(other.generation_) {}
    MailboxSender& operator=(MailboxSender other) noexcept {
        std::swap(state_, other.state_);
        std::swap(generation_, other.generation_);
        return *this;
    }
    ~MailboxSender() {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
    }

    std::uint64_t generation() const { return generation_; }

    // A sender of the next generation on the same mailbox; empties the snapshot slot.
    MailboxSender new_generation() const {
        std::optional<T> dropped;
        std::lock_guard lock(state_->mutex);
        ++state_->generation;
        dropped = std::move(state_->pending);
        state_->pending.reset();
        ++state_->senders;
        return MailboxSender(state_, state_->generation);
    }

    Prepared<T> prepare(T item) const {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver) {
                return {Prepared<T>::Kind::closed, std::move(item)};
            }
        }
        if (!state_->is_snapshot(item)) {
            return {Prepared<T>::Kind::needs_place, std::move(item)};
        }
        std::optional<T> replaced;  // destroyed after the lock is released
        {
            std::lock_guard lock(state_->mutex);
            if (generation_ == state_->generation) {
                if (state_->pending) {
                    ++state_->replaced;
                }
                replaced = std::move(state_->pending);
                state_->pending = std::move(item);
            } else {
                replaced = std::move(item);
            }
        }
        return {Prepared<T>::Kind::done, std::nullopt};
    }

    // A free place, if one can be had without waiting.
    std::optional<Place<T>> try_reserve() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver || !state_->places.try_take()) {
            return std::nullopt;
        }
        return Place<T>(state_);
    }

    // Asks for a place. `on_ready` runs exactly once unless the wait is withdrawn with
    // `cancel`: with the place, or with nothing when the receiver is gone. It may run right
    // away on this thread or later on the receiver's thread, so it should only hand over.
    Ticket reserve(std::function<void(std::optional<Place<T>>)> on_ready) const {
        std::optional<Place<T>> now;
        Ticket ticket = 0;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver) {
                // fall through with nothing
            } else if (state_->places.try_take()) {
                now.emplace(Place<T>(state_));
            } else {
                auto state = state_;
                ticket = state_->places.wait([state, on_ready](bool granted) {
                    if (granted) {
                        on_ready(Place<T>(state));
                    } else {
                        on_ready(std::nullopt);
                    }
                });
                return ticket;
            }
        }
        on_ready(std::move(now));
        return ticket;
    }

    // Withdraws a waiting `reserve`; false when the callback has run or is about to.
    bool cancel(Ticket ticket) const {
        std::lock_guard lock(state_->mutex);
        return state_->places.forget(ticket);
    }

    // Queues a reliable item into its reserved place, applying `clears_snapshot`.
    std::expected<void, T> publish_reliable(Place<T> place, T item) const {
        std::optional<T> dropped;
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver) {
            return std::unexpected(std::move(item));
        }
        if (state_->clears_snapshot(item)) {
            dropped = std::move(state_->pending);
            state_->pending.reset();
            ++state_->generation;
        }
        state_->queue.push_back(std::move(item));
        place.state_.reset();  // the place now holds the item
        return {};
    }

  private:
    template <class U>
    friend std::pair<MailboxSender<U>, MailboxReceiver<U>> channel(std::size_t, Classifier<U>,
                                                                   Classifier<U>);

    MailboxSender(std::shared_ptr<detail::State<T>> state, std::uint64_t generation)
        : state_(std::move(state)), generation_(generation) {}

    std::shared_ptr<detail::State<T>> state_;
    std::uint64_t generation_;
};

template <class T>
class MailboxReceiver {
  public:
    MailboxReceiver(MailboxReceiver&&) noexcept = default;
    MailboxReceiver& operator=(MailboxReceiver&&) = delete;
    MailboxReceiver(const MailboxReceiver&) = delete;
    MailboxReceiver& operator=(const MailboxReceiver&) = delete;

    ~MailboxReceiver() {
        if (!state_) {
            return;
        }
        std::deque<T> queued;
        std::optional<T> pending;
        std::vector<std::pair<detail::PlaceQueue::Waker, bool>> woken;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver = false;
            queued.swap(state_->queue);
            pending = std::move(state_->pending);
            state_->pending.reset();
            state_->places.close(woken);
        }
        detail::run_wakers(woken);
    }

    // How many snapshots were replaced by a newer one before they could be read.
    std::uint64_t replaced() const {
        std::lock_guard lock(state_->mutex);
        return state_->replaced;
    }

    // Never waits: the oldest reliable item, else the pending snapshot.
    std::expected<T, RecvError> try_recv() {
        std::vector<std::pair<detail::PlaceQueue::Waker, bool>> woken;
        std::expected<T, RecvError> result = std::unexpected(RecvError::empty);
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->queue.empty()) {
                result = std::move(state_->queue.front());
                state_->queue.pop_front();
                state_->places.release(woken);
            } else if (state_->pending) {
                result = std::move(*state_->pending);
                state_->pending.reset();
            } else if (state_->senders == 0) {
                result = std::unexpected(RecvError::disconnected);
            }
        }
        detail::run_wakers(woken);
        return result;
    }

  private:
    template <class U>
    friend std::pair<MailboxSender<U>, MailboxReceiver<U>> channel(std::size_t, Classifier<U>,
                                                                   Classifier<U>);

    explicit MailboxReceiver(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::State<T>> state_;
};

// Creates a mailbox; the first sender has generation 0. A capacity of 0 is a programming error.
template <class T>
std::pair<MailboxSender<T>, MailboxReceiver<T>> channel(std::size_t capacity,
                                                        Classifier<T> is_snapshot,
                                                        Classifier<T> clears_snapshot) {
    if (capacity == 0) {
        std::abort();
    }
    auto state = std::make_shared<detail::State<T>>(capacity, is_snapshot, clears_snapshot);
    state->senders = 1;
    return {MailboxSender<T>(state, 0), MailboxReceiver<T>(state)};
}

}  // namespace snapshot_mailbox
