// A peer that stops reading must not stall the session: a send still pending after its
// deadline drops the connection and reports a time-out.
#include <gtest/gtest.h>

#include "devserver/server.hpp"
#include "run_async.hpp"
#include "ws_socket.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(WebSocketSendDeadline, PeerThatStopsReadingEndsWithTimeout) {
    auto server = devserver::Server::start({});
    ASSERT_TRUE(server.has_value());
    devserver::Faults faults;
    faults.ws_deaf = true;
    (*server)->set_faults(faults);
    std::string url = "ws" + (*server)->origin().substr(4) + "/ws";
    auto outcome = net_test::run_async([&]() -> asio::awaitable<std::expected<int, net::Error>> {
        auto socket = co_await ws::Socket::connect(url, nullptr, 5s);
        if (!socket) {
            co_return std::unexpected(socket.error());
        }
        std::vector<std::uint8_t> frame(1 << 20, 0x5a);
        // The socket buffers fill after a few MiB; then a send must give up.
        for (int sent = 0; sent < 256; ++sent) {
            auto done = co_await socket->send(frame, 300ms);
            if (!done) {
                co_return std::unexpected(done.error());
            }
        }
        co_return 256;
    }());
    ASSERT_FALSE(outcome.has_value()) << "every send went through";
    EXPECT_EQ(outcome.error().kind, net::ErrorKind::timeout);
    EXPECT_EQ(outcome.error().text, "WebSocket send timed out");
}

}  // namespace
