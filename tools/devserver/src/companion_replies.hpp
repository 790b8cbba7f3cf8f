#pragma once

// The devserver's companion: what it answers to the client's companion (MUSE) requests. A chat
// line or a region remark gets a short scripted reply from the companion (entity 0xFFFFFFFF):
// "thinking", two text deltas, the whole "text", two spoken "audio_chunk"s and "complete". The
// profile request and every change to the companion's notes or settings get the profile document
// as a "muse_profile" speech event, its revision one higher each time it changes. Every text it
// keeps is cut, and its notes are bounded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// The companion's reply to a chat line.
inline constexpr std::string_view kCompanionReply = "Hello there! Let's explore the city together.";
// Its remark on a region the player walked into.
inline constexpr std::string_view kCompanionRemark = "Oh, a part of town we have not seen yet!";

// The notes the companion keeps, as many and as long as the game reads; a note beyond them is
// refused, a longer text cut.
inline constexpr std::size_t kNotesMost = 32;
inline constexpr std::size_t kNoteTextMost = 160;

// The two spoken chunks of every companion reply, served under "/public/audio/".
inline constexpr std::string_view kCompanionChunkNames[] = {
    "00000000-0000-4000-8000-00000000a701.wav", "00000000-0000-4000-8000-00000000a702.wav"};

class CompanionReplies {
  public:
    explicit CompanionReplies(std::uint32_t player_id) : player_id_(player_id) {}

    // Reads one MUSE command; the speech events to send, in order. Payloads that are no JSON
    // object with a text "action" get no answer.
    std::vector<protocol::ServerMessage> answer(const protocol::ClientCommand& command);

  private:
    std::vector<protocol::ServerMessage> reply(const std::string& request_id,
                                               std::string_view text);
    protocol::ServerMessage profile() const;
    // Applies a note or settings change; false when the request changes nothing.
    bool change(std::string_view action, const nlohmann::json& request);

    std::uint32_t player_id_;
    nlohmann::json profile_ = {{"name", "Rozo"},
                               {"face", 1},
                               {"voice", "ryan"},
                               {"initiative", "conversational"},
                               {"notes", nlohmann::json::array()},
                               {"history", nlohmann::json::array()},
                               {"revision", 1}};
    std::uint64_t notes_made_ = 0;
};

}  // namespace devserver
