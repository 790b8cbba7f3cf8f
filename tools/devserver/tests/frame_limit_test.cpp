// A game connection that sends a frame larger than any message a game sends is ended before the
// frame is kept, while the server goes on serving others.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "devserver/server.hpp"
#include "run_async.hpp"
#include "ws_socket.hpp"

namespace {

namespace asio = boost::asio;

// Connects, sends `frame` and reads until the connection ends or `count` messages came; the
// number of messages read and whether the connection ended.
asio::awaitable<std::pair<std::size_t, bool>> send_and_read(std::string url,
                                                            std::vector<std::uint8_t> frame,
                                                            std::size_t count) {
    auto socket = co_await ws::Socket::connect(url, nullptr, std::chrono::seconds(10));
    EXPECT_TRUE(socket.has_value());
    if (!socket)
        co_return std::pair{std::size_t{0}, true};
    co_await socket->send(frame);
    std::size_t read = 0;
    while (read < count) {
        auto next = co_await socket->next();
        if (!next)
            co_return std::pair{read, true};
        ++read;
    }
    co_return std::pair{read, false};
}

TEST(FrameLimit, AnOversizedFrameEndsOnlyItsSession) {
    const auto content = std::filesystem::temp_directory_path() /
                         ("kovali-frame-limit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(content);
    devserver::Options options;
    options.content = content;
    options.snapshot_period = std::chrono::milliseconds(10);
    auto server = devserver::Server::start(std::move(options));
    ASSERT_TRUE(server.has_value()) << server.error();
    const std::string url = "ws" + (*server)->origin().substr(4) + "/ws?world=mvp-city";

    // A chat line of 2 MiB: a valid message, only too large.
    protocol::ClientCommand say;
    say.type = protocol::client_command::CommandType::Say;
    say.payload.assign(2 << 20, 'a');
    const auto [read, ended] = net_test::run_async(
        send_and_read(url, protocol::ClientMessage{std::move(say)}.encode_to_vec(), 100));
    EXPECT_TRUE(ended) << read << " messages and still open";
    for (const auto& frame : (*server)->observations().ws_frames)
        EXPECT_LE(frame.size(), 4096u);

    const protocol::ClientInput input;
    const auto [served, closed] =
        net_test::run_async(send_and_read(url, protocol::ClientMessage{input}.encode_to_vec(), 20));
    EXPECT_EQ(served, 20u);
    EXPECT_FALSE(closed);
    std::filesystem::remove_all(content);
}

}  // namespace
