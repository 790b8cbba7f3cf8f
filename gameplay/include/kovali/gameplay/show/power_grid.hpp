// Power Grid: two teams fight over three relays on the deck. Standing on a relay swings it toward
// the standing team; a team holding two or three drains the other team's counter, and a team
// whose counter runs dry loses. Support drones help the smaller team, a landing from a high jump
// slams rivals away, each relay sends out a timed shock ring and two relays of one team are
// joined by a link that throws rivals back.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::power_grid {

// The relay points on the deck, indexed 0..2.
extern const std::array<Vec3, 3> kRelays;

struct Relay {
    float cap;          // -1 all team 0 .. +1 all team 1
    std::int8_t owner;  // -1 nobody, else the team

    friend bool operator==(const Relay&, const Relay&) = default;
};

struct Drone {
    std::uint32_t n;
    std::uint8_t team;
    std::array<float, 2> pos;  // x, z
    std::array<float, 2> vel;  // m/s of its last move
    std::uint64_t at;          // when pos and vel were written
    std::uint64_t stun;        // stunned until then
    // Not saved.
    std::uint64_t immune;     // cannot be stunned again before then
    std::uint8_t relay;       // the relay it heads for
    std::uint64_t replan_at;  // its next choice of relay

    friend bool operator==(const Drone&, const Drone&) = default;
};

// When relay k's shock rings start (the first at `phase` + 9 s, staggered 3 s per relay).
std::uint64_t ring_start(std::uint64_t phase, std::size_t k);
// The ring's age in its 9 s period at t (only for t at or after the start).
std::uint64_t ring_age(std::uint64_t phase, std::size_t k, std::uint64_t t);
// Whether relay k's ring is out at t: started and still below its 10 m reach.
bool ring_out(std::uint64_t phase, std::size_t k, std::uint64_t t);
// The time from t to relay k's next ring birth.
std::uint64_t ring_wait(std::uint64_t phase, std::size_t k, std::uint64_t t);

struct State {
    std::uint64_t seed;
    std::uint64_t phase;  // offset of the ring timetable, 0..2999 ms
    std::array<Relay, 3> relays;
    std::array<float, 2> power;  // the teams' counters
    std::vector<Drone> drones;
    std::map<std::uint32_t, std::uint8_t> teams;  // every enrolled pawn's team
    std::optional<std::uint8_t> won;              // the team that emptied the other counter
    // Not saved.
    std::map<std::uint32_t, float> points;           // contribution
    std::map<std::uint32_t, std::uint64_t> shocked;  // rings and links spare until
    std::map<std::uint32_t, std::pair<bool, std::uint64_t>> airborne;  // armed, next slam allowed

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

    // Ends the show for every pawn in play: a draw, or a win for `winner`.
    void settle(World& world, bool decided, std::uint8_t winner);
    // The relays a team owns.
    std::size_t held(std::uint8_t team) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    using Bodies = std::vector<std::pair<std::uint32_t, Vec3>>;
    void fly(World& world, const Bodies& bodies);
    void slam(World& world, const Bodies& bodies);
    void capture(World& world, const Bodies& bodies);
    void rings(World& world, const Bodies& bodies);
    void links(World& world, const Bodies& bodies);
    std::int64_t base(std::uint32_t id) const;
};

}  // namespace kovali_gameplay::show::power_grid

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::power_grid::Relay> {
    using Relay = kovali_gameplay::show::power_grid::Relay;
    static constexpr std::string_view name = "Relay";
    static constexpr std::string_view long_array = "fewer elements in array";
    static constexpr auto fields =
        std::make_tuple(field("cap", &Relay::cap), field("owner", &Relay::owner));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::power_grid::Drone> {
    using Drone = kovali_gameplay::show::power_grid::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr std::string_view long_array = "fewer elements in array";
    static constexpr auto fields = std::make_tuple(
        field("n", &Drone::n), field("team", &Drone::team), field("pos", &Drone::pos),
        field("vel", &Drone::vel), field("at", &Drone::at), field("stun", &Drone::stun));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::power_grid::State> {
    using State = kovali_gameplay::show::power_grid::State;
    static constexpr std::string_view name = "State";
    static constexpr std::string_view long_array = "fewer elements in array";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("phase", &State::phase), field("relays", &State::relays),
        field("power", &State::power), field("drones", &State::drones),
        field("teams", &State::teams), field("won", &State::won));
    // Owners and drone teams index the team table; a phase beyond 2999 would wrap the rings.
    static std::optional<std::string> check(const State& s);
};
