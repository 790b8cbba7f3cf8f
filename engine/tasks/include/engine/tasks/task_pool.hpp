#pragma once
// A pool of worker threads running tasks off the frame loop. spawn hands back a Task, the only
// handle to the work: systems poll it once a frame and take the result on the main thread.
// Dropping the Task cancels the work: a task not yet started never runs, a running one sees
// its CancelToken set and its result is thrown away, so nothing that was meant to follow it
// ever happens. The pool's destructor cancels every task and joins its threads.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine::tasks {

// What a running task may look at between steps: true once its Task was dropped or its pool
// is shutting down.
class CancelToken {
  public:
    CancelToken(const std::atomic<bool>& task, const std::atomic<bool>& pool)
        : task_(&task), pool_(&pool) {}
    bool cancelled() const {
        return task_->load(std::memory_order_relaxed) || pool_->load(std::memory_order_relaxed);
    }

  private:
    const std::atomic<bool>* task_;
    const std::atomic<bool>* pool_;
};

namespace detail {

template <class T>
struct TaskState {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::optional<T> result;
};

template <class F>
using RawResult = std::conditional_t<std::is_invocable_v<F&, CancelToken>,
                                     std::invoke_result<F&, CancelToken>, std::invoke_result<F&>>;

template <class F>
using TaskResult = std::conditional_t<std::is_void_v<typename RawResult<F>::type>, std::monostate,
                                      typename RawResult<F>::type>;

}  // namespace detail

template <class T>
class Task {
  public:
    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Task() { cancel(); }

    // False for a default-made or already taken Task.
    bool valid() const { return state_ != nullptr; }
    bool is_finished() const { return state_ && state_->finished.load(); }

    // The result once the task has finished; the Task is then spent. Nothing before that.
    std::optional<T> poll() {
        if (!is_finished()) {
            return std::nullopt;
        }
        std::optional<T> result;
        {
            std::lock_guard lock(state_->mutex);
            result = std::move(state_->result);
        }
        state_.reset();
        return result;
    }

  private:
    friend class TaskPool;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
    void cancel() {
        if (state_) {
            state_->cancelled.store(true);
            state_.reset();
        }
    }
    std::shared_ptr<detail::TaskState<T>> state_;
};

class TaskPool {
  public:
    // Starts `threads` workers (at least one).
    explicit TaskPool(std::size_t threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    std::size_t thread_count() const { return workers_.size(); }

    // Queues `work`, a callable taking nothing or a CancelToken. Tasks start in the order
    // they were spawned.
    template <class F>
    Task<detail::TaskResult<F>> spawn(F work) {
        using T = detail::TaskResult<F>;
        auto state = std::make_shared<detail::TaskState<T>>();
        std::weak_ptr<detail::TaskState<T>> weak = state;
        enqueue([weak, work = std::move(work), this]() mutable {
            std::shared_ptr<detail::TaskState<T>> s = weak.lock();
            if (!s || s->cancelled.load()) {
                return;  // dropped before it started
            }
            CancelToken token(s->cancelled, stopping_);
            std::optional<T> value;
            if constexpr (std::is_invocable_v<F&, CancelToken>) {
                value = run(work, token);
            } else {
                value = run(work);
            }
            if (token.cancelled()) {
                return;  // dropped or shut down while it ran: nobody takes the result
            }
            {
                std::lock_guard lock(s->mutex);
                s->result = std::move(value);
            }
            s->finished.store(true);
        });
        return Task<T>(std::move(state));
    }

    // Tasks queued and not yet started.
    std::size_t queued() const;

  private:
    template <class F, class... A>
    static auto run(F& work, A&&... args) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, A...>>) {
            work(std::forward<A>(args)...);
            return std::monostate{};
        } else {
            return work(std::forward<A>(args)...);
        }
    }

    void enqueue(std::function<void()> job);
    void work_loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

}  // namespace engine::tasks
