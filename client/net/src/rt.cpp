/*
 * Computes the tick grid that the ticker sleeps on, and runs a counting semaphore for coroutines
 * on one thread. The ticker carries the last index from one plan into the next. A semaphore, its
 * permits and its waiting coroutines share one heap-held state, so a permit may outlive the
 * semaphore, and destroying it hands the count back or wakes the oldest waiter.
 */
#include "rt.hpp"

namespace rt {

TickPlan plan_tick(SteadyTime start, std::chrono::nanoseconds period, std::uint64_t last,
                   SteadyTime now) {
    std::uint64_t next = last + 1;
    SteadyTime at = start + period * static_cast<std::int64_t>(next);
    if (at > now) {
        return {next, at};
    }
    // With a 10 ns period, `last` 2 and `now` at 57 ns, grid point 3 lies at 30 ns, so tick 5 is
    // due at once and 3 and 4 are skipped.
    auto passed = static_cast<std::uint64_t>((now - start) / period);
    return {passed > next ? passed : next, now};
}

Ticker::Ticker(asio::any_io_executor ex, const Clock& clock, std::chrono::nanoseconds period)
    : clock_(clock), timer_(ex), period_(period), start_(clock.now()) {}

asio::awaitable<bool> Ticker::tick() {
    TickPlan plan = plan_tick(start_, period_, last_, clock_.now());
    last_ = plan.index;
    timer_.expires_at(plan.at);
    auto [ec] = co_await timer_.async_wait(asio::as_tuple(asio::use_awaitable));
    co_return !ec;
}

struct Semaphore::Waiter {
    explicit Waiter(asio::any_io_executor ex) : timer(ex, SteadyTime::max()) {}
    asio::steady_timer timer;
    bool granted = false;
};

struct Semaphore::State {
    std::size_t available = 0;
    std::deque<std::shared_ptr<Waiter>> waiters;

    void release() {
        if (waiters.empty()) {
            ++available;
            return;
        }
        // The permit passes straight to the oldest waiter.
        auto waiter = std::move(waiters.front());
        waiters.pop_front();
        waiter->granted = true;
        waiter->timer.cancel();
    }
};

Semaphore::Permit::~Permit() {
    // A moved-from permit holds null and returns nothing.
    if (state_) {
        state_->release();
    }
}

Semaphore::Semaphore(asio::any_io_executor, std::size_t permits)
    : state_(std::make_shared<State>()) {
    state_->available = permits;
}

std::size_t Semaphore::available() const {
    return state_->available;
}

asio::awaitable<std::optional<Semaphore::Permit>> Semaphore::acquire() {
    if (state_->available > 0 && state_->waiters.empty()) {
        --state_->available;
        co_return Permit(state_);
    }
    auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
    state_->waiters.push_back(waiter);
    while (!waiter->granted) {
        co_await waiter->timer.async_wait(asio::as_tuple(asio::use_awaitable));
        auto cancelled = (co_await asio::this_coro::cancellation_state).cancelled();
        // A grant wins over a cancellation: `release` has already given this permit away, so
        // leaving without it would lose it.
        if (!waiter->granted && cancelled != asio::cancellation_type::none) {
            std::erase(state_->waiters, waiter);
            co_return std::nullopt;
        }
    }
    co_return Permit(state_);
}

}  // namespace rt
