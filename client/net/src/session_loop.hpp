#pragma once

// The session loop of one connection: input at 60 Hz, server frames to events, commands to
// frames, chunk downloads, and the snapshot time-out. It always ends with an error text.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "command_queue.hpp"
#include "http_client.hpp"
#include "kovali/network/event_mailbox.hpp"
#include "kovali/network/input_cell.hpp"
#include "rt.hpp"
#include "ws_socket.hpp"

namespace kovali::world_contract {
struct AssetCatalog;
namespace regions {
struct WorldAtlas;
}
}  // namespace kovali::world_contract

namespace kovali::network {

struct SessionSetup {
    boost::asio::any_io_executor executor;
    EventSender& events;  // this connection's generation
    std::shared_ptr<const InputCell> input;
    CommandQueue& commands;
    ws::Socket socket;
    std::string origin;
    std::string bearer;   // the game access token, else the session token, for downloads
    http::Client client;  // chunk and audio downloads
    std::shared_ptr<const world_contract::AssetCatalog> catalog;
    std::shared_ptr<const world_contract::regions::WorldAtlas> atlas;  // null: no chunks to fetch
    std::chrono::milliseconds send_deadline;
    std::chrono::milliseconds snapshot_timeout;
    const rt::Clock& clock;
    rt::BlockingPool& pool;  // avatar files are checked and parsed here
    bool find_avatars;       // look for custom avatars in the server's messages
    // The account's own avatars, queued when the loop starts (with find_avatars).
    std::vector<std::string> avatar_hashes = {};
};

inline constexpr const char* kSnapshotTimeout = "server snapshot timeout";
inline constexpr const char* kServerClosed = "server closed connection";

boost::asio::awaitable<std::string> session_loop(SessionSetup& setup);

}  // namespace kovali::network
