#pragma once

// Shared state of one devserver, seen by its HTTP and WebSocket units.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "devserver/server.hpp"
#include "observations_bound.hpp"
#include "shared_world.hpp"

namespace devserver {

using Upgrade = boost::beast::http::request<boost::beast::http::string_body>;

// The connections are served on a thread per core, at least four; the world ticks on one of its
// own.
inline int io_threads() {
    return static_cast<int>(std::max(4u, std::thread::hardware_concurrency()));
}

inline constexpr std::size_t kWorldThreads = 2;

struct Server::Impl {
    explicit Impl(Options o)
        : options(std::move(o)), acceptor(io), world(std::make_unique<SharedWorld>(options)) {}

    Options options;
    boost::asio::io_context io{io_threads()};
    std::optional<boost::asio::ssl::context> tls;
    boost::asio::ip::tcp::acceptor acceptor;
    std::vector<std::thread> threads;
    std::unique_ptr<SharedWorld> world;
    // What the connections read is handed to the world on these threads: a tick holds the
    // world's lock for a while, and a reader waiting for it on a connection's thread would keep
    // every connection served there from sending.
    boost::asio::thread_pool world_threads{kWorldThreads};
    std::thread ticker;
    std::mutex ticker_mutex;
    std::condition_variable ticker_stop;
    bool stopping = false;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Faults faults;
    WorldScript script;
    Observations seen;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool bad_chunk_served = false;

    Faults current_faults() const {
        std::lock_guard lock(mutex);
        return faults;
    }
    WorldScript current_script() const {
        std::lock_guard lock(mutex);
        return script;
    }
    template <class F>
    void observe(F&& change) {
        {
            std::lock_guard lock(mutex);
            change(seen);
            bound_observations(seen);
        }
        changed.notify_all();
    }
};

// The WebSocket routes: "/ws" (the game session) and "/ws/echo" (echo and control commands).
boost::asio::awaitable<void> run_websocket(Server::Impl& server, boost::beast::tcp_stream stream,
                                           Upgrade request);
boost::asio::awaitable<void> run_websocket(
    Server::Impl& server, boost::beast::ssl_stream<boost::beast::tcp_stream> stream,
    Upgrade request);

}  // namespace devserver
