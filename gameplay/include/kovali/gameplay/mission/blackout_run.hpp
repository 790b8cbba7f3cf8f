// "Blackout Run": the crew lifts four data cores from a warehouse watched by three patrolling
// drones. A detection meter fills while a watcher sees a member; a full meter is a strike and
// sends the member back to the start pad, and the third strike eliminates the caught member.
// Hacking a watcher blinds it for a while. With all four cores taken, the far door finishes
// whoever reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/mission/kit.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::blackout_run {

// Where watcher i (0..2) is at show time t, at its patrol height, and the unit direction it
// faces on the ground plane (x, z).
struct Watch {
    Vec3 pos;
    float fx = 0.0f;
    float fz = 0.0f;
};
Watch watcher(std::uint32_t i, std::uint64_t t);

// Whether watcher i sees a member standing at `pos` at show time t (blinding aside).
bool sees(std::uint32_t i, std::uint64_t t, Vec3 pos);

struct State {
    std::array<bool, 4> cores;           // core k has been taken
    std::uint32_t strikes;               // strikes against the crew
    std::array<bool, 3> alert;           // watcher i saw someone during the last tick
    std::array<std::uint64_t, 3> blind;  // show time until which watcher i is blinded
    std::vector<kit::Link> links;
    std::map<std::uint32_t, float> meter;  // server-only: detection meter per pawn, 0..1

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::blackout_run

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::blackout_run::State> {
    using State = kovali_gameplay::mission::blackout_run::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("cores", &State::cores), field("strikes", &State::strikes),
                        field("alert", &State::alert), field("blind", &State::blind, defaulted),
                        field("links", &State::links, defaulted));
};
