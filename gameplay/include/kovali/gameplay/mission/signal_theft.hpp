// "Signal Theft": the crew breaks three vault terminals by standing at them while three laser
// beams sweep the floor and a fourth turns over the raised platform. A beam throws the member it
// touches and costs the crew 30 points; hacking an emitter cuts its beams for a while. The third
// terminal sets off the alarm, and every member back at the lift then finishes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::signal_theft {

// Where the beams are at show time t, given the alarm time.
struct Beams {
    std::array<float, 3> z;  // the sweeping beams' lines across the room
    Vec3 end;                // the far end of the turning beam
};
Beams beams(std::uint64_t t, std::optional<std::uint64_t> alarm_at);

struct State {
    std::array<bool, 3> hacked;             // terminal i has been broken
    std::array<float, 3> progress;          // break progress of terminal i, 0..1
    std::optional<std::uint64_t> alarm_at;  // show time the third terminal broke
    std::array<std::uint64_t, 2> cut;       // show time until which emitter e's beams are cut
    std::vector<kit::Link> links;
    // Server-only: points lost to beam hits, and the time before which no hit is taken.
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

}  // namespace kovali_gameplay::mission::signal_theft

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::signal_theft::State> {
    using State = kovali_gameplay::mission::signal_theft::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("hacked", &State::hacked), field("progress", &State::progress),
        field("alarm_at", &State::alarm_at, defaulted), field("cut", &State::cut, defaulted),
        field("links", &State::links, defaulted));
};
