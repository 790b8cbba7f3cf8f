// Data Heist: one data core on the deck scores for whoever holds it, and a touch steals it.
// Pulses aimed at the carrier's path and hunter drones knock it loose and wipe 3 s of hold; the
// first to hold it for 30 s wins.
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

namespace kovali_gameplay::show::data_heist {

// The solid pillars, in the order every push-out, test and drawing uses them.
inline constexpr std::array<std::array<float, 2>, 4> kPillars = {
    std::array<float, 2>{13.0f, 13.0f}, {-13.0f, 13.0f}, {-13.0f, -13.0f}, {13.0f, -13.0f}};

struct Core {
    std::uint32_t by;         // carrier; 0 while loose
    std::array<float, 2> at;  // (x, z); while carried, where it was taken
    std::uint64_t t0;         // taken or stolen; dropped, or available again after a relocation

    friend bool operator==(const Core&, const Core&) = default;
};

struct Pulse {
    std::uint32_t n;          // serial over the show, from 1
    std::array<float, 2> at;  // centre (x, z)
    std::uint64_t t0;         // telegraph start
    std::uint64_t hit;        // strike time
    float r;

    friend bool operator==(const Pulse&, const Pulse&) = default;
};

struct Drone {
    std::array<float, 2> at;   // (x, z) at `t0`
    std::array<float, 2> vel;  // m/s of the last step
    std::uint64_t t0;
    std::uint64_t stun;  // inactive before

    // Where the drone is drawn and avoided at t: ahead of its update by at most 250 ms, y 0.
    Vec3 pos(std::uint64_t t) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

struct State {
    std::uint64_t seed;
    Core core;
    std::vector<Pulse> pulses;
    std::uint32_t count;        // pulses ever scheduled
    std::vector<Drone> drones;  // in slot order
    std::uint64_t best;         // longest hold, ms
    // Not saved.
    std::map<std::uint32_t, std::uint64_t> held;
    std::uint64_t next_pulse;
    std::uint64_t draws;  // salt counter of the relocation and pulse-side draws
    std::map<std::uint32_t, std::uint64_t> hint_until;
    bool over;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Wipes 3 s of the carrier's hold and sends the core, loose, to a spot far from `origin`.
    void relocate(World& world, Vec3 origin);

    friend bool operator==(const State&, const State&) = default;

  private:
    void pulse_step(World& world, float frac);
    void drone_step(World& world, std::size_t bodies);
};

}  // namespace kovali_gameplay::show::data_heist

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::data_heist::Core> {
    using Core = kovali_gameplay::show::data_heist::Core;
    static constexpr std::string_view name = "Core";
    static constexpr auto fields =
        std::make_tuple(field("by", &Core::by), field("at", &Core::at), field("t0", &Core::t0));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::data_heist::Pulse> {
    using Pulse = kovali_gameplay::show::data_heist::Pulse;
    static constexpr std::string_view name = "Pulse";
    static constexpr auto fields =
        std::make_tuple(field("n", &Pulse::n), field("at", &Pulse::at), field("t0", &Pulse::t0),
                        field("hit", &Pulse::hit), field("r", &Pulse::r));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::data_heist::Drone> {
    using Drone = kovali_gameplay::show::data_heist::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields =
        std::make_tuple(field("at", &Drone::at), field("vel", &Drone::vel), field("t0", &Drone::t0),
                        field("stun", &Drone::stun));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::data_heist::State> {
    using State = kovali_gameplay::show::data_heist::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("core", &State::core),
                        field("pulses", &State::pulses), field("count", &State::count),
                        field("drones", &State::drones), field("best", &State::best));

    // A number beyond the float range (read as an infinity) is refused: it could not be drawn.
    static std::optional<std::string> check(const State& s);
};
