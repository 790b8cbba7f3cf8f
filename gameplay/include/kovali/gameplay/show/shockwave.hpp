// Shockwave: five pylons fire expanding shock rings across a deck whose outer sections fail one
// after another; a late collapse ring closes from the edge. A pawn in the air as a ring passes
// clears it; one on the deck is knocked and shoved outward.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::shockwave {

// One shock ring, from its pylon's charging to the end of its travel.
struct Pulse {
    std::uint32_t n;  // serial from 1; its low 16 bits number the ring's props
    std::uint8_t c;   // pylon, taken mod 5
    std::uint64_t t0;
    std::uint64_t fire;
    float v;
    float reach;
    bool inward;  // a collapse ring closing from `reach` to 0

    // Travel time in ms, saturating (a speed of 0 or below never arrives).
    std::uint64_t travel() const;
    // The last clock of the travel, saturating.
    std::uint64_t end() const;
    // The radius at clock t of its travel.
    float radius(std::uint64_t t) const;
    // The clock at which the ring is at distance d from its pylon, or none.
    std::optional<std::uint64_t> arrival(float d) const;

    friend bool operator==(const Pulse&, const Pulse&) = default;
};

// Pylon c's place on the deck plane (x, z).
std::array<float, 2> pylon(std::uint8_t c);

struct Thrown {
    std::array<float, 2> dir;
    std::uint64_t until;
    friend bool operator==(const Thrown&, const Thrown&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<Pulse> pulses;  // scheduling order
    std::uint32_t count;
    std::uint32_t wave;
    std::uint64_t next;
    std::uint8_t kind;  // pattern of the latest wave
    // Not saved.
    std::set<std::pair<std::uint32_t, std::uint32_t>> touched;  // (ring, pawn)
    std::map<std::uint32_t, Thrown> thrown;
    std::map<std::uint32_t, std::uint32_t> cleared;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t clock, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t clock) const;

    // When each ring not overlooked will reach the pawn, ascending.
    std::vector<std::uint64_t> arrivals(std::uint64_t clock, const Pawn& pawn) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void schedule_wave(World& world);
    void sweep(World& world, const Pulse& ring, std::uint64_t prev);
};

}  // namespace kovali_gameplay::show::shockwave

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::shockwave::Pulse> {
    using Pulse = kovali_gameplay::show::shockwave::Pulse;
    static constexpr std::string_view name = "Pulse";
    static constexpr auto fields =
        std::make_tuple(field("n", &Pulse::n), field("c", &Pulse::c), field("t0", &Pulse::t0),
                        field("fire", &Pulse::fire), field("v", &Pulse::v),
                        field("reach", &Pulse::reach), field("inward", &Pulse::inward));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::shockwave::State> {
    using State = kovali_gameplay::show::shockwave::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("pulses", &State::pulses), field("count", &State::count),
        field("wave", &State::wave), field("next", &State::next), field("kind", &State::kind));
};
