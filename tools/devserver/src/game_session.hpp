#pragma once

// The devserver's side of one game WebSocket session, free of any transport: it decodes the
// client's messages, moves the player from its input and writes the snapshots.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// A speech event of stage "muse_profile" from the companion (entity 0xFFFFFFFF) to the player,
// carrying a companion profile document.
std::vector<std::uint8_t> muse_profile_speech(std::uint32_t player_id, const std::string& profile);

class GameSession {
  public:
    GameSession(std::uint32_t player_id, std::string render)
        : player_id_(player_id), render_(std::move(render)) {}

    // The first frame of a session: the ConnectionAck naming the player's entity.
    std::vector<std::uint8_t> welcome() const;
    // Takes one binary frame from the client; false when it is no valid ClientMessage.
    bool receive(std::span<const std::uint8_t> frame);
    // The next WorldUpdate, `step_seconds` after the previous one.
    std::vector<std::uint8_t> snapshot(float step_seconds);

    std::uint64_t ticks() const { return tick_; }
    std::uint32_t player_id() const { return player_id_; }

  private:
    std::uint32_t player_id_;
    std::string render_;  // the player's render asset
    protocol::ClientInput input_;
    float x_ = 0.0f;
    float z_ = 0.0f;
    std::uint64_t tick_ = 0;
};

}  // namespace devserver
