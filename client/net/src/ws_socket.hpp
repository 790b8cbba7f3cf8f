#pragma once

// WebSocket client of the network thread (ws:// and wss://). One reader coroutine owns the
// socket's reads for its whole life and hands frames on through a queue, so no read is ever
// cancelled (a cancelled read breaks the stream). Beast answers pings inside that read.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kovali/network/error.hpp"
#include "kovali/network/tls.hpp"

namespace ws {

struct Frame {
    std::vector<std::uint8_t> data;
    bool text = false;
};

class Socket {
  public:
    struct Impl;

    // Resolve, connect, TLS (for wss) and the upgrade, all within `deadline`.
    static boost::asio::awaitable<std::expected<Socket, net::Error>> connect(
        std::string url, std::shared_ptr<const tls::Trust> trust,
        std::chrono::milliseconds deadline);

    Socket(Socket&&) noexcept;
    Socket& operator=(Socket&&) noexcept;
    ~Socket();  // drops the connection without a close handshake

    // Sends one binary frame and waits until it is written. A write still pending after
    // `deadline` drops the connection (a peer that stops reading must not stall us); the
    // error's kind is then "timeout". Pongs go out through the same writer, so a pong stuck
    // behind a full socket holds up the next send and ends with it.
    boost::asio::awaitable<std::expected<void, net::Error>> send(
        std::span<const std::uint8_t> data,
        std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // The next data frame; a close, an EOF or a broken stream is an error ("closed" kind for
    // the first two).
    boost::asio::awaitable<std::expected<Frame, net::Error>> next();
    // Starts the close handshake (normal closure).
    boost::asio::awaitable<std::expected<void, net::Error>> close();

  private:
    explicit Socket(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace ws
