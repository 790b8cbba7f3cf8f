// Capture the Flag: two teams on the deck, each with a flag at its base. Take the enemy flag and
// bring it home while your own stands there; a touch from the robbed team knocks the flag down.
// A team with nobody in play is defended by guard drones. Three captures win.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::capture_the_flag {

inline constexpr std::uint8_t kHome = 0;
inline constexpr std::uint8_t kCarried = 1;
inline constexpr std::uint8_t kDropped = 2;

struct Flag {
    std::uint8_t state;  // kHome, kCarried or kDropped
    std::uint32_t by;    // the carrier while carried, else 0
    Vec3 at;             // the drop point while dropped, else zero
    std::uint64_t t0;    // when taken or dropped

    friend bool operator==(const Flag&, const Flag&) = default;
};

struct Drone {
    std::uint8_t team;  // the team whose base it guards
    std::uint8_t n;     // patrol slot, 0..4
    std::array<float, 2> at;
    std::array<float, 2> vel;  // m/s over the last update
    std::uint64_t t0;          // last update
    std::uint32_t lock;        // the pawn it chases; 0 while patrolling

    // Where the drone stands at `now`: ahead of its update by at most 250 ms, on the ground.
    Vec3 pos(std::uint64_t now) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

// Banner notice kinds.
inline constexpr std::uint8_t kTaken = 1;
inline constexpr std::uint8_t kCapture = 2;
inline constexpr std::uint8_t kReturned = 3;
inline constexpr std::uint8_t kDown = 4;

struct State {
    float phase;  // offsets the guards' patrol paths
    std::array<Flag, 2> flags;
    std::array<std::uint8_t, 2> caps;
    std::vector<Drone> drones;
    std::tuple<std::uint8_t, std::uint8_t, std::uint64_t> notice;  // kind, team, until
    // Not saved.
    std::map<std::uint32_t, std::uint8_t> grabs;        // rewarded takes from the base
    std::map<std::uint32_t, std::uint8_t> stops;        // rewarded tags and returns
    std::map<std::uint32_t, std::uint64_t> safe_until;  // a fresh carrier cannot be tagged
    bool ended;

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

    // Where guard `n` of team `k` patrols at show time `t`.
    Vec3 patrol(std::uint8_t k, std::uint8_t n, std::uint64_t t) const;
    // Whether a straight run at 12 m/s from `from` to the base of team `t` meets none of its
    // guard drones.
    bool run_is_clear(std::uint8_t t, Vec3 from, std::uint64_t now) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void send_home(World& world, std::uint32_t id);
    void win(World& world, bool decided, std::uint8_t team);
    void go_home(std::uint8_t k, std::uint64_t now);
    void drop(std::uint8_t k, Vec3 where, std::uint64_t now);
    void guards(World& world, const std::array<bool, 2>& present);
    void fly(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void tags(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    bool touches(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    void hints(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies,
               const std::array<bool, 2>& present) const;
};

// The z of team k's base.
float base_z(std::uint8_t k);

// A waypoint toward `goal` that crosses the middle line of the deck through one of its four gaps;
// `bias` (+1 or -1) leans the choice of gap.
Vec3 route(Vec3 from, Vec3 goal, float bias);

}  // namespace kovali_gameplay::show::capture_the_flag

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::capture_the_flag::Flag> {
    using Flag = kovali_gameplay::show::capture_the_flag::Flag;
    static constexpr std::string_view name = "Flag";
    static constexpr auto fields =
        std::make_tuple(field("state", &Flag::state), field("by", &Flag::by),
                        field("at", &Flag::at), field("t0", &Flag::t0));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::capture_the_flag::Drone> {
    using Drone = kovali_gameplay::show::capture_the_flag::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("team", &Drone::team), field("n", &Drone::n), field("at", &Drone::at),
        field("vel", &Drone::vel), field("t0", &Drone::t0), field("lock", &Drone::lock));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::capture_the_flag::State> {
    using State = kovali_gameplay::show::capture_the_flag::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("phase", &State::phase), field("flags", &State::flags), field("caps", &State::caps),
        field("drones", &State::drones), field("notice", &State::notice));
    // Flag states and drone teams index two-entry tables.
    static std::optional<std::string> check(const State& s);
};
