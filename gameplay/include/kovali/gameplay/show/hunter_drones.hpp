// Hunter Drones: drones arrive at the rim and hunt the players across a deck of cover pillars.
// A pillar breaks a drone's line of sight; dashes that end on a pillar wear it down until it
// collapses. A drone that reaches a player takes it out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::hunter_drones {

using Point = std::array<float, 2>;  // (x, z) on the deck

// Drone modes, as saved.
inline constexpr std::uint8_t kInbound = 0;
inline constexpr std::uint8_t kTracking = 1;
inline constexpr std::uint8_t kSearching = 2;
inline constexpr std::uint8_t kAiming = 3;
inline constexpr std::uint8_t kDashing = 4;
inline constexpr std::uint8_t kRecovering = 5;

struct Pillar {
    Point c;  // centre
    Point h;  // half extents along x and z
    std::uint8_t hp;
    std::uint64_t gone;  // 0, or when the pillar collapses

    // Standing (failing included) until `gone`; 0 wraps to the largest value.
    bool standing(std::uint64_t t) const { return gone - 1 >= t; }
    // Strictly inside the footprint grown by the margin.
    bool inside(Point p, float margin) const;

    friend bool operator==(const Pillar&, const Pillar&) = default;
};

struct Block {
    std::size_t index;  // the pillar
    float f;            // fraction of the segment at which it is entered
    friend bool operator==(const Block&, const Block&) = default;
};

// The standing pillar whose grown footprint the segment a–b enters first (the earlier on ties).
std::optional<Block> first_block(std::span<const Pillar> pillars, std::uint64_t t, Point a, Point b,
                                 float margin);

// Where to steer from `from` to reach `to`: `to` itself when nothing blocks the way, else a corner
// beside the pillar that does.
Vec3 route(std::span<const Pillar> pillars, std::uint64_t t, Vec3 from, Vec3 to);

struct Drone {
    std::uint32_t n;  // serial from 1
    Point p;
    Point v;  // of its last update, m/s
    std::uint8_t mode;
    std::uint64_t since;
    std::uint64_t until;
    Point to;  // end of the dash line
    // Not saved.
    std::optional<std::size_t> ram;  // the pillar the dash line ends on
    std::optional<std::uint32_t> prey;
    Point seen;
    std::uint64_t ready;
    std::uint64_t scan;

    friend bool operator==(const Drone&, const Drone&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Pillar> pillars;
    std::vector<Drone> drones;  // spawn order; never removed
    std::uint64_t stamp;        // clock of the last tick
    std::vector<std::uint32_t> tracked;
    std::uint32_t count;
    // Not saved: the most drones this show may have.
    std::uint64_t cap;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // A move by `step` from p, held on the deck and off the pillars standing at t.
    Point slide(std::uint64_t t, Point p, Point step) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void spawn_drone(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void update(World& world, Drone& d, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies,
                std::vector<std::uint32_t>& claims);
};

}  // namespace kovali_gameplay::show::hunter_drones

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::hunter_drones::Pillar> {
    using Pillar = kovali_gameplay::show::hunter_drones::Pillar;
    static constexpr std::string_view name = "Pillar";
    static constexpr auto fields =
        std::make_tuple(field("c", &Pillar::c), field("h", &Pillar::h), field("hp", &Pillar::hp),
                        field("gone", &Pillar::gone));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::hunter_drones::Drone> {
    using Drone = kovali_gameplay::show::hunter_drones::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields =
        std::make_tuple(field("n", &Drone::n), field("p", &Drone::p), field("v", &Drone::v),
                        field("mode", &Drone::mode), field("since", &Drone::since),
                        field("until", &Drone::until), field("to", &Drone::to));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::hunter_drones::State> {
    using State = kovali_gameplay::show::hunter_drones::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("pillars", &State::pillars),
                        field("drones", &State::drones), field("stamp", &State::stamp),
                        field("tracked", &State::tracked), field("count", &State::count));
    // The stage has a look for the six drone modes only.
    static std::optional<std::string> check(const State& s);
};
