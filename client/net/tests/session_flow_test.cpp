// The network thread end to end against the devserver: a minimal session (WebSocket, commands
// out as ClientMessage frames, server frames in as events) through the real Bridge, run loop,
// command queue and mailbox.
#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <thread>

#include "connector.hpp"
#include "devserver/server.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/command_message.hpp"
#include "mailbox_send.hpp"
#include "ws_socket.hpp"

namespace {

namespace asio = boost::asio;
using kovali::network::Attempt;
using kovali::network::Bridge;
using kovali::network::Command;
using kovali::network::Event;
using Outcome = std::expected<void, std::string>;
using namespace std::chrono_literals;

// Runs a whole attempt in one coroutine that owns the socket. The loop has no successful end: each
// way out returns an error text, which the caller gets as the reason the attempt ended.
class WebSocketSession final : public kovali::network::Connector {
  public:
    explicit WebSocketSession(std::string url) : url_(std::move(url)) {}

    asio::awaitable<Outcome> connect(Attempt attempt) override {
        using namespace asio::experimental::awaitable_operators;
        auto events = attempt.events.new_generation();
        Event session = Event::Session{events.generation()};
        // Sent before connecting, so the game side learns the new generation ahead of any server
        // event from this socket, and also when the connection fails.
        co_await kovali::network::send_event(events, std::move(session));
        // The URL is plain ws, so no TLS trust is passed.
        auto socket = co_await ws::Socket::connect(url_, nullptr, 10s);
        if (!socket) {
            co_return std::unexpected(socket.error().text);
        }
        for (;;) {
            // Waits for whichever comes first, a command (index 0) or a server frame (index 1),
            // and cancels the other. Both waits start anew each round, so this relies on a
            // cancelled wait losing neither a command nor a frame.
            auto ready = co_await (attempt.commands.receive() || socket->next());
            if (ready.index() == 0) {
                auto command = std::get<0>(std::move(ready));
                if (!command) {
                    co_return std::unexpected(std::string("command queue closed"));
                }
                // Reconnect is handled here and not sent to the server: returning ends this
                // attempt, and the next one is a fresh call of connect.
                if (std::holds_alternative<Command::Reconnect>(command->kind)) {
                    co_return std::unexpected(std::string(kovali::network::kConnectionRestarted));
                }
                // The result has two layers: an error ends the session, while an empty optional
                // means the command has no message and nothing is sent.
                auto message = kovali::network::client_message(*command);
                if (!message) {
                    co_return std::unexpected(message.error());
                }
                if (*message) {
                    auto frame = (*message)->encode_to_vec();
                    if (auto sent = co_await socket->send(frame); !sent) {
                        co_return std::unexpected(sent.error().text);
                    }
                }
                continue;
            }
            auto frame = std::get<1>(std::move(ready));
            if (!frame) {
                co_return std::unexpected(frame.error().text);
            }
            // A frame that can't be decoded ends the session; it is not skipped.
            auto decoded = protocol::ServerMessage::decode(frame->data);
            if (!decoded) {
                co_return std::unexpected(decoded.error().text());
            }
            Event server = Event::Server{std::move(*decoded)};
            // False means nobody takes events any more, so there is no point in reading on.
            if (!co_await kovali::network::send_event(events, std::move(server))) {
                co_return std::unexpected(std::string("game side gone"));
            }
        }
    }

  private:
    std::string url_;
};

// What the game side saw, in order of arrival. Snapshots are only counted, so however many arrive,
// the positions in `lines` stay predictable.
struct Seen {
    std::vector<std::string> lines;
    std::uint64_t last_session = 0;
    std::size_t updates = 0;
};

// Empties the mailbox without waiting and adds to what was seen before, so it can be called again
// and again. Server messages that are neither an ack nor a snapshot leave no trace.
void drain_into(Bridge& bridge, Seen& seen) {
    bridge.drain([&](Event event) {
        if (auto* session = std::get_if<Event::Session>(&event.kind)) {
            seen.last_session = session->generation;
            seen.lines.push_back("session " + std::to_string(session->generation));
        } else if (auto* status = std::get_if<Event::Status>(&event.kind)) {
            seen.lines.push_back(status->text);
        } else if (std::holds_alternative<Event::Disconnected>(event.kind)) {
            seen.lines.push_back("<disconnected>");
        } else if (auto* server = std::get_if<Event::Server>(&event.kind)) {
            if (server->message.payload &&
                std::holds_alternative<protocol::ConnectionAck>(*server->message.payload)) {
                seen.lines.push_back("ack");
            } else if (kovali::network::is_snapshot(event)) {
                ++seen.updates;
            }
        }
    });
}

// Polls from the test's thread, draining before each check. It gives up after 10000 rounds with a
// sleep of 1 ms each, so after ten seconds or a little more.
template <class Ready>
bool wait_for(Bridge& bridge, Seen& seen, Ready ready) {
    for (int i = 0; i < 10000; ++i) {
        drain_into(bridge, seen);
        if (ready(seen)) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(SessionFlow, CommandsGoOutAsFramesAndSnapshotsComeBack) {
    devserver::Options options;
    options.snapshot_period = 10ms;
    auto server = devserver::Server::start(std::move(options));
    ASSERT_TRUE(server.has_value());
    std::string origin = (*server)->origin();
    kovali::network::ThreadSetup setup;
    setup.portal = true;
    // Dropping the four letters of the http scheme leaves the part from "://" on, and "ws" in
    // front turns it into a WebSocket URL.
    setup.connector = std::make_shared<WebSocketSession>("ws" + origin.substr(4) + "/ws");
    auto bridge = Bridge::start(std::move(setup));
    ASSERT_TRUE(bridge.has_value());

    Seen seen;
    // Three updates show that snapshots keep coming, not just that a first one arrived.
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 3; }))
        << testing::PrintToString(seen.lines);
    EXPECT_EQ(std::vector<std::string>(seen.lines.begin(), seen.lines.begin() + 3),
              (std::vector<std::string>{"Connecting...", "session 1", "ack"}));

    ASSERT_TRUE(bridge->send(Command::Typing{true}));
    auto typing = *kovali::network::client_message(Command::Typing{true});
    // Encoded by the same code the session uses, so the comparison shows that the command reached
    // the server unchanged; it doesn't test the encoding itself.
    auto expected = typing->encode_to_vec();
    // The server records frames on its own side, so the frame may show up some time after send
    // returns.
    EXPECT_TRUE((*server)->wait_until(
        [&](const devserver::Observations& o) {
            return !o.ws_frames.empty() && o.ws_frames.back() == expected;
        },
        10s));

    ASSERT_TRUE(bridge->send(Command::Reconnect{}));
    // The Disconnected of generation 1 ends it (2), the next attempt starts generation 3.
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.last_session == 3; }))
        << testing::PrintToString(seen.lines);
    auto third = std::find(seen.lines.begin(), seen.lines.end(), "session 3");
    // Three lines have to come before the match, or `third - 3` would point before the start of
    // the vector.
    ASSERT_GE(third - seen.lines.begin(), 3);
    std::vector<std::string> tail(third - 3, third + 1);
    // The text the connector returned appears inside the status line. The order matters: the error
    // and the disconnect of the old session come before the new attempt announces itself.
    EXPECT_EQ(tail, (std::vector<std::string>{"Connection error: connection restarted - F5 retries",
                                              "<disconnected>", "Connecting...", "session 3"}));
}

}  // namespace
