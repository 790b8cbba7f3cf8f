#pragma once
// The city games as other features read them: the mirrored round and the games panel.

#include <cstdint>
#include <optional>
#include <string>

namespace protocol {
struct ArcadeFeedback;
struct ArcadeVenue;
struct RoundResult;
struct RoundState;
}  // namespace protocol

namespace kovali {

// One mirrored city game round.
struct ArcadeRound {
    // 0 idle, 1 announced, 2 enrolment, 3 countdown, 4 active, 5 resolution, 6 results,
    // 7 reset, 8 cancelled.
    std::uint8_t phase = 0;
    std::string game_id;  // the catalogue id of the round's kind; empty when none
};

// Held inside WorldState; starts with no round.
struct ArcadeState {
    std::optional<ArcadeRound> round{};
    // The local player joined the current round; cleared with the round and on disconnect.
    bool joined = false;
    std::string game_json;  // the current game view as the server sent it
    // The id of the one request waiting for its feedback.
    std::optional<std::string> pending{};
    // The confirmed wallet: the balance and the wallet revision it belongs to.
    std::optional<std::int64_t> balance{};
    std::uint64_t wallet_revision = 0;

    // Mirrors a world snapshot's round; no round forgets the joined flag with it.
    void observe(const protocol::RoundState* round_state, const protocol::ArcadeVenue* venue,
                 std::optional<std::uint32_t> local_player, double now);
    void observe_game_json(const std::string& json);
    // A committed result: its reward's balance is confirmed when its revision is not older.
    void result(const protocol::RoundResult& result);
    // Applied only when it answers the pending request.
    void feedback(const protocol::ArcadeFeedback& feedback, double now);
    // The round and the pending request end with the connection.
    void disconnect();
};

// Resource of the city games panel.
struct GamesUi {
    bool open = false;
};

}  // namespace kovali
