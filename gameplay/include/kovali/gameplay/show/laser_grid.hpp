// Laser Grid: patterns of laser walls sweep straight across the deck; low beams are jumped,
// curtains passed through their gaps, gated curtains through a gap while jumping. From 40 s the
// allowed area shrinks. Three lives each.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::laser_grid {

inline constexpr std::uint8_t kLowBeam = 0;
inline constexpr std::uint8_t kCurtain = 1;
inline constexpr std::uint8_t kGated = 2;
inline constexpr std::uint8_t kDirections = 8;
inline constexpr float kNoGap = 99.0f;  // an empty gap slot; any slot of 98 or more is none

struct Wall {
    std::uint32_t n;  // from 1 in creation order; prop ids derive from it
    std::uint8_t kind;
    std::uint8_t dir;  // sweep direction code, 0..7
    std::uint64_t t0;  // announced
    std::uint64_t go;  // moving and dangerous
    float speed;
    std::array<float, 2> gaps;  // lateral gap centres
    float gap_half;

    // The sweep direction on the deck plane.
    std::array<float, 2> heading() const;
    // The along-coordinate of the wall's line at t.
    float along(std::uint64_t t) const;
    bool diagonal() const { return dir >= 4; }
    // The lateral half-length drawn at t (hits reach 0.4 m further).
    float half_length(std::uint64_t t) const;
    // Still on the deck at t (dangerous and drawn only then).
    bool on_deck(std::uint64_t t) const;
    // The gap slots in use, in slot order.
    std::vector<float> gap_list() const;

    friend bool operator==(const Wall&, const Wall&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Wall> walls;  // creation order
    std::uint32_t count;
    // Not saved.
    std::uint64_t next;
    std::uint64_t draws;
    std::uint8_t last;
    std::map<std::uint32_t, std::uint8_t> lives;  // pawns that lost one; others have 3
    std::map<std::uint32_t, std::uint64_t> shield_until;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Costs the pawn a life: pushed while it has lives left, else eliminated with `reason`.
    void hit(World& world, std::uint32_t id, Vec3 push, std::string_view reason);

    friend bool operator==(const State&, const State&) = default;

  private:
    void launch(World& world);
    void push_wall(std::uint8_t kind, std::uint8_t dir, std::uint64_t t0, std::uint64_t go,
                   float speed, std::array<float, 2> gaps, float gap_half);
    std::uint8_t lives_of(std::uint32_t id) const;
};

}  // namespace kovali_gameplay::show::laser_grid

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::laser_grid::Wall> {
    using Wall = kovali_gameplay::show::laser_grid::Wall;
    static constexpr std::string_view name = "Wall";
    static constexpr auto fields = std::make_tuple(
        field("n", &Wall::n), field("kind", &Wall::kind), field("dir", &Wall::dir),
        field("t0", &Wall::t0), field("go", &Wall::go), field("speed", &Wall::speed),
        field("gaps", &Wall::gaps), field("gap_half", &Wall::gap_half));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::laser_grid::State> {
    using State = kovali_gameplay::show::laser_grid::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("walls", &State::walls), field("count", &State::count));
    // A direction outside the table would read past it when drawn.
    static std::optional<std::string> check(const State& s);
};
