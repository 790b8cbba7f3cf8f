/*
 * Runs a WebSocket connection as coroutines around one shared Impl. connect resolves, opens,
 * secures and upgrades the stream under one deadline, then spawns read_frames, which moves
 * incoming frames into a bounded channel. next takes them out of that channel, while send and
 * close work on the stream directly from the caller's coroutine. The flags in Impl record who
 * closed or what overran, and the calls use them to choose the error that the caller sees.
 */
#include "ws_socket.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <optional>
#include <variant>

#include "tls_context.hpp"
#include "url_target.hpp"

namespace ws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// Makes an operation return its error code in a tuple instead of throwing, so failures here are
// handled by checking ec after each co_await.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using FrameChannel = asio::experimental::channel<void(boost::system::error_code, Frame)>;

// Frames read ahead of the session loop; the reader waits when the queue is full.
constexpr std::size_t kReadAhead = 8;

// Folds the many ways a peer can vanish into one "closed" kind: a close handshake, a plain EOF,
// TLS cut off without its own ending, a reset, or a write into a dead connection.
net::Error socket_error(const boost::system::error_code& ec) {
    if (ec == websocket::error::closed || ec == asio::error::eof ||
        ec == asio::ssl::error::stream_truncated || ec == asio::error::connection_reset ||
        ec == asio::error::broken_pipe) {
        return net::Error{net::ErrorKind::closed, "server closed connection"};
    }
    if (ec == beast::error::timeout) {
        return net::Error{net::ErrorKind::timeout, "WebSocket timed out"};
    }
    return net::Error{net::ErrorKind::transfer, ec.message()};
}

}  // namespace

// Owned jointly by the Socket and the reader coroutine; the write guard's handler holds it only
// weakly. Nothing in it is locked, so everything that uses one Impl has to run on a single thread
// or strand.
struct Socket::Impl {
    // Declared before the stream and so destroyed after it, because a secure stream is built from
    // this context.
    std::shared_ptr<const tls::Trust> trust;
    std::variant<PlainWs, SecureWs> stream;
    FrameChannel frames;
    std::optional<net::Error> ended;  // the stream's end, once the reader has reported it
    bool closing = false;             // our close handshake has started
    bool peer_closed = false;         // the server's close frame has arrived
    asio::steady_timer write_guard;   // drops the connection when a write overruns
    bool write_overrun = false;

    Impl(asio::any_io_executor ex, std::shared_ptr<const tls::Trust> t, bool secure)
        : trust(std::move(t)),
          stream(std::in_place_index<0>, ex),
          frames(ex, kReadAhead),
          write_guard(ex) {
        // The variant starts as a plain stream and is replaced only here, so trust may be null for
        // an unencrypted connection.
        if (secure) {
            stream.emplace<1>(ex, trust->context());
        }
    }

    beast::tcp_stream& lowest() {
        return std::visit([](auto& s) -> beast::tcp_stream& { return beast::get_lowest_layer(s); },
                          stream);
    }
};

namespace {

// The stream is a reference into the Impl that keep holds, so the reader keeps its own stream
// alive. When the channel is full, async_send suspends and no further frame is read, which passes
// the pressure back to the server.
template <class Stream>
asio::awaitable<void> read_frames(Stream& stream, std::shared_ptr<Socket::Impl> keep) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, n] = co_await stream.async_read(buffer, use_tuple);
        if (ec) {
            Frame none;
            // The error travels through the same channel as the frames, so frames queued before it
            // are still delivered first.
            co_await keep->frames.async_send(ec, std::move(none), use_tuple);
            co_return;
        }
        Frame frame;
        frame.text = stream.got_text();
        auto data = buffer.data();
        auto* bytes = static_cast<const std::uint8_t*>(data.data());
        frame.data.assign(bytes, bytes + data.size());
        // Without this the next read would append its message to the one just copied.
        buffer.consume(buffer.size());
        auto [send_ec] = co_await keep->frames.async_send({}, std::move(frame), use_tuple);
        if (send_ec) {
            co_return;  // the socket is being dropped
        }
    }
}

template <class Stream>
asio::awaitable<boost::system::error_code> upgrade(Stream& stream, const net::UrlTarget& target,
                                                   Socket::Impl& impl) {
    stream.binary(true);
    // The close frame is seen inside the reader's read, before the library answers it and
    // aborts the writes still pending; a send that ends then ends by the server's close.
    stream.control_callback([&impl](websocket::frame_type kind, boost::beast::string_view) {
        // The stream that stores this callback lives inside impl, so the captured reference is
        // valid as long as the callback is.
        if (kind == websocket::frame_type::close) {
            impl.peer_closed = true;
        }
    });
    stream.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
        request.set(boost::beast::http::field::user_agent, "kovali");
    }));
    auto [ec] = co_await stream.async_handshake(target.authority, target.target, use_tuple);
    if (!ec) {
        // From here on the websocket's own time-outs apply, not the connect deadline.
        beast::get_lowest_layer(stream).expires_never();
        stream.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    }
    co_return ec;
}

// This and close_stream give both stream types the same awaitable type, which std::visit needs
// from its visitor.
template <class Stream>
asio::awaitable<boost::system::error_code> write_frame(Stream& stream,
                                                       std::span<const std::uint8_t> data) {
    auto [ec, n] = co_await stream.async_write(asio::buffer(data.data(), data.size()), use_tuple);
    co_return ec;
}

template <class Stream>
asio::awaitable<boost::system::error_code> close_stream(Stream& stream) {
    auto [ec] = co_await stream.async_close(websocket::close_code::normal, use_tuple);
    co_return ec;
}

}  // namespace

Socket::Socket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Socket::Socket(Socket&&) noexcept = default;
Socket& Socket::operator=(Socket&&) noexcept = default;

Socket::~Socket() {
    // A moved-from Socket holds no Impl and has nothing to close.
    if (impl_) {
        // Closing the socket ends the reader's pending read; the reader then lets go of Impl.
        boost::system::error_code ignored;
        impl_->lowest().socket().close(ignored);
        impl_->frames.close();
    }
}

asio::awaitable<std::expected<Socket, net::Error>> Socket::connect(
    std::string url, std::shared_ptr<const tls::Trust> trust, std::chrono::milliseconds deadline) {
    using namespace asio::experimental::awaitable_operators;
    auto target = net::parse_target(url, true);
    if (!target) {
        co_return std::unexpected(target.error());
    }
    if (target->secure && !trust) {
        co_return std::unexpected(net::Error{net::ErrorKind::tls, "No TLS configuration"});
    }
    // One absolute moment for all stages: with a deadline of 10 s, a lookup that takes 4 s leaves
    // 6 s for connecting, TLS and the upgrade together.
    const auto until = Clock::now() + deadline;
    auto ex = co_await asio::this_coro::executor;

    tcp::resolver resolver(ex);
    asio::steady_timer timer(ex, until);
    // The resolver has no expiry of its own, so it races a timer. The || operator waits for the
    // first side that does not throw; because use_tuple turns a failed lookup into a value, that
    // failure ends the race at once instead of waiting for the timer.
    auto resolved = co_await (resolver.async_resolve(target->host, target->port, use_tuple) ||
                              timer.async_wait(use_tuple));
    if (resolved.index() == 1) {
        co_return std::unexpected(net::Error{net::ErrorKind::timeout, "WebSocket timed out"});
    }
    auto [resolve_ec, endpoints] = std::get<0>(std::move(resolved));
    if (resolve_ec) {
        co_return std::unexpected(
            net::Error{net::ErrorKind::transfer, "Cannot resolve host: " + resolve_ec.message()});
    }

    auto impl = std::make_shared<Impl>(ex, trust, target->secure);
    impl->lowest().expires_at(until);
    if (auto [ec, ep] = co_await impl->lowest().async_connect(endpoints, use_tuple); ec) {
        co_return std::unexpected(socket_error(ec));
    }
    if (target->secure) {
        auto& tls_stream = std::get<1>(impl->stream).next_layer();
        // Has to precede the handshake: SNI is sent in its first message, and the name check
        // happens during it.
        if (auto prepared = tls::prepare_client(tls_stream.native_handle(), target->host);
            !prepared) {
            co_return std::unexpected(prepared.error());
        }
        auto [ec] = co_await tls_stream.async_handshake(asio::ssl::stream_base::client, use_tuple);
        if (ec) {
            // A deadline that passes during the handshake is reported as a timeout, not as a TLS
            // failure.
            if (ec == beast::error::timeout) {
                co_return std::unexpected(socket_error(ec));
            }
            co_return std::unexpected(
                tls::handshake_error(tls_stream.native_handle(), ec.message()));
        }
    }
    // The same moment as before, so the upgrade gets no extra time.
    impl->lowest().expires_at(until);
    auto upgraded = co_await std::visit(
        [&](auto& stream) { return upgrade(stream, *target, *impl); }, impl->stream);
    if (upgraded) {
        co_return std::unexpected(socket_error(upgraded));
    }
    // Until here an early return drops the only Impl and with it the connection. The reader now
    // takes its own shared copy, which must happen before impl is moved into the Socket.
    std::visit([&](auto& stream) { asio::co_spawn(ex, read_frames(stream, impl), asio::detached); },
               impl->stream);
    co_return Socket(std::move(impl));
}

// Only one send may be pending at a time: Beast allows a single outstanding write per stream, and
// a second call would rearm the one write guard that the first relies on.
asio::awaitable<std::expected<void, net::Error>> Socket::send(std::span<const std::uint8_t> data,
                                                              std::chrono::milliseconds deadline) {
    impl_->write_guard.expires_after(deadline);
    impl_->write_guard.async_wait(
        [weak = std::weak_ptr<Impl>(impl_)](const boost::system::error_code& ec) {
            // The weak pointer keeps a waiting timer from prolonging the connection's life. An
            // error code means that the wait was cancelled, because the write ended or the guard
            // was rearmed.
            auto impl = weak.lock();
            if (ec || !impl) {
                return;
            }
            impl->write_overrun = true;
            boost::system::error_code ignored;
            impl->lowest().socket().close(ignored);
        });
    auto ec =
        co_await std::visit([&](auto& stream) { return write_frame(stream, data); }, impl_->stream);
    impl_->write_guard.cancel();
    // Tested before ec, because closing the socket makes the write fail with an error that would
    // hide the timeout. The flag is never reset, so later sends on this dropped connection report
    // a timeout too.
    if (impl_->write_overrun) {
        co_return std::unexpected(net::Error{net::ErrorKind::timeout, "WebSocket send timed out"});
    }
    if (ec && impl_->peer_closed && !impl_->closing) {
        co_return std::unexpected(socket_error(websocket::error::closed));
    }
    if (ec) {
        co_return std::unexpected(socket_error(ec));
    }
    co_return std::expected<void, net::Error>{};
}

asio::awaitable<std::expected<Frame, net::Error>> Socket::next() {
    // The reader stops after reporting its error, so another receive would find nothing to wait
    // for; the stored end is returned again instead.
    if (impl_->ended) {
        co_return std::unexpected(*impl_->ended);
    }
    auto [ec, frame] = co_await impl_->frames.async_receive(use_tuple);
    if (ec == asio::experimental::error::channel_cancelled ||
        ec == asio::error::operation_aborted) {
        // The caller stopped waiting (for example it lost a race to another source); the
        // stream itself is fine and the next call waits again.
        if (!impl_->closing) {
            co_return std::unexpected(net::Error{net::ErrorKind::transfer, "wait cancelled"});
        }
    }
    if (ec) {
        // Our own close ends the pending read as aborted; after the server's close frame,
        // however the read ended, the server closed.
        if (impl_->peer_closed && !impl_->closing) {
            impl_->ended = socket_error(websocket::error::closed);
        } else {
            impl_->ended = impl_->closing && ec == asio::error::operation_aborted
                               ? net::Error{net::ErrorKind::closed, "connection closed"}
                               : socket_error(ec);
        }
        co_return std::unexpected(*impl_->ended);
    }
    co_return std::move(frame);
}

asio::awaitable<std::expected<void, net::Error>> Socket::close() {
    // Set before the first suspension, because the reader can finish and next can run while the
    // close handshake is still under way.
    impl_->closing = true;
    auto ec =
        co_await std::visit([&](auto& stream) { return close_stream(stream); }, impl_->stream);
    if (ec) {
        co_return std::unexpected(socket_error(ec));
    }
    co_return std::expected<void, net::Error>{};
}

}  // namespace ws
