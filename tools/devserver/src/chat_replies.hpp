#pragma once

// The devserver's chat: what it answers to the client's chat commands. A typed line comes back
// to the player as a "text" event, and the walker answers it, spoken in two audio chunks when
// the session speaks its replies; the chat settings go out once after connecting; memories and
// forget requests get fixed replies. Everything heard is kept for the tests.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion_replies.hpp"
#include "devserver/server.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// The walker's reply to a typed line.
inline constexpr std::string_view kWalkerReply = "Welcome to the city! The market is that way.";

// The two spoken chunks of the walker's reply, served under "/public/audio/".
inline constexpr std::string_view kVoiceChunkNames[] = {"00000000-0000-4000-8000-00000000c401.wav",
                                                        "00000000-0000-4000-8000-00000000c402.wav"};

// A 24 kHz mono 16-bit WAV for a chunk name (the walker's or the companion's), or nothing when
// the name is not one of them.
std::optional<std::vector<std::uint8_t>> voice_chunk(std::string_view name);

class ChatReplies {
  public:
    // `name` is the player's, as its own lines come back under it; a `walker_id` of 0 is a
    // world without the walker, where nobody answers.
    ChatReplies(std::uint32_t player_id, std::uint32_t walker_id, bool spoken,
                std::string name = "Player")
        : player_id_(player_id),
          walker_id_(walker_id),
          spoken_(spoken),
          name_(std::move(name)),
          companion_(player_id) {}

    // The chat settings the server announces after the connection acknowledgement.
    protocol::ServerMessage settings() const;
    // Reads one client message; the replies to send, in order (none for other messages).
    std::vector<protocol::ServerMessage> answer(const protocol::ClientMessage& message);

    const ChatHeard& heard() const { return heard_; }

  private:
    std::vector<protocol::ServerMessage> say(const protocol::ClientCommand& command);
    std::vector<protocol::ServerMessage> social(const protocol::ClientCommand& command);

    std::uint32_t player_id_;
    std::uint32_t walker_id_;
    bool spoken_;
    std::string name_;
    std::uint64_t utterances_ = 0;
    CompanionReplies companion_;
    ChatHeard heard_;
};

}  // namespace devserver
