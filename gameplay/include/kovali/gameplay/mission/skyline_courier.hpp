// "Skyline Courier": whoever picks up the master disc carries it up a relay shaft over small
// platforms and landing pads while a plasma floor rises from 30 s on and two laser bars sweep the
// shaft. The carrier on the relay pad completes the mission; after that every member reaching the
// relay pad finishes too.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::skyline_courier {

// The plasma level at show time t, m.
double plasma(std::uint64_t t);
// The x position of laser bar 0 or 1 at show time t.
float bar_x(int bar, std::uint64_t t);

struct State {
    std::optional<std::uint32_t> carrier;  // the pawn carrying the disc
    bool delivered;                        // the carrier has reached the relay pad
    // Server-only: highest pad reached (1..4) per pawn, the crew's penalty and the time before
    // which the bars hit nobody.
    std::map<std::uint32_t, std::uint32_t> reached;
    std::uint64_t penalty;
    std::uint64_t cooldown;

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::skyline_courier

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::skyline_courier::State> {
    using State = kovali_gameplay::mission::skyline_courier::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("carrier", &State::carrier), field("delivered", &State::delivered));
};
