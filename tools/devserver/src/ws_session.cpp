#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "observations_bound.hpp"

#include "server_impl.hpp"
#include "shared_world.hpp"

namespace devserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kGameFrameMost = 1 << 20;

// The first bytes of a binary frame that announces 300 bytes, sent before the connection is
// dropped: a frame cut off in the middle.
constexpr std::string_view kHalfFrame =
    "\x82\x7e\x01\x2c"
    "abc";

// One line per change of the input's movement part; `logged` holds the last line printed.
void log_movement(const protocol::ClientInput& input, std::optional<std::string>& logged) {
    std::string line = fmt::format("INPUT move_x={:.2f} move_z={:.2f} run={} jump={}", input.move_x,
                                   input.move_z, input.run, input.jump);
    if (logged == line)
        return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    logged = std::move(line);
}

// One line per frame of the client's: its input carries the time of the frame that made it,
// sent again until the next frame; `logged` holds the last time printed.
void log_frame(const protocol::ClientInput& input, std::optional<std::uint32_t>& logged) {
    if (logged == input.client_time_ms)
        return;
    std::printf("FRAME at_ms=%u\n", input.client_time_ms);
    std::fflush(stdout);
    logged = input.client_time_ms;
}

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
    std::optional<std::string> logged;
    for (;;) {
        auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
        if (ec) {
            co_return;
        }
        auto data = buffer.data();
        std::string frame(static_cast<const char*>(data.data()), data.size());
        buffer.consume(buffer.size());
        server.observe([&](Observations& seen) {
            record_frame(seen, {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
        });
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

template <class Ws>
asio::awaitable<boost::system::error_code> send_frame(Ws& ws,
                                                      const std::vector<std::uint8_t>& frame) {
    ws.binary(true);
    auto [ec, n] = co_await ws.async_write(asio::buffer(frame), use_tuple);
    co_return ec;
}

// The configured companion profiles, in order; true when a send failed.
template <class Ws>
asio::awaitable<bool> send_muse_profiles(Server::Impl& server, Ws& ws, std::uint32_t player) {
    for (const std::string& profile : server.options.muse_profiles) {
        // A named local: g++ 12 destroys temporaries of a co_await expression twice.
        const auto frame = muse_profile_speech(player, profile);
        if (co_await send_frame(ws, frame)) {
            co_return true;
        }
    }
    co_return false;
}

// The sender beside the reader: it sends what the world leaves in the connection's mailbox as
// soon as it arrives, and closes the connection when a newer one of the same login took over.
struct Sender {
    explicit Sender(asio::any_io_executor ex)
        : wake(ex, asio::steady_timer::time_point::max()),
          stopped_signal(ex, asio::steady_timer::time_point::max()) {}
    asio::steady_timer wake;
    asio::steady_timer stopped_signal;
    bool pending = false;  // mail arrived since the last take
    bool done = false;
    bool stopped = false;
};

template <class Ws>
asio::awaitable<void> send_mail(Ws& ws, Mailbox& mailbox, std::shared_ptr<Sender> sender) {
    while (!sender->done) {
        if (!sender->pending) {
            sender->wake.expires_at(asio::steady_timer::time_point::max());
            co_await sender->wake.async_wait(use_tuple);
            continue;
        }
        sender->pending = false;
        // A named local: g++ 12 keeps a range-for temporary alive across co_await unreliably.
        const Mailbox::Taken taken = mailbox.take();
        bool failed = false;
        for (const Frame& frame : taken.frames) {
            if (co_await send_frame(ws, frame)) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        if (taken.replaced || taken.overflowed) {
            const websocket::close_reason reason(
                taken.replaced ? websocket::close_code::policy_error
                               : websocket::close_code::try_again_later,
                taken.replaced ? "replaced by a newer connection" : "too far behind");
            co_await ws.async_close(reason, use_tuple);
            break;
        }
    }
    sender->stopped = true;
    sender->stopped_signal.cancel();
}

// The login a game connection names: the value of its "session" query parameter.
std::string login_of(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos)
        return {};
    std::string_view rest = target.substr(query + 1);
    while (!rest.empty()) {
        const auto end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        if (pair.starts_with("session="))
            return std::string(pair.substr(8));
        if (end == std::string_view::npos)
            break;
        rest = rest.substr(end + 1);
    }
    return {};
}

// "/ws": the game session. The server acknowledges the connection, then sends WorldUpdate
// snapshots at a steady rate while decoding every ClientMessage; a frame that is no valid
// message ends the session with a policy close.
template <class Ws>
asio::awaitable<void> game(Server::Impl& server, Ws& ws, std::string login) {
    SharedWorld& world = *server.world;
    const auto entry = world.enter(login);
    if (!entry) {
        co_await ws.async_close(websocket::close_code::try_again_later, use_tuple);
        co_return;
    }
    const auto frame_of_welcome = entry->welcome;
    Faults faults = server.current_faults();
    auto ex = co_await asio::this_coro::executor;
    auto sender = std::make_shared<Sender>(ex);
    const auto leave = [&] {
        entry->mailbox->set_wake(nullptr);
        world.leave(entry->connection);
    };
    if (co_await send_frame(ws, frame_of_welcome) ||
        co_await send_muse_profiles(server, ws, entry->player)) {
        leave();
        co_return;
    }
    if (faults.ws_close_mid_frame) {
        leave();
        co_await drop_mid_frame(ws);
        co_return;
    }
    if (faults.ws_malformed_frame) {
        std::vector<std::uint8_t> malformed{0xFF, 0xFF};
        co_await send_frame(ws, malformed);
    }
    if (faults.ws_deaf) {
        leave();
        asio::steady_timer forever(ex, std::chrono::hours(24));
        co_await forever.async_wait(use_tuple);
        co_return;
    }
    if (faults.ws_silent) {
        sender->stopped = true;
    } else {
        entry->mailbox->set_wake([sender] {
            asio::post(sender->wake.get_executor(), [sender] {
                sender->pending = true;
                sender->wake.cancel();
            });
        });
        asio::co_spawn(ex, send_mail(ws, *entry->mailbox, sender), asio::detached);
    }
    beast::flat_buffer buffer;
    std::optional<std::string> logged;
    std::optional<std::uint32_t> framed;
    for (;;) {
        auto [ec, n] = co_await ws.async_read(buffer, use_tuple);
        if (ec) {
            break;
        }
        auto data = buffer.data();
        auto* bytes = static_cast<const std::uint8_t*>(data.data());
        std::vector<std::uint8_t> frame(bytes, bytes + data.size());
        buffer.consume(buffer.size());
        server.observe([&](Observations& seen) { record_frame(seen, frame); });
        // A named local: g++ 12 destroys temporaries of a co_await expression twice.
        const auto hand_over = [&]() -> asio::awaitable<SharedWorld::Received> {
            co_return world.receive(entry->connection, frame);
        };
        SharedWorld::Received received =
            co_await asio::co_spawn(server.world_threads, hand_over, asio::use_awaitable);
        if (received.gone)
            break;
        server.observe([&](Observations& seen) { seen.chat = std::move(received.chat); });
        if (!received.valid) {
            co_await ws.async_close(websocket::close_code::policy_error, use_tuple);
            break;
        }
        if (server.options.log_input)
            log_movement(received.input, logged);
        if (server.options.log_frames)
            log_frame(received.input, framed);
    }
    leave();
    sender->done = true;
    sender->wake.cancel();
    while (!sender->stopped) {
        co_await sender->stopped_signal.async_wait(use_tuple);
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
    std::string_view target(request.target().data(), request.target().size());
    if (!target.starts_with("/ws/echo")) {
        server.observe([&](Observations& seen) { seen.ws_targets.emplace_back(target); });
        Faults faults = server.current_faults();
        if (faults.ws_stall_open) {
            asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(24));
            co_await forever.async_wait(use_tuple);
            co_return;
        }
        if (faults.ws_refuse) {
            constexpr std::string_view refused =
                "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            co_await asio::async_write(ws.next_layer(),
                                       asio::buffer(refused.data(), refused.size()), use_tuple);
            co_return;
        }
    }
    auto [ec] = co_await ws.async_accept(request, use_tuple);
    if (ec) {
        co_return;
    }
    if (target.starts_with("/ws/echo")) {
        co_await echo(server, ws);
    } else {
        // The largest message a game sends is a voice clip of 15 s (about 480 kB); a larger
        // frame ends the session before it is read into memory.
        ws.read_message_max(kGameFrameMost);
        co_await game(server, ws, login_of(target));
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
