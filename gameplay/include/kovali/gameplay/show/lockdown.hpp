// Lockdown: freeze tag on the deck. Hunters and lunging hunter drones freeze runners by touch, a
// free runner releases a frozen one by holding contact for a second, and from 30 s on the field
// closes in around everyone.
#pragma once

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

namespace kovali_gameplay::show::lockdown {

struct Drone {
    float x, z;           // at `t`
    float vx, vz;         // over the last update, m/s
    std::uint64_t t;      // last update
    std::uint64_t lunge;  // start of the current lunge; 0 when not lunging
    float aim;            // lunge heading, rounded to 0.01 rad
    std::uint64_t from;   // active from
    // Not saved: the earliest start of the next lunge.
    std::uint64_t rearm;

    // Where the drone is drawn and touches at `now`: ahead of its update by at most 400 ms.
    Vec3 at(std::uint64_t now) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

// A frozen runner.
struct Ice {
    float x, z;            // where it was frozen
    std::uint64_t at;      // when
    std::uint64_t rescue;  // start of the unbroken release contact; 0 without one

    friend bool operator==(const Ice&, const Ice&) = default;
};

struct State {
    std::uint64_t seed;
    std::vector<std::uint32_t> roster;  // every pawn at the start, fixed
    std::vector<std::uint32_t> hunters;
    std::map<std::uint32_t, Ice> frozen;
    std::vector<Drone> drones;                      // a drone's index is its identity
    std::map<std::uint32_t, std::uint64_t> shield;  // released runner -> unfreezable until
    std::map<std::uint32_t, std::uint64_t> spent;   // hunter -> recharging until
    // Not saved.
    std::map<std::uint32_t, std::int64_t> catches;
    std::map<std::uint32_t, std::int64_t> saves;
    std::map<std::uint32_t, std::uint64_t> free_ms;
    std::map<std::uint32_t, std::uint64_t> outside_ms;
    bool ended;
    std::uint8_t thaws;  // self-releases of a lone runner

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    bool hunter(std::uint32_t id) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void add_drone(std::uint64_t now);
    void fly(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& runners);
    void touch(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void release(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& runners);
    void report(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
};

// The field half-size at show time t: 29 m, closing to 20 m between 30 s and 80 s.
float field(std::uint64_t t);

// A waypoint on the way from `from` to `to` that steers past the first of the four pillars the
// straight path would run into; `to` itself when the path is clear.
Vec3 around(Vec3 from, Vec3 to);

}  // namespace kovali_gameplay::show::lockdown

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::lockdown::Drone> {
    using Drone = kovali_gameplay::show::lockdown::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("x", &Drone::x), field("z", &Drone::z), field("vx", &Drone::vx),
        field("vz", &Drone::vz), field("t", &Drone::t), field("lunge", &Drone::lunge),
        field("aim", &Drone::aim), field("from", &Drone::from));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::lockdown::Ice> {
    using Ice = kovali_gameplay::show::lockdown::Ice;
    static constexpr std::string_view name = "Ice";
    static constexpr auto fields =
        std::make_tuple(field("x", &Ice::x), field("z", &Ice::z), field("at", &Ice::at),
                        field("rescue", &Ice::rescue));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::lockdown::State> {
    using State = kovali_gameplay::show::lockdown::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("roster", &State::roster),
                        field("hunters", &State::hunters), field("frozen", &State::frozen),
                        field("drones", &State::drones), field("shield", &State::shield),
                        field("spent", &State::spent));
};
