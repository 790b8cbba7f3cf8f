/*
 * Runs the WebSocket client against a local devserver, over plain ws and over TLS. The fixture
 * starts a fresh server for each test and connects to its echo path, where certain texts such as
 * "close" or "drop" make the server misbehave on request instead of being echoed. Each test drives
 * the socket in a coroutine through run_async, then checks the returned result and, in some cases,
 * what the server observed. A separate test covers a certificate made for another host.
 */
#include "ws_socket.hpp"

#include <gtest/gtest.h>

#include "devserver/server.hpp"
#include "run_async.hpp"
#include "tls_fixture.hpp"

namespace {

namespace asio = boost::asio;
using net_test::run_async;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

struct Transport {
    std::string name;
    bool secure;
};

class WebSocket : public testing::TestWithParam<Transport> {
  protected:
    // Starts the server, with a certificate for the secure variant. A failed ASSERT here keeps the
    // test body from running, so tests can use `server_` without checking it.
    void SetUp() override {
        devserver::Options options;
        if (GetParam().secure) {
            options.tls = net_test::pki().localhost;
            auto trust = tls::client_trust(net_test::ca_file());
            ASSERT_TRUE(trust.has_value());
            trust_ = *trust;
        }
        auto server = devserver::Server::start(std::move(options));
        ASSERT_TRUE(server.has_value()) << server.error();
        server_ = std::move(*server);
    }

    std::string url(const std::string& host = "127.0.0.1") const {
        std::string origin = server_->origin(host);
        // Cuts at the first colon, so the scheme is replaced whether it was http or https, and
        // host and port are kept.
        return (GetParam().secure ? "wss" : "ws") + origin.substr(origin.find(':')) + "/ws/echo";
    }

    // Not a coroutine itself: it hands on the awaitable from connect. For plain ws `trust_` is
    // still null.
    asio::awaitable<std::expected<ws::Socket, net::Error>> open() {
        return ws::Socket::connect(url(), trust_, std::chrono::seconds(10));
    }

    std::unique_ptr<devserver::Server> server_;
    std::shared_ptr<const tls::Trust> trust_;
};

TEST_P(WebSocket, BinaryFramesBothWays) {
    auto echoed = run_async([this]() -> asio::awaitable<std::vector<std::size_t>> {
        auto socket = co_await open();
        // EXPECT and not ASSERT inside these coroutines, because ASSERT expands to a plain return,
        // which a coroutine may not contain.
        EXPECT_TRUE(socket.has_value()) << socket.error().text;
        std::vector<std::size_t> sizes;
        // A short frame, an empty one and one of 200000 bytes. The empty frame has to come back as
        // a frame and not be taken for the end of the connection.
        for (std::size_t size : {5u, 0u, 200000u}) {
            // The fill byte depends on the size: 5 for the first frame and 200000 % 251 = 204 for
            // the last.
            Bytes frame(size, static_cast<std::uint8_t>(size % 251));
            auto sent = co_await socket->send(frame);
            EXPECT_TRUE(sent.has_value());
            auto back = co_await socket->next();
            EXPECT_TRUE(back.has_value());
            EXPECT_FALSE(back->text);
            EXPECT_EQ(back->data, frame);
            sizes.push_back(back->data.size());
        }
        co_return sizes;
    }());
    EXPECT_EQ(echoed, (std::vector<std::size_t>{5, 0, 200000}));
    EXPECT_EQ(server_->observations().ws_frames.size(), 3u);
}

TEST_P(WebSocket, ServerPingIsAnsweredWithSamePayload) {
    auto answered = run_async([this]() -> asio::awaitable<bool> {
        auto socket = co_await open();
        EXPECT_TRUE(socket.has_value());
        co_await socket->send(bytes("ping:abcde"));
        // The pong goes out from inside the reader's pending read; an echo round trip after
        // the ping proves the reader kept running.
        co_await socket->send(bytes("after"));
        // The ping command is not echoed, so the first frame to arrive is "after".
        auto back = co_await socket->next();
        EXPECT_TRUE(back.has_value());
        co_return back.has_value() && back->data == bytes("after");
    }());
    EXPECT_TRUE(answered);
    // The pong reaches the server independently of the echo, so it may be recorded only after the
    // coroutine has ended.
    EXPECT_TRUE(server_->wait_until(
        [](const devserver::Observations& seen) {
            return seen.pongs == std::vector<std::string>{"abcde"};
        },
        std::chrono::seconds(10)));
}

// A text command that makes the server end the connection in a certain way, and the error kind the
// client should report for it.
struct Ending {
    std::string name;
    std::string command;
    net::ErrorKind kind;
};

// A proper close and a connection that just drops must look the same to the caller, in kind and in
// text.
TEST_P(WebSocket, ServerEndingsAreErrors) {
    for (const Ending& ending : {Ending{"close", "close", net::ErrorKind::closed},
                                 Ending{"eof", "drop", net::ErrorKind::closed}}) {
        auto result = run_async([&]() -> asio::awaitable<std::expected<ws::Frame, net::Error>> {
            auto socket = co_await open();
            EXPECT_TRUE(socket.has_value());
            co_await socket->send(bytes(ending.command));
            auto first = co_await socket->next();
            // A second look reports the same end instead of waiting.
            auto again = co_await socket->next();
            EXPECT_FALSE(again.has_value());
            co_return first;
        }());
        ASSERT_FALSE(result.has_value()) << ending.name;
        EXPECT_EQ(result.error().kind, ending.kind) << ending.name << ": " << result.error().text;
        EXPECT_EQ(result.error().text, "server closed connection") << ending.name;
    }
}

// Sends keep going out while the server's close frame arrives and is answered: a send that was
// pending when the close came, or that starts after it, ends as the server's close too.
TEST_P(WebSocket, SendRacingTheServersCloseEndsAsTheClose) {
    // 16 bytes and 4 MiB (4194304 bytes): the small send tends to finish at once, while the large
    // one is more likely to be still pending when the close arrives.
    for (std::size_t size : {std::size_t{16}, std::size_t{4} << 20}) {
        auto ended = run_async([&]() -> asio::awaitable<std::optional<net::Error>> {
            auto socket = co_await open();
            EXPECT_TRUE(socket.has_value());
            co_await socket->send(bytes("close"));
            const Bytes frame(size, 7);
            // When the close arrives isn't fixed, so sending repeats until it fails. If all 5000
            // sends succeed, the empty result fails the test.
            for (int i = 0; i < 5000; ++i) {
                auto sent = co_await socket->send(frame);
                if (!sent)
                    co_return sent.error();
            }
            co_return std::nullopt;
        }());
        ASSERT_TRUE(ended.has_value()) << size << ": every send went out";
        EXPECT_EQ(ended->kind, net::ErrorKind::closed) << size << ": " << ended->text;
        EXPECT_EQ(ended->text, "server closed connection") << size;
    }
}

TEST_P(WebSocket, FrameCutInHalfIsAnError) {
    auto result = run_async([this]() -> asio::awaitable<std::expected<ws::Frame, net::Error>> {
        auto socket = co_await open();
        EXPECT_TRUE(socket.has_value());
        co_await socket->send(bytes("midframe"));
        co_return co_await socket->next();
    }());
    // Only asks for an error of some kind; half a frame must not be delivered as data.
    EXPECT_FALSE(result.has_value());
}

TEST_P(WebSocket, ClientCloseHandshake) {
    auto closed = run_async([this]() -> asio::awaitable<bool> {
        auto socket = co_await open();
        EXPECT_TRUE(socket.has_value());
        auto done = co_await socket->close();
        EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().text);
        // Reading after the client's own close has to report `closed` at once instead of waiting
        // for a frame.
        auto after = co_await socket->next();
        co_return !after.has_value() && after.error().kind == net::ErrorKind::closed;
    }());
    EXPECT_TRUE(closed);
}

INSTANTIATE_TEST_SUITE_P(Transports, WebSocket,
                         testing::Values(Transport{"ws", false}, Transport{"wss", true}),
                         [](const testing::TestParamInfo<Transport>& info) {
                             // Becomes the suffix of the test name, so it may hold only letters,
                             // digits and underscores.
                             return info.param.name;
                         });

TEST(WebSocketTls, CertificateForAnotherHostIsRefused) {
    devserver::Options options;
    options.tls = net_test::pki().other_host;
    auto server = devserver::Server::start(std::move(options));
    ASSERT_TRUE(server.has_value());
    // The same CA file that the wss tests connect with, which leaves the host name as the reason
    // to refuse.
    auto trust = tls::client_trust(net_test::ca_file());
    ASSERT_TRUE(trust.has_value());
    std::string origin = (*server)->origin();
    auto result = run_async(ws::Socket::connect(
        "wss" + origin.substr(origin.find(':')) + "/ws/echo", *trust, std::chrono::seconds(10)));
    ASSERT_FALSE(result.has_value());
    // The kind sets a failed TLS handshake apart from a closed connection or a time-out.
    EXPECT_EQ(result.error().kind, net::ErrorKind::tls);
}

}  // namespace
