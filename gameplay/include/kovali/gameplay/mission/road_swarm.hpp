// "Road Swarm": the car mission in the open city. The first member found in a car is the lead
// car; three waves of pursuit drones fly to slots around it, mark where it will be a second later
// and strike there. Ramming at speed, a rider's pulse and jamming deal with them; clearing the
// third wave finishes everyone in play, scored by the time left less twice the lead car's damage.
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

namespace kovali_gameplay::mission::road_swarm {

struct Drone {
    std::uint32_t id;
    std::array<float, 2> p;  // position (x, z) at `at`
    std::array<float, 2> v;  // velocity (x, z), m/s
    std::uint64_t at;
    std::array<float, 2> mark;  // strike point of the current or last mark
    std::uint64_t since;        // time the current mark was set; 0 = not marking
    std::uint64_t next_mark;    // earliest time of the next mark
    std::uint64_t jam;          // time until which it is jammed
    friend bool operator==(const Drone&, const Drone&) = default;
};

// The drone's position (x, z) at time t, extrapolated at most 400 ms.
std::array<float, 2> drone_at(const Drone& drone, std::uint64_t t);

// A pawn's motion as the mission last saw it.
struct Track {
    std::array<float, 2> vel;
    Vec3 pos;
    std::array<float, 2> heading;
};

struct State {
    std::uint8_t wave;  // waves launched so far
    std::vector<Drone> drones;
    std::uint32_t destroyed;
    std::optional<std::uint64_t> next_wave;
    std::uint64_t pulsed;  // time of the last pulse; 0 = never
    std::vector<kit::Link> links;
    std::uint32_t serial;  // drones launched so far
    // Server-only: each pawn's motion, its fire flag of the last tick, the lead car's damage.
    std::map<std::uint32_t, Track> tracks;
    std::map<std::uint32_t, bool> fire_prev;
    std::uint64_t damage;

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::road_swarm

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::road_swarm::Drone> {
    using Drone = kovali_gameplay::mission::road_swarm::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("id", &Drone::id), field("p", &Drone::p), field("v", &Drone::v),
        field("at", &Drone::at), field("mark", &Drone::mark), field("since", &Drone::since),
        field("next_mark", &Drone::next_mark), field("jam", &Drone::jam));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::road_swarm::State> {
    using State = kovali_gameplay::mission::road_swarm::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("wave", &State::wave), field("drones", &State::drones),
                        field("destroyed", &State::destroyed),
                        field("next_wave", &State::next_wave), field("pulsed", &State::pulsed),
                        field("links", &State::links), field("serial", &State::serial));
};
