// Airstrike: salvos of bombing runs along lit 6 m lanes of the deck; a bomber crosses each lane
// after a warning, dropping one bomb per cell. The outer rings of the deck fall at 36 s and 56 s.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::airstrike {

inline constexpr std::uint64_t kBombs = 10;

struct Run {
    std::uint32_t n;  // from 1 in creation order; prop ids derive from it
    bool col;         // a column (fixed x, flown along z), else a row (fixed z, flown along x)
    std::uint8_t lane;
    bool rev;          // flown towards -z or -x
    std::uint64_t t0;  // the lane lights up
    std::uint64_t go;  // the bomber reaches the near rim
    float v;

    // The lane's centre on the fixed axis.
    float centre() const;
    // The bomber's distance from the entry rim at t, less 30 m.
    float bomber(std::uint64_t t) const;
    // When bomb i falls, and when the crossing ends.
    std::uint64_t bomb_time(std::uint64_t i) const;
    std::uint64_t crossed() const;
    // A travel-axis coordinate counted from the entry side, as a deck coordinate.
    float mirrored(float q) const { return rev ? -q : q; }

    friend bool operator==(const Run&, const Run&) = default;
};

// How many rings of the deck have fallen at t, and the half-size still standing.
std::uint32_t rings(std::uint64_t t);
float standing(std::uint64_t t);

struct State {
    std::uint64_t seed;
    std::vector<Run> runs;  // launch order
    std::uint64_t next;
    std::uint32_t wave;
    std::uint32_t count;
    std::uint8_t kind;  // pattern of the last salvo

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Launches the salvo of this clock.
    void salvo(World& world);

    friend bool operator==(const State&, const State&) = default;

  private:
    void add(bool col, std::uint64_t lane, std::uint64_t t0, std::uint64_t go, bool rev, float v);
    void bomb(World& world, const Run& run, std::uint64_t i);
};

}  // namespace kovali_gameplay::show::airstrike

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::airstrike::Run> {
    using Run = kovali_gameplay::show::airstrike::Run;
    static constexpr std::string_view name = "Run";
    static constexpr auto fields = std::make_tuple(
        field("n", &Run::n), field("col", &Run::col), field("lane", &Run::lane),
        field("rev", &Run::rev), field("t0", &Run::t0), field("go", &Run::go), field("v", &Run::v));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::airstrike::State> {
    using State = kovali_gameplay::show::airstrike::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("runs", &State::runs), field("next", &State::next),
        field("wave", &State::wave), field("count", &State::count), field("kind", &State::kind));
};
