/*
 * Workers sleep on wake_ until a job is queued or the pool stops, then take the oldest job. Both
 * the queue and stopping_ change only under mutex_, so the wait condition sees them consistently.
 */
#include <engine/tasks/task_pool.hpp>

#include <algorithm>

namespace engine::tasks {

TaskPool::TaskPool(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { work_loop(); });
    }
}

TaskPool::~TaskPool() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, or a worker that has just checked the wait condition could miss the
        // notify and the join below would hang.
        stopping_.store(true);
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    // The queued jobs are destroyed here, after the workers, without running.
}

std::size_t TaskPool::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void TaskPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_.load()) {
            return;
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TaskPool::work_loop() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_.load() || !queue_.empty(); });
            if (stopping_.load()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs with mutex_ released, so other workers can take jobs meanwhile and the job itself
        // may call spawn.
        job();
    }
}

}  // namespace engine::tasks
