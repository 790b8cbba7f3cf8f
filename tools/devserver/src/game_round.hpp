#pragma once
// One round of one city game as the devserver plays it: the rules library's session, stepped in
// the library's fixed 50 ms ticks, with the enrolled players and bots in the other places. On a
// show stage or an arena course every place is a simulated body: a player's is steered by its
// input, the bots by the game's own guide. In a classic game in the street the players'
// reported positions count and the bots walk to their next marker.
//
// Each time a player's body comes down on something it prints where, from the course's origin:
//   GAMES_LANDED player=<n> x=<m> y=<m> z=<m>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace devserver {

// Where a classic game's markers are laid out: in the street beside the spawn.
inline constexpr kovali_gameplay::Vec3 kClassicOrigin{0.0f, 0.0f, 24.0f};

// One place of a round after its end, best first.
struct Standing {
    std::uint32_t player_id = 0;
    bool finished = false;  // else eliminated (or out of time)
    std::int64_t score = 0;
    std::uint64_t completion_ms = 0;  // when it finished or went out; the play time otherwise
    std::string reason;               // the elimination code; empty for a finish
    std::uint32_t placement = 0;      // 1 for the best
};

// What one enrolled player gives a tick: its steering on a stage or course (x, z of its input,
// and its jump) and its reported position in a classic game (0.85 m above the feet).
struct Mover {
    std::uint32_t id = 0;
    float steer_x = 0.0f;
    float steer_z = 0.0f;
    kovali_gameplay::Vec3 reported;
    bool jump = false;
};

// The movement signal of a game played on green and red: which shows now, how often it has
// changed and how long it shows yet.
struct Signal {
    bool green = true;
    std::uint64_t revision = 0;
    std::uint64_t remaining_ms = 0;
};

// A body or bot position of the round, in world coordinates (the feet).
struct Place {
    std::uint32_t id = 0;
    kovali_gameplay::Vec3 feet;
    bool moving = false;
    bool player = false;  // an enrolled player's body, drawn as that player
};

class GameRound {
  public:
    static constexpr std::uint64_t kTickMs = kovali_gameplay::show::sim::Sim::kStepMs;

    // The round of `kind` for the places `ids` (the enrolled `players` among them; every other
    // id is a bot), at most sixteen.
    GameRound(kovali_gameplay::Kind kind, std::string round_id, std::uint64_t seed,
              std::vector<std::uint32_t> ids, std::vector<std::uint32_t> players);

    // One tick with what the enrolled players give; one that gives nothing stands still.
    void tick(std::span<const Mover> movers);
    // A symbol input of the player or a bot: the library's refusal code when it does not count.
    std::expected<void, std::string_view> act(std::uint32_t id,
                                              std::span<const std::uint32_t> symbols);
    // No place is in play any more, or the play time and one second more have passed.
    bool over() const;
    std::uint64_t elapsed() const;
    std::uint64_t remaining() const;

    kovali_gameplay::Kind kind() const { return kind_; }
    const kovali_gameplay::Session& session() const;
    kovali_gameplay::Session& session();
    // The game view as the client parses it; empty when it cannot be written.
    std::string view_json() const;
    // Every place that has a body or a bot position, in id order.
    std::vector<Place> places() const;
    // Whether a player's own position comes from its body (a stage or course).
    bool embodied() const { return sim_.has_value(); }
    // Where the game's play happens: the stage or course origin.
    kovali_gameplay::Vec3 origin() const;
    // The signal of a game told to move on green and stop on red, while it is played; none for
    // the other games.
    std::optional<Signal> signal() const;
    // A player's or a bot's state now: in play (0), finished (1) or out (2).
    std::uint8_t state_of(std::uint32_t id) const;
    // The places ranked, once the round is over (also before: the order so far).
    std::vector<Standing> standings() const;
    const std::vector<std::uint32_t>& ids() const { return ids_; }

  private:
    struct Walker {
        std::uint32_t id = 0;
        kovali_gameplay::Vec3 feet;
        bool moving = false;
    };
    struct Outcome {
        bool finished = false;
        std::int64_t score = 0;
        std::uint64_t at = 0;
        std::string reason;
        std::uint64_t order = 0;
    };

    void record(const std::vector<kovali_gameplay::Event>& events);
    void report_landings();
    std::optional<kovali_gameplay::Vec3> classic_goal(std::uint32_t id) const;
    std::int64_t score_of(std::uint32_t id) const;

    kovali_gameplay::Kind kind_;
    std::vector<std::uint32_t> ids_;
    bool is_player(std::uint32_t id) const;

    std::vector<std::uint32_t> players_;
    std::optional<kovali_gameplay::show::sim::Sim> sim_;  // shows and arena courses
    std::optional<kovali_gameplay::Session> classic_;     // classic games
    std::vector<Walker> walkers_;                         // classic bots
    std::vector<std::uint32_t> aloft_;                    // players' bodies in the air
    std::map<std::uint32_t, Outcome> outcomes_;
    std::uint64_t classic_elapsed_ = 0;
};

}  // namespace devserver
