// Meteor Storm: waves of meteors strike a floor of 12 × 12 tiles and tear holes in it; a direct
// hit spends a player's one-hit shield, a second one ends the player's show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::meteor_storm {

// One meteor, from its scheduling to its impact. The hazard games that drop meteors share it.
struct Strike {
    std::uint32_t n;          // serial from 1; its low 16 bits number the meteor's props
    std::array<float, 2> at;  // impact point (x, z)
    std::uint64_t t0;         // scheduled
    std::uint64_t hit;        // impact
    float r;                  // radius

    friend bool operator==(const Strike&, const Strike&) = default;
};

inline constexpr std::size_t kCells = 144;  // 12 × 12 tiles of 5 m

// The centre of floor cell k on the deck plane (y 0).
Vec3 cell_center(std::size_t k);

struct State {
    std::uint64_t seed;
    std::vector<Strike> strikes;                                // scheduling order
    std::vector<std::pair<std::uint16_t, std::uint64_t>> gone;  // torn cell, tearing clock
    std::uint64_t next;                                         // clock of the next wave
    std::uint32_t wave;
    std::uint32_t count;
    // Not saved: pawns whose shield a direct hit spent, with that hit's clock.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> spent;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    bool alive(std::size_t cell) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void schedule_wave(World& world);
    void land(World& world, const Strike& strike);
};

}  // namespace kovali_gameplay::show::meteor_storm

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::meteor_storm::Strike> {
    using Strike = kovali_gameplay::show::meteor_storm::Strike;
    static constexpr std::string_view name = "Strike";
    static constexpr auto fields =
        std::make_tuple(field("n", &Strike::n), field("at", &Strike::at), field("t0", &Strike::t0),
                        field("hit", &Strike::hit), field("r", &Strike::r));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::meteor_storm::State> {
    using State = kovali_gameplay::show::meteor_storm::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("strikes", &State::strikes), field("gone", &State::gone),
        field("next", &State::next), field("wave", &State::wave), field("count", &State::count));
};
