// Infection: one or two carriers start on the centre platform, and a touch spreads the infection.
// Carrier drones hunt the clean players round four walls and five platforms while a containment
// ring closes in; the clean score for every second they stay clean.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::infection {

// An axis-aligned obstacle on the ground: centre and half size.
struct Box {
    float cx, cz, hx, hz;
};

// The pinwheel of walls (deck to 6 m) and the platforms (deck to 3.2 m), in their fixed order.
inline constexpr std::array<Box, 4> kWalls = {
    Box{12.0f, 12.0f, 5.0f, 0.5f}, Box{-12.0f, 12.0f, 0.5f, 5.0f}, Box{-12.0f, -12.0f, 5.0f, 0.5f},
    Box{12.0f, -12.0f, 0.5f, 5.0f}};
inline constexpr std::array<Box, 5> kPlatforms = {
    Box{0.0f, 0.0f, 3.5f, 3.5f}, Box{15.0f, 0.0f, 2.8f, 2.8f}, Box{-15.0f, 0.0f, 2.8f, 2.8f},
    Box{0.0f, 15.0f, 2.8f, 2.8f}, Box{0.0f, -15.0f, 2.8f, 2.8f}};

// Whether the ground segment a–b touches the box grown by `margin` on every side; touching its
// edge counts.
bool crosses(Vec3 a, Vec3 b, const Box& box, float margin);

// Whether a runner can walk the ground segment a–b: it touches no wall or platform grown by 0.6.
bool walkable(Vec3 a, Vec3 b);

// Whether a drone at (x, z) stands strictly inside a wall grown by 0.7.
bool blocked(float x, float z);

// The point to head for on the way from `from` to `to`: a corner of the nearest wall in the way,
// or `to` itself when no wall is. Corners carry the height of `to`.
Vec3 detour(Vec3 from, Vec3 to);

// The containment radius at show time t: 41 m, closing to 16 m between 35 s and 76 s.
float containment(std::uint64_t t);

struct Drone {
    std::uint32_t n;           // serial, from 1
    std::array<float, 2> pos;  // ground (x, z) at `at`
    std::array<float, 2> vel;  // m/s
    float y;                   // height
    std::uint64_t at;          // last update
    std::uint64_t live;        // arming until
    std::uint64_t rest;        // resting after a catch until

    // Where the drone is drawn and threatens at `now`: ahead of its update by at most 250 ms.
    Vec3 place(std::uint64_t now) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

struct State {
    std::uint64_t seed;
    std::map<std::uint32_t, std::uint64_t> infected;  // every carrier -> active from
    std::vector<Drone> drones;                        // oldest first
    std::uint32_t count;                              // drones launched so far
    std::uint32_t clean;                              // clean pawns at the last tick
    // Not saved.
    std::vector<std::uint32_t> order;  // infected after the start, in turn
    std::map<std::uint32_t, std::uint64_t> clean_ms;
    std::map<std::uint32_t, std::uint32_t> catches;
    std::map<std::uint32_t, std::uint64_t> outside_ms;
    std::map<std::uint32_t, std::uint64_t> ready;  // no touch infection before
    std::map<std::uint32_t, std::int64_t> bonus;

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

    // Makes the pawn a carrier: frozen and harmless for 3 s. Callers test it is still clean.
    void infect(World& world, std::uint32_t id, std::string_view sentence);

    friend bool operator==(const State&, const State&) = default;

  private:
    std::vector<std::uint32_t> drive_drones(World& world,
                                            std::span<const std::pair<std::uint32_t, Vec3>> runners,
                                            std::span<const Vec3> runner_vel);
};

}  // namespace kovali_gameplay::show::infection

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::infection::Drone> {
    using Drone = kovali_gameplay::show::infection::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields =
        std::make_tuple(field("n", &Drone::n), field("pos", &Drone::pos), field("vel", &Drone::vel),
                        field("y", &Drone::y), field("at", &Drone::at), field("live", &Drone::live),
                        field("rest", &Drone::rest));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::infection::State> {
    using State = kovali_gameplay::show::infection::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("infected", &State::infected),
                        field("drones", &State::drones), field("count", &State::count),
                        field("clean", &State::clean));

    // A drone beyond the float range (read as an infinity) is refused: it could not be drawn.
    static std::optional<std::string> check(const State& s);
};
