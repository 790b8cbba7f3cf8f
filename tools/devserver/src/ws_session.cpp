#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <boost/asio/steady_timer.hpp>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content_spawn.hpp"
#include "game_session.hpp"
#include "observations_bound.hpp"

#include "server_impl.hpp"
#include "world_clock.hpp"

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
asio::awaitable<bool> send_muse_profiles(Server::Impl& server, Ws& ws, const GameSession& game) {
    for (const std::string& profile : server.options.muse_profiles) {
        // A named local: g++ 12 destroys temporaries of a co_await expression twice.
        const auto frame = muse_profile_speech(game.player_id(), profile);
        if (co_await send_frame(ws, frame)) {
            co_return true;
        }
    }
    co_return false;
}

// The snapshot loop beside the reader; the reader waits for it to stop before leaving.
struct SnapshotLoop {
    explicit SnapshotLoop(asio::any_io_executor ex)
        : tick(ex), stopped_signal(ex, asio::steady_timer::time_point::max()) {}
    asio::steady_timer tick;
    asio::steady_timer stopped_signal;
    bool done = false;
    bool stopped = false;
};

// Sends a snapshot every period until the connection fails or the reader is done.
template <class Ws>
asio::awaitable<void> send_snapshots(Server::Impl& server, Ws& ws, GameSession& game,
                                     SnapshotLoop& loop) {
    auto period = server.options.snapshot_period;
    float step = std::chrono::duration<float>(period).count();
    while (!loop.done) {
        loop.tick.expires_after(period);
        co_await loop.tick.async_wait(use_tuple);
        if (loop.done) {
            break;
        }
        bool failed = false;
        // A named local: g++ 12 keeps a range-for temporary alive across co_await unreliably.
        const auto replies = game.take_outgoing();
        for (const auto& reply : replies) {
            if (co_await send_frame(ws, reply)) {
                failed = true;
                break;
            }
        }
        auto frame = game.snapshot(step, server.current_script());
        if (failed || co_await send_frame(ws, frame)) {
            break;
        }
    }
    loop.stopped = true;
    loop.stopped_signal.cancel();
}

// The travel destinations of the served presentation by id; none when it is missing or does
// not read.
std::unordered_map<std::string, std::pair<float, float>> destinations(
    const std::filesystem::path& content) {
    std::unordered_map<std::string, std::pair<float, float>> places;
    std::ifstream in(content / "presentation.json", std::ios::binary);
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (!document.is_object() || !document.contains("destinations") ||
        !document["destinations"].is_array())
        return places;
    for (const nlohmann::json& d : document["destinations"]) {
        if (!d.is_object() || !d.value("id", nlohmann::json()).is_string() ||
            !d.value("position", nlohmann::json()).is_array() || d["position"].size() != 3 ||
            !d["position"][0].is_number() || !d["position"][2].is_number())
            continue;
        places.emplace(d["id"].get<std::string>(),
                       std::pair{d["position"][0].get<float>(), d["position"][2].get<float>()});
    }
    return places;
}

// "/ws": the game session. The server acknowledges the connection, then sends WorldUpdate
// snapshots at a steady rate while decoding every ClientMessage; a frame that is no valid
// message ends the session with a policy close.
template <class Ws>
asio::awaitable<void> game(Server::Impl& server, Ws& ws) {
    GameSession game(1, server.options.player_render, server.options.walker,
                     environment_after(server.options.environment,
                                       std::chrono::steady_clock::now() - server.started),
                     server.options.spoken_chat, server.options.traffic);
    game.set_destinations(destinations(server.options.content));
    game.start_at(content_spawn(server.options.content));
    if (server.options.games)
        game.enable_games(*server.options.games);
    if (auto missions = mission_setup(server.options.content, server.options.mission))
        game.host_missions(std::move(*missions));
    game.enable_street(server.options.street);
    game.walk(server.options.walk, server.options.walk_speed,
              std::chrono::duration<float>(server.options.walk_wait).count());
    Faults faults = server.current_faults();
    if (co_await send_frame(ws, game.welcome())) {
        co_return;
    }
    if (co_await send_muse_profiles(server, ws, game)) {
        co_return;
    }
    if (faults.ws_close_mid_frame) {
        co_await drop_mid_frame(ws);
        co_return;
    }
    if (faults.ws_malformed_frame) {
        std::vector<std::uint8_t> malformed{0xFF, 0xFF};
        co_await send_frame(ws, malformed);
    }
    auto ex = co_await asio::this_coro::executor;
    SnapshotLoop loop(ex);
    if (faults.ws_deaf) {
        asio::steady_timer forever(ex, std::chrono::hours(24));
        co_await forever.async_wait(use_tuple);
        co_return;
    }
    if (faults.ws_silent) {
        loop.stopped = true;
    } else {
        asio::co_spawn(ex, send_snapshots(server, ws, game, loop), asio::detached);
    }
    beast::flat_buffer buffer;
    std::optional<std::string> logged;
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
        const bool valid = game.receive(frame);
        server.observe([&](Observations& seen) { seen.chat = game.chat_heard(); });
        if (!valid) {
            co_await ws.async_close(websocket::close_code::policy_error, use_tuple);
            break;
        }
        if (server.options.log_input)
            log_movement(game.input(), logged);
    }
    loop.done = true;
    loop.tick.cancel();
    while (!loop.stopped) {
        co_await loop.stopped_signal.async_wait(use_tuple);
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
        co_await game(server, ws);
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
