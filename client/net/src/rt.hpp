#pragma once

// Runtime helpers of the network thread's single-threaded io_context: an injectable clock, the
// skipping 60 Hz ticker, a blocking pool, a FIFO semaphore with owned permits, and a task set
// whose results come in completion order and whose tasks are aborted with it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace rt {

namespace asio = boost::asio;
using SteadyTime = std::chrono::steady_clock::time_point;

// Time as the network code sees it; tests put their own behind it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual SteadyTime now() const = 0;
};

class SystemClock final : public Clock {
  public:
    SteadyTime now() const override { return std::chrono::steady_clock::now(); }
};

// 60 Hz: 16,666,667 ns.
inline constexpr std::chrono::nanoseconds kTickPeriod{16'666'667};

// Which tick of the grid start + k * period comes next after tick `last`, seen at `now`: the
// next grid point when it lies ahead; when it has passed, one tick at once, counted as the
// latest grid point passed, so missed ticks are skipped rather than caught up.
struct TickPlan {
    std::uint64_t index;
    SteadyTime at;
};
TickPlan plan_tick(SteadyTime start, std::chrono::nanoseconds period, std::uint64_t last,
                   SteadyTime now);

class Ticker {
  public:
    Ticker(asio::any_io_executor ex, const Clock& clock,
           std::chrono::nanoseconds period = kTickPeriod);
    // Waits for the next tick; false when the wait was aborted.
    asio::awaitable<bool> tick();

  private:
    const Clock& clock_;
    asio::steady_timer timer_;
    std::chrono::nanoseconds period_;
    SteadyTime start_;
    std::uint64_t last_ = 0;
};

// Blocking work (files, the credential store, parsing) runs here; the caller resumes on its
// own executor.
class BlockingPool {
  public:
    explicit BlockingPool(std::size_t threads = 2) : pool_(threads) {}
    ~BlockingPool() { pool_.join(); }

    template <class F>
    asio::awaitable<std::invoke_result_t<F>> run(F job) {
        // The job travels as a coroutine parameter, which lives in the coroutine's own frame:
        // g++ 12 destroys the captures of a coroutine lambda twice.
        auto result = co_await asio::co_spawn(pool_.get_executor(), invoke(std::move(job)),
                                              asio::use_awaitable);
        co_return std::move(*result);
    }

  private:
    template <class F>
    static asio::awaitable<std::optional<std::invoke_result_t<F>>> invoke(F job) {
        co_return job();
    }

    asio::thread_pool pool_;
};

// Counting semaphore; permits go to waiters in request order. Single-threaded use only.
class Semaphore {
    struct Waiter;
    struct State;

  public:
    class Permit {
      public:
        Permit(Permit&&) noexcept = default;
        Permit& operator=(Permit&&) noexcept = default;
        ~Permit();

      private:
        friend class Semaphore;
        explicit Permit(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    Semaphore(asio::any_io_executor ex, std::size_t permits);

    // A permit, or nothing when the waiting task was aborted.
    asio::awaitable<std::optional<Permit>> acquire();
    std::size_t available() const;

  private:
    std::shared_ptr<State> state_;
};

// A set of tasks yielding T. Results arrive in completion order; aborted tasks yield nothing.
// Dropping the set aborts every task still running.
template <class T>
class TaskSet {
  public:
    using Id = std::uint64_t;

    explicit TaskSet(asio::any_io_executor ex) : state_(std::make_shared<State>(ex)) {}
    TaskSet(const TaskSet&) = delete;
    TaskSet& operator=(const TaskSet&) = delete;
    ~TaskSet() { abort_all(); }

    Id spawn(asio::awaitable<T> task) {
        Id id = state_->next_id++;
        auto& entry = state_->tasks[id];
        entry.signal = std::make_unique<asio::cancellation_signal>();
        // The handler keeps the state (and so the signal its task is bound to) alive.
        asio::co_spawn(state_->executor, started(state_, id, std::move(task)),
                       asio::bind_cancellation_slot(
                           entry.signal->slot(), [state = state_, id](std::exception_ptr failure,
                                                                      std::optional<T> result) {
                               state->finished(id, failure, std::move(result));
                           }));
        return id;
    }

    // Aborts one task; false when it is not running.
    bool abort(Id id) {
        auto it = state_->tasks.find(id);
        if (it == state_->tasks.end() || it->second.aborted) {
            return false;
        }
        it->second.aborted = true;
        it->second.signal->emit(asio::cancellation_type::terminal);
        return true;
    }

    void abort_all() {
        for (auto& [id, entry] : state_->tasks) {
            if (!entry.aborted) {
                entry.aborted = true;
                entry.signal->emit(asio::cancellation_type::terminal);
            }
        }
    }

    // Aborts every task and waits until all of them have stopped.
    asio::awaitable<void> cancel() {
        abort_all();
        while (!state_->tasks.empty()) {
            state_->idle.expires_at(SteadyTime::max());
            co_await state_->idle.async_wait(asio::as_tuple(asio::use_awaitable));
        }
    }

    // Tasks running and not aborted.
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& [id, entry] : state_->tasks) {
            n += entry.aborted ? 0 : 1;
        }
        return n;
    }

    // A finished result not yet taken, without waiting.
    std::optional<T> try_next() {
        if (state_->results.empty()) {
            return std::nullopt;
        }
        T value = std::move(state_->results.front());
        state_->results.pop_front();
        return value;
    }

    // The next finished result; nothing when no task is left that could yield one.
    asio::awaitable<std::optional<T>> next() {
        while (state_->results.empty() && size() > 0) {
            state_->wake.expires_at(SteadyTime::max());
            co_await state_->wake.async_wait(asio::as_tuple(asio::use_awaitable));
            asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
            if (state.cancelled() != asio::cancellation_type::none) {
                co_return std::nullopt;
            }
        }
        if (state_->results.empty()) {
            co_return std::nullopt;
        }
        T value = std::move(state_->results.front());
        state_->results.pop_front();
        co_return value;
    }

  private:
    struct State;
    // An abort that comes before the task has started must still stop it.
    static asio::awaitable<std::optional<T>> started(std::shared_ptr<State> state, Id id,
                                                     asio::awaitable<T> task) {
        auto it = state->tasks.find(id);
        if (it == state->tasks.end() || it->second.aborted) {
            co_return std::nullopt;
        }
        state.reset();
        co_return co_await std::move(task);
    }

    struct Entry {
        std::unique_ptr<asio::cancellation_signal> signal;
        bool aborted = false;
    };
    struct State {
        explicit State(asio::any_io_executor ex) : executor(ex), wake(ex), idle(ex) {}

        void finished(Id id, std::exception_ptr failure, std::optional<T> result) {
            auto it = tasks.find(id);
            bool deliver = it != tasks.end() && !it->second.aborted && !failure && result;
            if (it != tasks.end()) {
                tasks.erase(it);
            }
            if (deliver) {
                results.push_back(std::move(*result));
            }
            // A waiting `next` or `cancel` looks again.
            wake.cancel();
            idle.cancel();
        }

        asio::any_io_executor executor;
        std::deque<T> results;
        asio::steady_timer wake;
        asio::steady_timer idle;
        std::map<Id, Entry> tasks;
        Id next_id = 1;
    };
    std::shared_ptr<State> state_;
};

}  // namespace rt
