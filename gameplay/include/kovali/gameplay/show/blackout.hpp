// Blackout: a 10 × 10 floor of tiles in four colours. Each round calls a colour (sometimes NOT a
// colour, late rounds may switch the call once); at the drop only the tiles that match hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::blackout {

inline constexpr std::size_t kTiles = 100;  // index 10·row + col

// A colour byte's name and tile colour, by its low two bits.
std::string_view colour_name(std::uint8_t colour);
std::uint32_t colour_rgb(std::uint8_t colour);

// A tile's centre on the deck (y 0).
Vec3 tile_center(std::size_t i);

// The call of a round and the three other colours, ascending.
struct Plan {
    std::uint8_t call;
    std::array<std::uint8_t, 3> others;
};
Plan plan(std::uint64_t seed, std::uint32_t round);

// Paints every tile in the colour of its nearest of twelve seeded points (colour list cycled).
void patches(std::vector<std::uint8_t>& tiles, std::uint64_t seed, std::uint64_t salt,
             std::span<const std::uint8_t> colours);

// The anchor tiles (x, z) of n patches: the first three in different block rows and columns.
std::vector<std::array<std::uint32_t, 2>> centres(std::uint64_t seed, std::uint64_t salt,
                                                  std::size_t n);

struct State {
    std::uint64_t seed;
    std::uint32_t round;
    std::vector<std::uint8_t> tiles;  // colour of each tile
    std::uint8_t call;
    bool neg;                 // a NOT round: the tiles not of the called colour hold
    std::uint8_t first;       // announced before a switch
    std::uint64_t switch_at;  // 0 without a switch
    std::uint64_t shown;
    std::uint64_t call_at;
    std::uint64_t drop_at;
    std::uint64_t back_at;
    bool done;  // no further rounds: the floor stays whole
    // Not saved: rounds each pawn has survived.
    std::map<std::uint32_t, std::uint32_t> survived;

    static State make(std::uint64_t seed);

    // Lays out round c from clock `now`, its call `lead` ms later.
    void begin(std::uint32_t c, std::uint64_t now, std::uint64_t lead);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Whether tile i holds at the drop; a tile beyond the list never does.
    bool holds(std::size_t i) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::blackout

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::blackout::State> {
    using State = kovali_gameplay::show::blackout::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("round", &State::round), field("tiles", &State::tiles),
        field("call", &State::call), field("neg", &State::neg), field("first", &State::first),
        field("switch_at", &State::switch_at), field("shown", &State::shown),
        field("call_at", &State::call_at), field("drop_at", &State::drop_at),
        field("back_at", &State::back_at), field("done", &State::done));
};
