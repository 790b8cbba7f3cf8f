/*
 * Checks the rt coroutine helpers: tick planning, semaphore, task set and blocking pool. The tick
 * cases are a plain table of values, while the other tests run a coroutine through run_async and
 * check what it returns. Several of them post to the executor once, so that spawned tasks reach
 * their wait before the test releases, aborts or drops something. Gated tasks wait on timers that
 * expire at the end of time, so a gate opens only when the test cancels its timer.
 */
#include "rt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "run_async.hpp"

namespace {

namespace asio = boost::asio;
using net_test::run_async;

// Times are counted in periods from the start, and `last` is the index of the tick that fired
// before. With last 0 and now 5.5, ticks 1 to 5 are all due: the plan is one firing at 5.5 under
// index 5. Planning from there at 5.6 gives tick 6 at 6.0, back on the grid.
struct TickCase {
    std::string name;
    std::uint64_t last;
    double now_in_periods;
    std::uint64_t index;
    double at_in_periods;
};

class TickSchedule : public testing::TestWithParam<TickCase> {};

TEST_P(TickSchedule, SkipsMissedTicks) {
    const auto& row = GetParam();
    rt::SteadyTime start{};
    auto period = rt::kTickPeriod;
    // Input and expected times go through the same conversion and so are cut to whole nanoseconds
    // alike, which lets fractions such as 4.2 be compared exactly.
    auto when = [&](double k) {
        return start + std::chrono::nanoseconds(static_cast<std::int64_t>(k * period.count()));
    };
    auto plan = rt::plan_tick(start, period, row.last, when(row.now_in_periods));
    EXPECT_EQ(plan.index, row.index);
    EXPECT_EQ(plan.at, when(row.at_in_periods));
}

INSTANTIATE_TEST_SUITE_P(Table, TickSchedule,
                         testing::Values(TickCase{"on_time_waits_for_next", 0, 0.5, 1, 1.0},
                                         TickCase{"exactly_due_fires_now", 0, 1.0, 1, 1.0},
                                         TickCase{"late_fires_once_and_skips", 0, 5.5, 5, 5.5},
                                         TickCase{"after_skip_back_on_grid", 5, 5.6, 6, 6.0},
                                         TickCase{"slightly_late_fires_now", 3, 4.2, 4, 4.2}),
                         [](const testing::TestParamInfo<TickCase>& info) {
                             return info.param.name;
                         });

TEST(Semaphore, PermitsGoInRequestOrderAndComeBack) {
    auto order = run_async([]() -> asio::awaitable<std::vector<int>> {
        auto ex = co_await asio::this_coro::executor;
        rt::Semaphore semaphore(ex, 1);
        std::vector<int> seen;
        // Takes the only permit, so both waiters below have to queue.
        auto first = co_await semaphore.acquire();
        EXPECT_EQ(semaphore.available(), 0u);
        rt::TaskSet<int> waiters(ex);
        for (int i = 1; i <= 2; ++i) {
            // The semaphore and id are parameters, not captures: parameters live in the
            // coroutine's frame, while the closure is a temporary that is gone when the statement
            // ends.
            waiters.spawn([](rt::Semaphore& s, int id) -> asio::awaitable<int> {
                auto permit = co_await s.acquire();
                // A waiter without a permit would show up as a negative id and fail the order
                // check.
                co_return permit ? id : -id;
            }(semaphore, i));
        }
        // Gives the waiters a turn to queue up before the permit is released; otherwise the result
        // would say little about queue order.
        co_await asio::post(ex, asio::use_awaitable);
        first.reset();  // hands the permit on
        while (auto id = co_await waiters.next()) {
            seen.push_back(*id);
        }
        // Each waiter drops its permit when its coroutine ends, so the single permit is back.
        EXPECT_EQ(semaphore.available(), 1u);
        co_return seen;
    }());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Semaphore, AbortedWaiterTakesNoPermit) {
    auto available = run_async([]() -> asio::awaitable<std::size_t> {
        auto ex = co_await asio::this_coro::executor;
        rt::Semaphore semaphore(ex, 1);
        auto held = co_await semaphore.acquire();
        {
            rt::TaskSet<int> waiters(ex);
            waiters.spawn([](rt::Semaphore& s) -> asio::awaitable<int> {
                auto permit = co_await s.acquire();
                co_return permit ? 1 : 0;
            }(semaphore));
            co_await asio::post(ex, asio::use_awaitable);
            // Awaited before the permit is released, so the waiter is already gone by then. A
            // final count of 1 shows that the release was not spent on it.
            co_await waiters.cancel();
        }
        held.reset();
        co_return semaphore.available();
    }());
    EXPECT_EQ(available, 1u);
}

// A task that finishes when its gate opens.
asio::awaitable<int> gated(asio::steady_timer& gate, int value, bool& finished) {
    // as_tuple delivers the error code as a value, so cancelling the gate's timer resumes the task
    // without an exception.
    co_await gate.async_wait(asio::as_tuple(asio::use_awaitable));
    // The wait ends early both when the gate is cancelled and when the task is aborted; the
    // cancellation state tells the two apart.
    auto cancelled = (co_await asio::this_coro::cancellation_state).cancelled();
    if (cancelled != asio::cancellation_type::none) {
        co_return -1;
    }
    finished = true;
    co_return value;
}

TEST(TaskSet, ResultsInCompletionOrderAbortedGiveNothing) {
    auto seen = run_async([]() -> asio::awaitable<std::vector<int>> {
        auto ex = co_await asio::this_coro::executor;
        // Each task holds a reference to its timer, so the timers are allocated singly and keep
        // their addresses while the vector grows.
        std::vector<std::unique_ptr<asio::steady_timer>> gates;
        bool finished[3] = {false, false, false};
        rt::TaskSet<int> set(ex);
        std::vector<rt::TaskSet<int>::Id> ids;
        for (int i = 0; i < 3; ++i) {
            gates.push_back(std::make_unique<asio::steady_timer>(ex, rt::SteadyTime::max()));
            ids.push_back(set.spawn(gated(*gates.back(), i, finished[i])));
        }
        co_await asio::post(ex, asio::use_awaitable);  // every task is waiting at its gate
        EXPECT_TRUE(set.abort(ids[1]));
        // A task can be aborted once; the second call for the same id reports false.
        EXPECT_FALSE(set.abort(ids[1]));
        // The gates open in the reverse of spawn order, so {2, 0} can only come from completion
        // order. Aborted task 1 adds neither its value nor -1.
        gates[2]->cancel();
        gates[0]->cancel();
        std::vector<int> order;
        while (auto value = co_await set.next()) {
            order.push_back(*value);
        }
        EXPECT_FALSE(finished[1]);
        co_return order;
    }());
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
}

TEST(TaskSet, DroppingTheSetAbortsItsTasks) {
    auto finished = run_async([]() -> asio::awaitable<bool> {
        auto ex = co_await asio::this_coro::executor;
        // The gate and the flag are declared outside the block because the task refers to both and
        // the set is dropped without waiting for it.
        asio::steady_timer gate(ex, rt::SteadyTime::max());
        bool done = false;
        {
            rt::TaskSet<int> set(ex);
            set.spawn(gated(gate, 1, done));
            co_await asio::post(ex, asio::use_awaitable);
        }
        gate.cancel();
        // A task that had survived the set would get its turn here and set `done`.
        co_await asio::post(ex, asio::use_awaitable);
        co_return done;
    }());
    EXPECT_FALSE(finished);
}

TEST(BlockingPool, RunsElsewhereAndResumesHome) {
    auto ids = run_async([]() -> asio::awaitable<std::pair<bool, bool>> {
        rt::BlockingPool pool(1);
        auto home = std::this_thread::get_id();
        // The job returns the id of the thread it ran on; the line after it checks that the
        // coroutine itself is back on the thread it started on.
        auto worker = co_await pool.run([] { return std::this_thread::get_id(); });
        co_return std::pair{worker != home, std::this_thread::get_id() == home};
    }());
    EXPECT_TRUE(ids.first);
    EXPECT_TRUE(ids.second);
}

}  // namespace

namespace {

// Counts how often copies of itself are destroyed against how often they were made.
struct Tracked {
    // Shared by all copies and starting at 1 for the first object, so it holds the number of live
    // objects. An object destroyed twice would make it too low.
    std::shared_ptr<int> alive = std::make_shared<int>(1);
    std::filesystem::path path = "/a/long/enough/path/that/lives/on/the/heap/avatar.vrm";
    Tracked() = default;
    Tracked(const Tracked& other) : alive(other.alive), path(other.path) { ++*alive; }
    // Copies `alive` instead of moving it, since the moved-from object's destructor still has to
    // count down through it.
    Tracked(Tracked&& other) noexcept : alive(other.alive), path(std::move(other.path)) {
        ++*alive;
    }
    ~Tracked() { --*alive; }
};

TEST(BlockingPool, AJobsCapturesAreDestroyedOnce) {
    auto result = run_async([]() -> asio::awaitable<std::pair<std::string, int>> {
        rt::BlockingPool pool(1);
        Tracked tracked;
        auto counter = tracked.alive;
        // A named job: g++ 12 also mishandles temporaries inside a co_await expression.
        auto job = [tracked] { return tracked.path.filename().string(); };
        auto name = co_await pool.run(std::move(job));
        // The count goes 1 for `tracked`, 2 with the capture in `job`, and higher while the pool
        // holds the moved job. It is read before the locals die, so it must be back at 2.
        co_return std::pair{name, *counter};
    }());
    EXPECT_EQ(result.first, "avatar.vrm");
    // Only the coroutine's own two objects are left: `tracked` and the moved-from `job`.
    EXPECT_EQ(result.second, 2);
}

}  // namespace
