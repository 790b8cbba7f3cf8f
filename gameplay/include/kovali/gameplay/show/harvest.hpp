// Harvest: every player for themselves collects the energy cells that keep dropping on the deck.
// Strike waves throw players out and make them spill cells, laser sweeps cross the deck and must
// be jumped, and gold worth five lies only where those hazards are. The leader earns a bonus.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/meteor_storm.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::harvest {

// Cell kinds.
inline constexpr std::uint8_t kPlain = 0;
inline constexpr std::uint8_t kGold = 1;
inline constexpr std::uint8_t kSpilled = 2;

struct Cell {
    std::uint32_t n;
    std::array<float, 2> at;  // x, z
    std::uint8_t kind;        // kPlain, kGold or kSpilled; any other draws and counts as plain
    std::uint64_t t0;         // collectable from then
    std::uint64_t until;      // gone then

    friend bool operator==(const Cell&, const Cell&) = default;
};

// A strike is announced at `t0` and lands at `hit`, as a meteor does.
using Strike = meteor_storm::Strike;

struct Sweep {
    std::uint32_t n;    // its slot in the schedule, 0..5
    std::uint8_t side;  // 0..3: sides 0 and 1 run toward +, odd sides along x
    std::uint64_t go;   // starts moving
    float speed;
    float width;                                       // between its two beams
    std::vector<std::pair<std::uint8_t, float>> gold;  // entry index, place across the deck

    // +1 or -1: the way the beams run.
    float direction() const;
    // Whether the beams lie across x (they move along x).
    bool along_x() const;
    // The beam lines on the sweep's axis at t (before `go` the front waits 31 m out).
    float front(std::uint64_t t) const;
    float back(std::uint64_t t) const;
    float mid(std::uint64_t t) const;
    // The time at which the sweep has crossed the deck.
    std::uint64_t end() const;

    friend bool operator==(const Sweep&, const Sweep&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Cell> cells;
    std::vector<Strike> strikes;
    std::vector<Sweep> sweeps;
    std::optional<std::uint32_t> lead;
    // Not saved.
    std::map<std::uint32_t, std::uint32_t> points;
    std::map<std::uint32_t, std::uint64_t> hit_until;
    std::uint64_t next_cell;
    std::uint64_t next_strike;
    std::uint32_t serial;  // numbers cells and strikes, from 1
    std::uint32_t wave;

    static State make(std::uint64_t seed);

    Stage stage() const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // A free spot for the cell numbered q: away from other cells and from the bodies.
    std::array<float, 2> scatter(std::uint32_t q,
                                 const std::vector<std::pair<std::uint32_t, Vec3>>& bodies) const;
    // A hazard hits a pawn: pushed, and up to three of its points spilled as cells around it.
    void hit(World& world, std::uint32_t id, Vec3 p, Vec3 push);

    friend bool operator==(const State&, const State&) = default;

  private:
    float u(std::uint64_t salt) const;
    void drop(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies, float f,
              std::uint64_t n);
};

}  // namespace kovali_gameplay::show::harvest

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::harvest::Cell> {
    using Cell = kovali_gameplay::show::harvest::Cell;
    static constexpr std::string_view name = "Cell";
    static constexpr auto fields =
        std::make_tuple(field("n", &Cell::n), field("at", &Cell::at), field("kind", &Cell::kind),
                        field("t0", &Cell::t0), field("until", &Cell::until));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::harvest::Sweep> {
    using Sweep = kovali_gameplay::show::harvest::Sweep;
    static constexpr std::string_view name = "Sweep";
    static constexpr auto fields = std::make_tuple(
        field("n", &Sweep::n), field("side", &Sweep::side), field("go", &Sweep::go),
        field("speed", &Sweep::speed), field("width", &Sweep::width), field("gold", &Sweep::gold));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::harvest::State> {
    using State = kovali_gameplay::show::harvest::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("cells", &State::cells),
                        field("strikes", &State::strikes), field("sweeps", &State::sweeps),
                        field("lead", &State::lead));
    // A sweep's side picks its axis and direction from four.
    static std::optional<std::string> check(const State& s);
};
