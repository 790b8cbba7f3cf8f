// Trace: three rounds of a hidden path over a 9 × 9 grid of tiles, lit tile by tile behind a gate
// and then dark; a tile off the path burns and sends the player back to the start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::trace {

inline constexpr std::uint8_t kSide = 9;
inline constexpr std::uint8_t kTiles = 81;  // tile i = row × 9 + column; row 8 by the start pad
inline constexpr std::uint8_t kRounds = 3;

// A set of tiles: tile i is bit i mod 64 of word i div 64.
using Tiles = std::array<std::uint64_t, 2>;

bool has(const Tiles& set, std::uint64_t tile);
void insert(Tiles& set, std::uint64_t tile);

// The centre of a tile on the deck plane.
Vec3 tile_center(std::uint64_t tile);

// The tile under a position (x, z), if it lies on the grid.
std::optional<std::uint8_t> cell_of(float x, float z);

// The grid neighbours of a tile: one row lower, one row higher, one column lower, one higher.
std::vector<std::uint8_t> neighbours(std::uint8_t tile);

// The hidden path of a round, from row 8 to row 0, in walking order.
std::vector<std::uint8_t> path(std::uint64_t seed, std::uint8_t round);

// Where a player steps back to: its own place on the start pad.
Vec3 start_point(std::uint32_t id);

struct Runner {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> on;  // tile and since when
    std::uint64_t rounds = 0;   // rounds got across, kept from round to round
    std::uint64_t best = 0;     // furthest path position + 1; path length + 1 once across
    std::uint64_t back_at = 0;  // when a burnt player is sent back; 0 none
    bool done = false;

    friend bool operator==(const Runner&, const Runner&) = default;
};

// Where a guide's misstep starts from: the start pad, or a path tile.
enum class Slip : std::uint8_t { start, around };

struct State {
    std::uint64_t seed;
    std::uint8_t round;
    std::uint64_t t0;                      // the path starts to light up
    std::vector<std::uint8_t> shown;       // the path while it is lit, in walking order
    std::map<std::uint32_t, Tiles> known;  // path tiles each player stepped on this round
    std::map<std::uint32_t, Tiles> burnt;  // wrong tiles each player burnt this round
    std::vector<std::pair<std::uint8_t, std::uint64_t>> open;  // tiles dropping away, burn time
    std::uint64_t closing;  // the round closes then after a first crossing; 0 not closing
    // Not saved: the hidden path and the players' progress.
    std::vector<std::uint8_t> route;
    std::map<std::uint32_t, Runner> runners;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Starts round r at `now`: a new path, cleared sets, every player in play reset.
    void begin(World& world, std::uint8_t r, std::uint64_t now);
    // The wrong tile the guide leads a player onto at step k of the path, if it slips.
    std::optional<std::uint8_t> slip(std::uint32_t id, std::uint64_t k, Slip mode,
                                     std::uint8_t tile) const;
    // The moment the path goes dark and the gate opens.
    std::uint64_t gate() const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void score_progress(World& world, std::uint32_t id, const Runner& r) const;
};

}  // namespace kovali_gameplay::show::trace

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::trace::State> {
    using State = kovali_gameplay::show::trace::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("round", &State::round), field("t0", &State::t0),
        field("shown", &State::shown), field("known", &State::known), field("burnt", &State::burnt),
        field("open", &State::open), field("closing", &State::closing));
};
