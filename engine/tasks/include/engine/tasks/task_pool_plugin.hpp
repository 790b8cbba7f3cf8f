#pragma once
// Inserts the two pools as resources: IoTaskPool for work that waits (files, downloads,
// decoding a stream) and ComputeTaskPool for work that computes (meshes, layouts, encodes).
// The pools live in the world, so they are joined when the app ends; no worker outlives it.

#include <cstddef>
#include <memory>

#include <engine/app/app.hpp>
#include <engine/tasks/task_pool.hpp>

namespace engine::tasks {

struct IoTaskPool {
    std::unique_ptr<TaskPool> pool;
    TaskPool& operator*() const { return *pool; }
    TaskPool* operator->() const { return pool.get(); }
};

struct ComputeTaskPool {
    std::unique_ptr<TaskPool> pool;
    TaskPool& operator*() const { return *pool; }
    TaskPool* operator->() const { return pool.get(); }
};

class TaskPoolPlugin : public app::Plugin {
  public:
    // Zero threads: 4 for I/O; one less than the machine's cores for compute, at least one.
    explicit TaskPoolPlugin(std::size_t io_threads = 0, std::size_t compute_threads = 0)
        : io_threads_(io_threads), compute_threads_(compute_threads) {}
    void build(app::App& app) override;

  private:
    std::size_t io_threads_;
    std::size_t compute_threads_;
};

}  // namespace engine::tasks
