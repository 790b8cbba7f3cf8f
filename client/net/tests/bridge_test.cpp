/*
 * Runs the real network thread behind a Bridge, with scripts in place of a server connection. The
 * thread asks ScriptedConnector for a connection, each attempt runs the next script, and the way
 * the script ends decides whether the thread waits for F5 or reconnects at once. The tests steer
 * it from outside by sending commands and watch it through the drained events and a shared Record.
 * Since two threads are at work, every wait is a bounded poll, and Record is read under its mutex.
 */
#include "kovali/network/bridge.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

#include "connector.hpp"

namespace {

namespace asio = boost::asio;
using kovali::network::Attempt;
using kovali::network::Bridge;
using kovali::network::Command;
using kovali::network::Event;
using Outcome = std::expected<void, std::string>;
using namespace std::chrono_literals;

// What one scripted attempt does; it runs on the network thread.
using Script = std::function<asio::awaitable<Outcome>(Attempt&)>;

// Shared by the test and the network thread, so its members are touched under `mutex`. It is held
// by shared_ptr because the scripts and the connector may outlive the scope of the test.
struct Record {
    std::mutex mutex;
    std::vector<std::optional<std::string>> sessions;
    std::vector<kovali::network::InputSample> inputs;
    std::vector<std::size_t> commands_seen;  // per attempt, waiting when it started
    int attempts = 0;
};

// Plays one script per connect call, in order. An attempt beyond the last script fails with "no
// more scripts" and is still counted.
class ScriptedConnector final : public kovali::network::Connector {
  public:
    ScriptedConnector(std::vector<Script> scripts, std::shared_ptr<Record> record)
        : scripts_(std::move(scripts)), record_(std::move(record)) {}

    asio::awaitable<Outcome> connect(Attempt attempt) override {
        int index;
        {
            // The lock ends with this block, before the script runs. Scripts lock the same mutex
            // themselves, and it is not recursive, so holding it across the call would deadlock.
            std::lock_guard lock(record_->mutex);
            index = record_->attempts++;
            record_->sessions.push_back(attempt.session);
        }
        if (static_cast<std::size_t>(index) >= scripts_.size()) {
            co_return std::unexpected(std::string("no more scripts"));
        }
        // The script takes the attempt by reference; it lives in this coroutine's frame, which
        // stays until the script is done. The captures of the script live in `scripts_`, so the
        // vector must not change while one runs.
        auto step = scripts_[index](attempt);
        co_return co_await std::move(step);
    }

  private:
    std::vector<Script> scripts_;
    std::shared_ptr<Record> record_;
};

Script fail_with(std::string text) {
    return [text](Attempt&) -> asio::awaitable<Outcome> { co_return std::unexpected(text); };
}

// Counts the commands already waiting (and takes them), then fails with `text`.
Script count_then_fail(std::shared_ptr<Record> record, std::string text) {
    return [record, text](Attempt& attempt) -> asio::awaitable<Outcome> {
        std::size_t n = 0;
        // try_receive does not wait, so this counts just what was left in the queue when the
        // attempt began.
        while (attempt.commands.try_receive()) {
            ++n;
        }
        {
            std::lock_guard lock(record->mutex);
            record->commands_seen.push_back(n);
        }
        co_return std::unexpected(text);
    };
}

// Serves commands: each Typing records the input sample; Reconnect ends the session.
Script serve(std::shared_ptr<Record> record) {
    return [record](Attempt& attempt) -> asio::awaitable<Outcome> {
        for (;;) {
            auto command = co_await attempt.commands.receive();
            if (!command) {
                co_return std::unexpected(std::string("queue closed"));
            }
            if (std::holds_alternative<Command::Reconnect>(command->kind)) {
                // The run loop treats this text as a wish to reconnect and starts the next attempt
                // without F5; any other error makes it wait.
                co_return std::unexpected(std::string(kovali::network::kConnectionRestarted));
            }
            if (std::holds_alternative<Command::Typing>(command->kind)) {
                // There is no co_await while the lock is held, so the coroutine cannot be
                // suspended with the mutex locked.
                std::lock_guard lock(record->mutex);
                record->inputs.push_back(attempt.input->read());
            }
        }
    };
}

// Holds the session without reading commands until `open` is set.
Script hold_until(std::shared_ptr<std::atomic<bool>> open) {
    return [open](Attempt&) -> asio::awaitable<Outcome> {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        // Gives up after 2000 waits of 5 ms, about 10 seconds, so a test that never sets `open`
        // cannot keep the thread for good.
        for (int i = 0; i < 2000 && !*open; ++i) {
            timer.expires_after(5ms);
            // as_tuple returns the error code as a value, so a cancelled wait does not throw.
            co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        }
        co_return Outcome{};
    };
}

// One line per event kind the run loop raises.
std::string describe(const Event& event) {
    if (auto* status = std::get_if<Event::Status>(&event.kind)) {
        return status->text;
    }
    if (std::holds_alternative<Event::Disconnected>(event.kind)) {
        return "<disconnected>";
    }
    return "<other>";
}

// Drains until `count` events arrived (bounded).
std::vector<std::string> collect(Bridge& bridge, std::size_t count) {
    std::vector<std::string> seen;
    for (int i = 0; i < 10000 && seen.size() < count; ++i) {
        bridge.drain([&](Event event) { seen.push_back(describe(event)); });
        if (seen.size() < count) {
            std::this_thread::sleep_for(1ms);
        }
    }
    return seen;
}

kovali::network::ThreadSetup setup(std::vector<Script> scripts, std::shared_ptr<Record> record,
                                   std::string saved = "saved-token") {
    kovali::network::ThreadSetup s;
    s.load_login = [saved]() -> std::expected<std::optional<std::string>, std::string> {
        return saved;
    };
    s.connector = std::make_shared<ScriptedConnector>(std::move(scripts), record);
    return s;
}

TEST(NetworkThread, FailureWaitsForF5AndDiscardsOtherCommands) {
    auto record = std::make_shared<Record>();
    auto bridge =
        Bridge::start(setup({fail_with("boom"), count_then_fail(record, "again")}, record));
    ASSERT_TRUE(bridge.has_value());
    EXPECT_EQ(collect(*bridge, 3),
              (std::vector<std::string>{"Connecting...", "Connection error: boom - F5 retries",
                                        "<disconnected>"}));
    EXPECT_TRUE(bridge->send(Command::Say{"hello", "chat-1", 0, 0}));
    EXPECT_TRUE(bridge->send(Command::Reconnect{}));
    EXPECT_EQ(collect(*bridge, 3),
              (std::vector<std::string>{"Connecting...", "Connection error: again - F5 retries",
                                        "<disconnected>"}));
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->attempts, 2);
    EXPECT_EQ(record->commands_seen, std::vector<std::size_t>{0});
    EXPECT_EQ(record->sessions.front(), std::optional<std::string>("saved-token"));
}

TEST(NetworkThread, RestartReconnectsAtOnce) {
    auto record = std::make_shared<Record>();
    auto bridge = Bridge::start(setup({serve(record), fail_with("done")}, record));
    ASSERT_TRUE(bridge.has_value());
    EXPECT_EQ(collect(*bridge, 1), std::vector<std::string>{"Connecting..."});
    EXPECT_TRUE(bridge->send(Command::Reconnect{}));
    EXPECT_EQ(collect(*bridge, 6),
              (std::vector<std::string>{"Connection error: connection restarted - F5 retries",
                                        "<disconnected>", "Connecting...",
                                        "Connection error: done - F5 retries", "<disconnected>"}))
        << "no further F5 needed after a restart";
}

TEST(NetworkThread, UnreadableSavedLoginStopsTheThread) {
    auto record = std::make_shared<Record>();
    auto s = setup({}, record);
    s.load_login = []() -> std::expected<std::optional<std::string>, std::string> {
        return std::unexpected(std::string("Saved login unreadable"));
    };
    auto bridge = Bridge::start(std::move(s));
    ASSERT_TRUE(bridge.has_value());
    EXPECT_EQ(collect(*bridge, 2),
              (std::vector<std::string>{"Saved login unreadable", "<disconnected>"}));
    bridge->send(Command::Reconnect{});
    // The thread has ended: the mailbox reports that every sender is gone.
    bool open = true;
    for (int i = 0; i < 10000 && open; ++i) {
        open = bridge->drain([](Event) { FAIL() << "no event after the login failure"; });
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(open);
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->attempts, 0);
}

TEST(NetworkThread, PortalSkipsSavedLoginAndSessionOptionWins) {
    for (bool portal : {true, false}) {
        auto record = std::make_shared<Record>();
        auto s = setup({fail_with("x")}, record);
        auto loads = std::make_shared<std::atomic<int>>(0);
        s.load_login = [loads]() -> std::expected<std::optional<std::string>, std::string> {
            ++*loads;
            return std::string("saved");
        };
        s.portal = portal;
        s.session = "given";
        auto bridge = Bridge::start(std::move(s));
        ASSERT_TRUE(bridge.has_value());
        collect(*bridge, 3);
        EXPECT_EQ(loads->load(), portal ? 0 : 1);
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->sessions.front(), std::optional<std::string>("given"));
    }
}

TEST(NetworkThread, InputEpochAndPublish) {
    auto record = std::make_shared<Record>();
    auto bridge = Bridge::start(setup({serve(record)}, record));
    ASSERT_TRUE(bridge.has_value());
    collect(*bridge, 1);
    bridge->set_input_epoch(7);
    EXPECT_EQ(bridge->input_epoch(), 7u);
    auto wait_for_inputs = [&](std::size_t n) {
        for (int i = 0; i < 10000; ++i) {
            {
                std::lock_guard lock(record->mutex);
                if (record->inputs.size() >= n) {
                    return;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    };
    EXPECT_TRUE(bridge->send(Command::Typing{true}));
    wait_for_inputs(1);
    protocol::ClientInput moving;
    moving.move_x = 1.0f;
    bridge->publish(moving);
    EXPECT_TRUE(bridge->send(Command::Typing{false}));
    wait_for_inputs(2);
    std::lock_guard lock(record->mutex);
    ASSERT_EQ(record->inputs.size(), 2u);
    EXPECT_EQ(record->inputs[0].epoch, 7u);
    EXPECT_EQ(record->inputs[0].input, protocol::ClientInput{});
    EXPECT_EQ(record->inputs[1].epoch, 7u);
    EXPECT_EQ(record->inputs[1].input.move_x, 1.0f);
}

TEST(NetworkThread, CommandQueueHoldsExactly136) {
    auto record = std::make_shared<Record>();
    auto open = std::make_shared<std::atomic<bool>>(false);
    auto bridge = Bridge::start(setup({hold_until(open)}, record));
    ASSERT_TRUE(bridge.has_value());
    collect(*bridge, 1);
    for (int i = 0; i < 136; ++i) {
        ASSERT_TRUE(bridge->send(Command::Unstuck{})) << i;
    }
    EXPECT_FALSE(bridge->send(Command::Unstuck{}));
    *open = true;
}

TEST(NetworkThread, StartNeedsAConnector) {
    kovali::network::ThreadSetup incomplete;
    incomplete.portal = true;
    EXPECT_FALSE(Bridge::start(std::move(incomplete)).has_value());
}

TEST(NetworkThread, DroppingTheBridgeEndsTheThread) {
    auto record = std::make_shared<Record>();
    std::weak_ptr<Record> alive = record;
    {
        auto bridge = Bridge::start(setup({serve(record)}, record));
        ASSERT_TRUE(bridge.has_value());
        collect(*bridge, 1);
    }
    record.reset();
    for (int i = 0; i < 10000 && !alive.expired(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(alive.expired()) << "the thread still holds its connector";
}

}  // namespace
