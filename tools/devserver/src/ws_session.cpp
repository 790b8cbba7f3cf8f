#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <string_view>

#include "server_impl.hpp"

namespace devserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The first bytes of a binary frame that announces 300 bytes, sent before the connection is
// dropped: a frame cut off in the middle.
constexpr std::string_view kHalfFrame =
    "\x82\x7e\x01\x2c"
    "abc";

template <class Ws>
asio::awaitable<void> drop_mid_frame(Ws& ws) {
    co_await asio::async_write(ws.next_layer(), asio::buffer(kHalfFrame.data(), kHalfFrame.size()),
                               use_tuple);
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
}

// "/ws/echo": every binary frame comes back, except the control words "ping:<payload>",
// "close", "drop" and "midframe", which make the server ping, close, drop the TCP connection
// without a close frame, or cut a frame in half.
template <class Ws>
asio::awaitable<void> echo(Server::Impl& server, Ws& ws) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
        if (ec) {
            co_return;
        }
        auto data = buffer.data();
        std::string frame(static_cast<const char*>(data.data()), data.size());
        buffer.consume(buffer.size());
        server.observe(
            [&](Observations& seen) { seen.ws_frames.emplace_back(frame.begin(), frame.end()); });
        if (frame.starts_with("ping:")) {
            websocket::ping_data payload(frame.substr(5));
            co_await ws.async_ping(payload, use_tuple);
        } else if (frame == "close") {
            co_await ws.async_close(websocket::close_code::normal, use_tuple);
            // Keep reading until the client's close answer arrives.
        } else if (frame == "drop") {
            boost::system::error_code ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
            co_return;
        } else if (frame == "midframe") {
            co_await drop_mid_frame(ws);
            co_return;
        } else {
            ws.binary(true);
            co_await ws.async_write(asio::buffer(frame), use_tuple);
        }
    }
}

template <class Stream>
asio::awaitable<void> session(Server::Impl& server, Stream stream, Upgrade request) {
    websocket::stream<Stream> ws(std::move(stream));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.control_callback([&server](websocket::frame_type kind, beast::string_view payload) {
        if (kind == websocket::frame_type::pong) {
            server.observe([&](Observations& seen) { seen.pongs.emplace_back(payload); });
        }
    });
    auto [ec] = co_await ws.async_accept(request, use_tuple);
    if (ec) {
        co_return;
    }
    std::string_view target(request.target().data(), request.target().size());
    if (target.starts_with("/ws/echo")) {
        co_await echo(server, ws);
    }
}

}  // namespace

asio::awaitable<void> run_websocket(Server::Impl& server, beast::tcp_stream stream,
                                    Upgrade request) {
    beast::get_lowest_layer(stream).expires_never();
    co_await session(server, std::move(stream), std::move(request));
}

asio::awaitable<void> run_websocket(Server::Impl& server,
                                    beast::ssl_stream<beast::tcp_stream> stream, Upgrade request) {
    beast::get_lowest_layer(stream).expires_never();
    co_await session(server, std::move(stream), std::move(request));
}

}  // namespace devserver
