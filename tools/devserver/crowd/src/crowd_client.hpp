#pragma once

// One headless player of the crowd: the game's own network library (its network thread, the
// test login, the world documents and the game WebSocket) with no window. It walks in a circle,
// says a chat line now and then, and counts what it receives.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kovali/network/bridge.hpp"

namespace crowd {

using Clock = std::chrono::steady_clock;

struct ClientCounts {
    std::uint64_t updates = 0;  // world updates received
    std::uint64_t updates_in_window = 0;
    // Snapshots the server never sent: the ticks skipped between two updates received, less
    // the snapshots this player's own mailbox replaced unread while its thread was held up.
    std::uint64_t dropped = 0;
    std::uint64_t sessions = 0;  // sessions opened (more than one: it reconnected)
    std::uint64_t disconnects = 0;
    std::uint64_t chat_sent = 0;   // lines the command queue took
    std::uint64_t chat_heard = 0;  // chat events received
    std::optional<Clock::time_point> first_update;
};

class CrowdClient {
  public:
    // Starts the network thread of player `index` against the devserver at `origin`.
    static std::optional<CrowdClient> start(const std::string& origin, std::size_t index,
                                            const std::filesystem::path& login_dir);

    // Takes what arrived, publishes this frame's walking input and, every `chat_every`, a chat
    // line. Updates received from `window_start` on count in `updates_in_window`.
    void poll(Clock::time_point now, Clock::time_point window_start,
              std::chrono::milliseconds chat_every);
    const ClientCounts& counts() const { return counts_; }

  private:
    CrowdClient(kovali::network::Bridge bridge, std::size_t index, Clock::time_point started);

    kovali::network::Bridge bridge_;
    std::size_t index_;
    Clock::time_point started_;
    Clock::time_point next_chat_;
    std::optional<std::uint64_t> last_tick_;
    std::optional<std::uint64_t> tick_step_;
    std::uint64_t skipped_ = 0;  // snapshots missing between two updates received
    ClientCounts counts_;
};

}  // namespace crowd
