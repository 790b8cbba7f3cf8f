#pragma once
// The devserver's city games host for the players of one world: it announces rounds on a
// schedule, enrols players on request, runs the game through the rules library with bots in the
// places left, sends each player the round state, venue and game view with every update, and
// pays each enrolled player's reward into its purse once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "devserver/games.hpp"
#include "game_round.hpp"
#include "home_ledger.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "player_names.hpp"

namespace devserver {

// A player in the world as a step of the games sees it: its reported position (0.85 m above
// the feet) and its latest input.
struct GamesMember {
    std::uint32_t id = 0;
    kovali_gameplay::Vec3 reported;
    protocol::ClientInput input;
};

// What the host adds to one player's world update, and what its game session must do for it.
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
    // The bots to draw (and the players' bodies, which their sessions draw as the players).
    std::vector<Place> places;
};

// The bots of a frame as world entities (the players' places left out).
std::vector<protocol::EntityState> bot_entities(const GamesFrame& frame);

class CityGames {
  public:
    explicit CityGames(GamesOptions options);

    // The answer to one games request of `player`.
    protocol::ArcadeFeedback answer(std::uint32_t player, const protocol::ArcadeAction& action,
                                    HomeLedger& wallet);
    // Advances the schedule and the game by `dt_ms` with the players in the world; one frame a
    // member, in their order.
    std::vector<GamesFrame> step(std::uint64_t dt_ms, std::span<const GamesMember> members,
                                 HomeLedger& wallet);

    // Has the game being played run to its end in the next step, every enrolled player giving
    // it the input they give then for all of its ticks left; outside the play, nothing.
    void end_play() { end_play_ = phase_ == protocol::RoundPhase::Active && game_.has_value(); }
    // Has the joining of the round open to join close in the next step, its countdown starting
    // as when the time to join runs out; outside the joining, nothing.
    void end_joining() {
        end_joining_ =
            phase_ == protocol::RoundPhase::Announced || phase_ == protocol::RoundPhase::Enrollment;
    }

    std::int32_t phase() const { return phase_; }
    const std::string& round_id() const { return round_id_; }
    bool joined(std::uint32_t player) const;
    const GameRound* game() const { return game_ ? &*game_ : nullptr; }

  private:
    struct Venue {
        protocol::RoundZone start;
        protocol::RoundZone finish;
    };

    void announce(kovali_gameplay::Kind kind, std::uint64_t seed);
    // Messages for everyone, and for one player, in one step.
    struct Sent {
        std::vector<protocol::ServerMessage> all;
        std::vector<std::pair<std::uint32_t, protocol::ServerMessage>> own;
        std::vector<std::pair<std::uint32_t, kovali_gameplay::Vec3>> moves;
    };

    void enter(std::int32_t phase, Sent& sent);
    void start_game();
    void resolve(HomeLedger& wallet, Sent& sent);
    void tell_enrolment(std::uint64_t dt_ms, HomeLedger& wallet, Sent& sent);
    void advance(std::uint64_t dt_ms, std::span<const GamesMember> members, HomeLedger& wallet,
                 Sent& sent);
    std::uint64_t phase_length() const;
    protocol::RoundState round_state() const;
    protocol::ArcadeVenue venue() const;
    protocol::ArcadeFeedback reply(std::uint32_t player, const protocol::ArcadeAction& action,
                                   const HomeLedger& wallet, bool accepted, std::string code,
                                   std::string message) const;
    std::string title() const;
    kovali_gameplay::Kind next_kind();

    GamesOptions options_;
    std::int32_t phase_ = protocol::RoundPhase::Idle;
    std::uint64_t phase_elapsed_ = 0;
    std::uint64_t since_tick_ = 0;  // ms of game time not yet ticked
    bool end_play_ = false;         // the play runs to its end in the next step
    bool end_joining_ = false;      // the joining closes in the next step
    std::uint64_t revision_ = 0;
    std::uint64_t rounds_ = 0;
    std::optional<kovali_gameplay::Kind> kind_;
    std::uint64_t seed_ = 0;
    std::string round_id_;
    Venue venue_;
    std::vector<std::uint32_t> joined_;       // the enrolled players, at most the places
    bool forced_pending_;                     // the --game round is still to start
    std::vector<std::uint32_t> notices_due_;  // its enrolments still to be told
    std::uint64_t notice_wait_ = 0;           // ms since the round a test asked for started
    std::optional<GameRound> game_;
    std::vector<protocol::RoundResult> results_;
    std::uint32_t announcement_ = 0;  // 1 a winner, 2 none
    std::string announcement_text_;
    std::string announcement_audio_url_;  // the spoken announcement, when there is one
    std::vector<std::pair<std::uint32_t, kovali_gameplay::Vec3>> travel_;  // asked, not yet made
    // Where each player stood in the street before a travel to the venue or the stage took it
    // away; the round's end puts it back there.
    std::vector<std::pair<std::uint32_t, kovali_gameplay::Vec3>> before_;
};

}  // namespace devserver
