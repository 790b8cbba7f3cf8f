// Last Light: a shrinking circle of light drifts along a seeded path and jumps five times; shields
// burn outside it, pulses shove players beyond its edge and energy cells recharge them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::last_light {

// One point of the light's route: show time (ms), x and z (m), and whether the light arrives at
// it by a relocation jump.
using Point = std::tuple<std::uint64_t, float, float, bool>;

// The next pulse: its serial, when it is announced and when it fires.
using Pulse = std::tuple<std::uint32_t, std::uint64_t, std::uint64_t>;

// An energy cell lying on the deck.
struct Cell {
    std::uint32_t n;          // the placement attempt that made it
    std::array<float, 2> at;  // x, z
    std::uint64_t t0;         // placed; gone 9000 ms later

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The light's centre on the deck plane (x, z) at show time t.
std::array<float, 2> centre(std::span<const Point> path, std::uint64_t t);

// The light's radius at show time t: 22 m until 4 s, shrinking to 3.5 m at 70 s.
float radius(std::uint64_t t);

// Steers a guide point around the nearest pillar that stands in the straight way.
Vec3 detour(Vec3 from, Vec3 to, std::span<const std::array<float, 2>> pillars);

struct State {
    std::uint64_t seed;
    std::vector<Point> path;
    std::vector<std::array<float, 2>> pillars;
    Pulse pulse;
    std::vector<Cell> cells;
    std::uint64_t next_cell;
    std::uint32_t count;
    std::map<std::uint32_t, std::uint16_t> shield;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void fire(World& world, std::array<float, 2> c, float r);
    void place_cell(World& world, float r);
    void shields(World& world, std::array<float, 2> c, float r);
};

}  // namespace kovali_gameplay::show::last_light

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::last_light::Cell> {
    using Cell = kovali_gameplay::show::last_light::Cell;
    static constexpr std::string_view name = "Cell";
    static constexpr auto fields =
        std::make_tuple(field("n", &Cell::n), field("at", &Cell::at), field("t0", &Cell::t0));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::last_light::State> {
    using State = kovali_gameplay::show::last_light::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("path", &State::path),
                        field("pillars", &State::pillars), field("pulse", &State::pulse),
                        field("cells", &State::cells), field("next_cell", &State::next_cell),
                        field("count", &State::count), field("shield", &State::shield));
};
