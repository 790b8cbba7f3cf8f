#pragma once
// The devserver's city games host for one player: it announces rounds on a schedule, enrols the
// player on request, runs the game through the rules library with bots in the empty places,
// sends the round state, venue and game view with every update, and pays the player's reward
// into the wallet once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/games.hpp"
#include "game_round.hpp"
#include "home_ledger.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace devserver {

// What the host adds to one world update, and what the game session must do for it.
struct GamesFrame {
    std::optional<protocol::RoundState> round;
    std::optional<protocol::ArcadeVenue> venue;
    std::string view_json;
    // Messages to send before the update: phase changes, feedback sent unasked, results.
    std::vector<protocol::ServerMessage> messages;
    // The player's body on a stage or course: its feet in world coordinates.
    std::optional<kovali_gameplay::Vec3> player_feet;
    // Where the player is put on the street (a travel to the venue, or back from a stage).
    std::optional<kovali_gameplay::Vec3> move_player;
    // The bots to draw (and the player's own body, which the session draws as the player).
    std::vector<Place> places;
};

// The bots of a frame as world entities (the player's own place left out).
std::vector<protocol::EntityState> bot_entities(const GamesFrame& frame, std::uint32_t player);

class CityGames {
  public:
    CityGames(GamesOptions options, std::uint32_t player);

    // The answer to one games request of the player.
    protocol::ArcadeFeedback answer(const protocol::ArcadeAction& action, HomeLedger& wallet);
    // Advances the schedule and the game by `dt_ms`; `reported` is the player's position
    // (0.85 m above the feet), `input` its latest input.
    GamesFrame step(std::uint64_t dt_ms, kovali_gameplay::Vec3 reported,
                    const protocol::ClientInput& input, HomeLedger& wallet);

    std::int32_t phase() const { return phase_; }
    const std::string& round_id() const { return round_id_; }
    bool joined() const { return joined_; }
    const GameRound* game() const { return game_ ? &*game_ : nullptr; }

  private:
    struct Venue {
        protocol::RoundZone start;
        protocol::RoundZone finish;
    };

    void announce(kovali_gameplay::Kind kind, std::uint64_t seed);
    void enter(std::int32_t phase, GamesFrame& frame);
    void start_game();
    void resolve(HomeLedger& wallet, GamesFrame& frame);
    std::uint64_t phase_length() const;
    protocol::RoundState round_state() const;
    protocol::ArcadeVenue venue() const;
    protocol::ArcadeFeedback reply(const protocol::ArcadeAction& action, const HomeLedger& wallet,
                                   bool accepted, std::string code, std::string message) const;
    std::string title() const;
    kovali_gameplay::Kind next_kind();

    GamesOptions options_;
    std::uint32_t player_;
    std::int32_t phase_ = protocol::RoundPhase::Idle;
    std::uint64_t phase_elapsed_ = 0;
    std::uint64_t since_tick_ = 0;  // ms of game time not yet ticked
    std::uint64_t revision_ = 0;
    std::uint64_t rounds_ = 0;
    std::optional<kovali_gameplay::Kind> kind_;
    std::uint64_t seed_ = 0;
    std::string round_id_;
    Venue venue_;
    bool joined_ = false;
    bool forced_pending_;      // the --game round is still to start
    bool notice_due_ = false;  // its enrolment is still to be told
    std::optional<GameRound> game_;
    std::vector<protocol::RoundResult> results_;
    std::uint32_t announcement_ = 0;  // 1 a winner, 2 none
    std::string announcement_text_;
    std::string announcement_audio_url_;           // the spoken announcement, when there is one
    std::optional<kovali_gameplay::Vec3> travel_;  // asked for, not yet made
};

}  // namespace devserver
