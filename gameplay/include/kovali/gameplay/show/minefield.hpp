// Minefield: three crossings of the deck through hidden mine fields that light only for a moment;
// a mine stepped on throws the player back to the line of the same crossing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::minefield {

// A mine's place in half-metre units [x, z]: the mine stands at (x / 2, 0, z / 2).
using Cell = std::array<std::int8_t, 2>;

inline constexpr std::size_t kFields = 3;
inline constexpr std::size_t kScorchLimit = 96;

// The 16-bit key of a cell, (x + 64) × 128 + (z + 64) in unsigned arithmetic: ids and memory
// salts use it, and a hostile cell far out of the field must not make it negative.
std::uint16_t cell_key(Cell cell);

// The mines of field f laid from the seed, in placement order.
std::vector<Cell> layout(std::uint64_t seed, std::uint8_t field);

// How many candidates `layout` draws for field f before the field is full (or gives up).
std::size_t layout_draws(std::uint64_t seed, std::uint8_t field);

// One player's progress: crossings completed and the window in which its field is lit.
struct Runner {
    std::uint8_t k;
    std::uint64_t from;
    std::uint64_t until;

    friend bool operator==(const Runner&, const Runner&) = default;
};

using Lit = std::pair<std::uint8_t, std::vector<Cell>>;        // a lit field and its mines
using Scorch = std::tuple<std::uint8_t, Cell, std::uint64_t>;  // field, mine, detonation

struct State {
    std::uint64_t seed;
    std::vector<Lit> shown;      // the fields lit in the latest tick, each with its mines
    std::vector<Scorch> scorch;  // detonations, oldest first, at most kScorchLimit
    std::map<std::uint32_t, Runner> who;
    // Not saved: the server's hidden fields and bookkeeping.
    std::array<std::vector<Cell>, kFields> layouts;
    std::map<std::uint32_t, float> furthest;
    std::map<std::uint32_t, bool> aloft;
    std::map<std::uint32_t, std::uint64_t> sent_back;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Whether the player remembers the mine of field k with this cell key.
    bool remembered(std::uint32_t id, std::uint8_t k, std::uint16_t key) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void detonate(World& world, std::uint32_t id, std::uint8_t k, std::size_t mine);
};

}  // namespace kovali_gameplay::show::minefield

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::minefield::Runner> {
    using Runner = kovali_gameplay::show::minefield::Runner;
    static constexpr std::string_view name = "Runner";
    static constexpr auto fields = std::make_tuple(
        field("k", &Runner::k), field("from", &Runner::from), field("until", &Runner::until));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::minefield::State> {
    using State = kovali_gameplay::show::minefield::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("shown", &State::shown),
                        field("scorch", &State::scorch), field("who", &State::who));

    // Field numbers index the game's tables: one above the last field is refused.
    static std::optional<std::string> check(const State& s);
};
