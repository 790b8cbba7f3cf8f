// Breach: a serpentine of three lanes, each crossed by six rows of five doors. Some doors break
// when a runner charges them at a sprint, the others throw the runner back and leave a clue for
// everyone; low sweeps run against the runners and must be jumped.
#pragma once

#include <array>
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

namespace kovali_gameplay::show::breach {

inline constexpr std::uint64_t kRows = 18;
inline constexpr std::uint64_t kDoors = 5;  // per row
// How many doors of each row break.
inline constexpr std::array<std::uint8_t, kRows> kBreakable = {3, 3, 3, 2, 2, 2, 3, 3, 2,
                                                               2, 2, 1, 3, 2, 2, 2, 1, 1};

// A solid door found: [row, column, direction to the nearest breakable door (-1, 0, +1),
// distance in doors].
using Clue = std::tuple<std::uint8_t, std::uint8_t, std::int8_t, std::uint8_t>;
// A sweep: [start ms, speed m/s].
using Sweep = std::pair<std::uint32_t, float>;

// The lane frame.
float band_x(std::uint64_t band);    // the lane's centre x
float band_dir(std::uint64_t band);  // -1 or +1 along z
std::uint64_t band_of(float x);
float row_z(std::uint64_t q);
float door_x(std::uint64_t band, std::uint64_t c);

// The door draw of a seed: 1 for a solid door, 0 for one that breaks, door 5q + c.
std::array<std::uint8_t, kRows * kDoors> draw_doors(std::uint64_t seed);
// The sweep timetable of a seed.
std::vector<Sweep> draw_sweeps(std::uint64_t seed);

struct State {
    std::vector<std::uint8_t> open;    // per row, bit c: door c broken open
    std::vector<std::uint8_t> tested;  // per row, bit c: door c found solid
    std::vector<Clue> clues;
    std::vector<Sweep> sweeps;
    std::uint8_t lead;  // the most rows passed by anyone
    // Not saved: the door draw and the runners' bookkeeping.
    std::array<std::uint8_t, kRows * kDoors> doors;
    std::map<std::uint32_t, std::uint32_t> rows;
    std::map<std::uint32_t, std::uint64_t> sprint_at;
    std::map<std::uint32_t, std::uint64_t> blocked_until;
    std::map<std::uint32_t, std::uint32_t> swept;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Row q's bits; rows beyond the saved lists have none.
    std::uint8_t open_bits(std::uint64_t q) const;
    std::uint8_t tested_bits(std::uint64_t q) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::breach

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::breach::State> {
    using State = kovali_gameplay::show::breach::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("open", &State::open), field("tested", &State::tested), field("clues", &State::clues),
        field("sweeps", &State::sweeps), field("lead", &State::lead));
    // Sweeps with a speed that is not a finite, non-negative number cannot be drawn.
    static std::optional<std::string> check(const State& state);
};
