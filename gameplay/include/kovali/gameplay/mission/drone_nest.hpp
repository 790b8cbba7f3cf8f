// "Drone Nest": the crew clears three waves of security drones (lungers, shooters and a heavy)
// out of a workshop with melee strikes and casts, jams them by hacking, picks up two stun batons
// and a health pack, and rolls through attacks. Clearing the third wave finishes everyone in
// play, scored by the time left less twice the health the drones took.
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

namespace kovali_gameplay::mission::drone_nest {

// One row of the drone kind table.
struct Kind {
    float speed;  // m/s
    float hover;  // height, m
    std::uint8_t hp;
    float radius;                           // body radius, m
    std::uint64_t windup, strike, recover;  // ms
};
inline constexpr std::array<Kind, 3> kKinds{{{5.5f, 1.4f, 2, 0.6f, 700, 200, 1100},
                                             {3.5f, 2.0f, 3, 0.6f, 800, 250, 700},
                                             {3.0f, 1.7f, 12, 1.2f, 1000, 300, 1500}}};

struct Drone {
    std::uint32_t id;
    std::uint8_t kind;       // 0 lunger, 1 shooter, 2 heavy
    Vec3 p;                  // position at `at`
    std::array<float, 2> v;  // horizontal velocity (x, z), m/s, from `at` on
    std::uint64_t at;
    std::uint8_t hp;
    std::uint8_t mode;  // 0 chase, 1 wind-up, 2 strike, 3 recover
    std::uint64_t since;
    Vec3 mark;          // aim point of the current or last attack
    std::uint64_t hit;  // time of the last hit taken; 0 = never
    std::uint64_t jam;  // time until which it is jammed; 0 = never
    friend bool operator==(const Drone&, const Drone&) = default;

    // The position at time t: extrapolated at most 400 ms, kept inside the room.
    Vec3 at_time(std::uint64_t t) const;
};

// The far end of a shooter's shot from `p` toward `mark`.
Vec3 shot_end(Vec3 p, Vec3 mark);

struct State {
    std::uint8_t wave;  // waves spawned so far
    std::vector<Drone> drones;
    std::optional<std::uint64_t> next_wave;
    std::array<bool, 2> batons;  // still lying on the floor
    std::optional<Vec3> heal;    // the health pack
    std::uint32_t serial;        // last drone id handed out
    std::vector<kit::Link> links;
    // Server-only: baton hits left per pawn, health taken by the drones, each shooter's last
    // shot.
    std::map<std::uint32_t, std::uint8_t> charges;
    std::uint64_t harm;
    std::map<std::uint32_t, std::uint64_t> shots;

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::uint8_t fight(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

  private:
    void strike(World& world);
    void hacks(World& world);
    void pickups(World& world, std::span<const std::pair<std::uint32_t, Vec3>> bodies);
    void drive(World& world, Drone& d, std::span<const std::pair<std::uint32_t, Vec3>> bodies);
    void attack(World& world, Drone& d, std::span<const std::pair<std::uint32_t, Vec3>> bodies);
    void wave_end(World& world);
    void status(World& world);
};

}  // namespace kovali_gameplay::mission::drone_nest

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::drone_nest::Drone> {
    using Drone = kovali_gameplay::mission::drone_nest::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("id", &Drone::id), field("kind", &Drone::kind), field("p", &Drone::p),
        field("v", &Drone::v), field("at", &Drone::at), field("hp", &Drone::hp),
        field("mode", &Drone::mode), field("since", &Drone::since), field("mark", &Drone::mark),
        field("hit", &Drone::hit), field("jam", &Drone::jam));
    // The kind indexes a three-row table.
    static std::optional<std::string> check(const Drone& d) {
        if (d.kind > 2)
            return "drone kind above 2";
        return std::nullopt;
    }
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::drone_nest::State> {
    using State = kovali_gameplay::mission::drone_nest::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("wave", &State::wave), field("drones", &State::drones),
                        field("next_wave", &State::next_wave), field("batons", &State::batons),
                        field("heal", &State::heal), field("serial", &State::serial),
                        field("links", &State::links, defaulted));
};
