#include "run.hpp"

#include "mailbox_send.hpp"

namespace kovali::network {
namespace {

// A send that fails because the game side is gone changes nothing here. The event is built
// here, not as a temporary inside the caller's co_await: g++ 12 destroys such temporaries twice.
boost::asio::awaitable<void> report(const EventSender& events, std::string status) {
    Event event = Event::Status{std::move(status)};
    co_await send_event(events, std::move(event));
}

boost::asio::awaitable<void> report_disconnected(const EventSender& events) {
    Event event = Event::Disconnected{};
    co_await send_event(events, std::move(event));
}

}  // namespace

boost::asio::awaitable<void> run(ThreadSetup setup, EventSender events,
                                 std::shared_ptr<const InputCell> input, CommandQueue& commands) {
    std::optional<std::string> session;
    if (!setup.portal) {
        auto loaded = setup.load_login();
        if (!loaded) {
            co_await report(events, loaded.error());
            co_await report_disconnected(events);
            co_return;
        }
        session = std::move(*loaded);
    }
    if (setup.session) {
        session = setup.session;
    }

    for (;;) {
        co_await report(events, "Connecting...");
        Attempt attempt{events, input, commands, session};
        auto outcome = co_await setup.connector->connect(attempt);
        bool restarted = false;
        if (!outcome) {
            restarted = outcome.error() == kConnectionRestarted;
            std::string status = "Connection error: " + outcome.error() + " - F5 retries";
            co_await report(events, std::move(status));
        }
        co_await report_disconnected(events);
        // A closed queue means the game has gone: no further attempt.
        if (commands.closed()) {
            co_return;
        }
        if (restarted) {
            continue;
        }
        // Waiting for F5: every other command is discarded.
        for (;;) {
            auto command = co_await commands.receive();
            if (!command) {
                co_return;
            }
            if (std::holds_alternative<Command::Reconnect>(command->kind)) {
                break;
            }
        }
    }
}

}  // namespace kovali::network
