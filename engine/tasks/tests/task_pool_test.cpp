/*
 * Checks the life of a task from spawn to poll, and the ways it can be cut short: its Task dropped
 * while queued or running, its pool removed, or its app ended. Latches fix the order of events
 * between the test and the workers, and one-thread pools make a running task hold back those
 * queued behind it. Atomic flags record what ran, so they can be read from the test's thread.
 */
#include <engine/tasks/task_pool.hpp>
#include <engine/tasks/task_pool_plugin.hpp>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace engine;
using namespace std::chrono_literals;

// Holds the Task between frames; result stays empty until the frame whose poll succeeds.
struct Pending {
    tasks::Task<int> task;
    std::optional<int> result;
    int frames = 0;
};

TEST(TaskPools, ASystemPollsTheResultOnTheMainThread) {
    app::App app;
    app.add_plugins(tasks::TaskPoolPlugin{1, 2});
    app.init_resource<Pending>();
    app.add_systems(app::Startup,
                    [](ecs::Res<tasks::ComputeTaskPool> pool, ecs::ResMut<Pending> pending) {
                        pending->task = (*pool)->spawn([] { return 6 * 7; });
                    });
    app.add_systems(app::Update, [](ecs::ResMut<Pending> pending) {
        ++pending->frames;
        if (std::optional<int> value = pending->task.poll()) {
            pending->result = value;
        }
    });
    // How many frames the worker needs is unknown, so the loop runs until the result arrives, with
    // a deadline so a lost task fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!app.world().resource<Pending>().result && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(app.update().has_value());
    }
    EXPECT_EQ(app.world().resource<Pending>().result, 42);
    // Spent: polling again gives nothing.
    EXPECT_FALSE(app.world().resource_mut<Pending>().task.valid());
}

TEST(TaskPools, ADroppedTaskThatHasNotStartedNeverRuns) {
    std::atomic<bool> second_ran{false};
    {
        tasks::TaskPool pool(1);
        std::latch gate(1);
        // Blocks the only worker until the gate opens, so second is certainly still queued when
        // its Task goes out of scope.
        tasks::Task<std::monostate> first = pool.spawn([&] { gate.wait(); });
        {
            tasks::Task<std::monostate> second = pool.spawn([&] { second_ran = true; });
        }
        gate.count_down();
        while (!first.is_finished()) {
            std::this_thread::sleep_for(1ms);
        }
        // The worker has moved past the dropped task; a third one still runs after it.
        tasks::Task<int> third = pool.spawn([] { return 3; });
        while (!third.is_finished()) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(third.poll(), 3);
    }
    EXPECT_FALSE(second_ran);
}

TEST(TaskPools, ADroppedRunningTaskIsCancelledAndItsResultNeverArrives) {
    tasks::TaskPool pool(1);
    std::latch started(1);
    std::atomic<bool> saw_cancel{false};
    std::atomic<bool> done{false};
    // Held by pointer so that the reset below drops the Task at a chosen moment.
    auto task = std::make_unique<tasks::Task<int>>(pool.spawn([&](tasks::CancelToken token) {
        started.count_down();
        while (!token.cancelled()) {
            std::this_thread::sleep_for(1ms);
        }
        saw_cancel = true;
        done = true;
        return 1;
    }));
    // Without this wait the drop could come before the task starts; it would then never run, and
    // the loop on done would not end.
    started.wait();
    task.reset();
    while (!done) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(saw_cancel);
}

TEST(TaskPools, ExitJoinsTasksInFlightAndDropsQueuedOnes) {
    std::atomic<bool> running_finished{false};
    std::atomic<bool> queued_ran{false};
    std::latch started(1);
    {
        app::App app;
        app.add_plugins(tasks::TaskPoolPlugin{1, 1});
        auto& io = app.world().resource<tasks::IoTaskPool>();
        // Kept alive to the end: only the pool's shutdown cancels them.
        tasks::Task<std::monostate> running = io->spawn([&](tasks::CancelToken token) {
            started.count_down();
            while (!token.cancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            // Long enough that the check after removal would most likely fail if the pool's
            // destructor did not join.
            std::this_thread::sleep_for(20ms);  // cleaning up after the cancel takes a while
            running_finished = true;
        });
        // The single I/O thread is busy with running, so this job is still in the queue when the
        // pool goes.
        tasks::Task<std::monostate> queued = io->spawn([&] { queued_ran = true; });
        started.wait();
        app.world().remove_resource<tasks::IoTaskPool>();
        // The pool is gone, so its thread has been joined.
        EXPECT_TRUE(running_finished);
        EXPECT_FALSE(queued.is_finished());
        // The task ran to its end, but a cancelled token makes the job return before it stores a
        // result or sets finished.
        EXPECT_FALSE(running.is_finished());
    }
    EXPECT_FALSE(queued_ran);
}

TEST(TaskPools, PoolsEndWithTheApp) {
    std::atomic<bool> finished{false};
    std::latch started(1);
    // Declared outside the app's scope, so the Task outlives the app and only the pool's shutdown
    // can cancel the work.
    tasks::Task<std::monostate> task;
    {
        app::App app;
        app.add_plugins(tasks::TaskPoolPlugin{});
        EXPECT_GE(app.world().resource<tasks::ComputeTaskPool>()->thread_count(), 1u);
        EXPECT_EQ(app.world().resource<tasks::IoTaskPool>()->thread_count(), 4u);
        task = app.world().resource<tasks::ComputeTaskPool>()->spawn([&](tasks::CancelToken token) {
            started.count_down();
            while (!token.cancelled()) {
                std::this_thread::sleep_for(1ms);
            }
            finished = true;
        });
        started.wait();
    }
    // Readable right after the scope because destroying the app has joined the worker.
    EXPECT_TRUE(finished);
}

}  // namespace
