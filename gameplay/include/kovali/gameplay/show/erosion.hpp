// Erosion: a 12 × 12 deck of tiles erodes ring by ring from the rim inwards on a seeded schedule,
// single tiles fail for five seconds at a time (some aimed at the pawns), and gold cells lie on
// the ring that is failing. One tile of the innermost ring never fails.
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

namespace kovali_gameplay::show::erosion {

inline constexpr std::size_t kTiles = 144;  // index row·12 + col
inline constexpr std::uint64_t kNever = 1ull << 40;

// The ring of a tile, 0 (the rim) to 5 (the missing 2 × 2 centre).
std::size_t band(std::size_t k);

// The centre of tile k on the deck (y 0); any k, on the grid or not.
Vec3 tile_center(std::size_t k);

// The tile of the innermost ring that never fails.
std::size_t last_tile(std::uint64_t seed);

// The ring schedule: when each tile drops (0 for the missing centre, kNever for the kept tile).
using Drops = std::array<std::uint64_t, kTiles>;
Drops band_drops(std::uint64_t seed);

// The ring that is failing at t.
std::size_t current_band(std::uint64_t t);

struct TileState {
    enum Kind : std::uint8_t { solid = 0, warning = 1, gone = 2, returning = 3 };
    Kind kind;
    float fraction;       // of the warning or the return
    std::uint64_t since;  // ms since a gone tile went
};

struct State {
    std::uint64_t seed;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> singles;  // tile, failure time
    std::vector<std::pair<std::uint32_t, std::uint16_t>> cells;    // serial, tile
    // Not saved: the server's bookkeeping.
    std::uint64_t next_single;
    std::uint64_t next_cell;
    std::map<std::uint32_t, std::uint64_t> collected;
    std::uint32_t serial;
    std::uint32_t rounds;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // A tile's state at t under the schedule and the singles; a tile off the grid is gone.
    TileState floor(const Drops& drops, std::size_t k, std::uint64_t t) const;
    // Solid at t and still solid or only warning `ahead` ms later.
    bool holds(const Drops& drops, std::size_t k, std::uint64_t t, std::uint64_t ahead) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void run_singles(World& world, const Drops& drops);
};

}  // namespace kovali_gameplay::show::erosion

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::erosion::State> {
    using State = kovali_gameplay::show::erosion::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("singles", &State::singles),
                        field("cells", &State::cells));
};
