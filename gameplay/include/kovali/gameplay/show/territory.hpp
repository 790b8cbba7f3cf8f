// Territory: two teams paint a floor of 12 × 12 tiles of 5 m by running over it. Pulses picked up
// repaint and lock a whole block; drones paint for a smaller team. The team holding more floor at
// the end pays a bonus to its busy painters.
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
#include "kovali/gameplay/show/kit.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::territory {

inline constexpr std::uint64_t kTiles = 144;
inline constexpr Grid kGrid{12, 5.0f, 0.0f};

// The centre of a tile on the ground.
Vec3 centre(std::uint64_t tile);
// The tile under a ground point whatever its height; none off the grid or for a non-finite point.
std::optional<std::uint64_t> under(float x, float z);

struct Pulse {
    std::uint32_t n;  // the spawn count after it appeared: 1 for the first
    std::uint8_t tile;
    bool big;  // repaints 5 × 5 instead of 3 × 3
    std::uint64_t born;

    friend bool operator==(const Pulse&, const Pulse&) = default;
};

struct Lock {
    std::uint8_t tile;  // centre of the locked block
    std::uint8_t team;  // the team the block belongs to
    std::uint8_t reach;
    std::uint64_t until;

    friend bool operator==(const Lock&, const Lock&) = default;
};

struct Drone {
    std::uint8_t team;
    std::array<float, 2> from;  // x, z
    std::array<float, 2> to;
    std::uint64_t t0;
    float speed;
    std::uint64_t stun;  // stopped until then
    std::uint64_t safe;  // cannot be stunned again until then
    std::uint8_t on;     // the tile last entered; 255 before the first

    // Where the drone flies at now, on the ground.
    Vec3 pos(std::uint64_t now) const;

    friend bool operator==(const Drone&, const Drone&) = default;
};

struct State {
    std::uint64_t seed;
    std::array<std::array<std::uint64_t, 3>, 2> own;  // per team: 48 tiles a word
    std::vector<Pulse> pulses;
    std::vector<Lock> locks;
    std::vector<Drone> drones;
    std::vector<std::pair<std::uint8_t, std::uint64_t>> fresh;  // tile, time of its change
    std::vector<std::pair<std::uint32_t, std::uint8_t>> sides;  // pawn id, team
    std::uint64_t next_pulse;
    std::uint32_t count;
    // Not saved.
    std::map<std::uint32_t, std::uint32_t> painted;    // credited tiles per pawn
    std::map<std::uint32_t, std::uint64_t> underfoot;  // the tile last stood on
    std::map<std::uint8_t, std::uint64_t> flipped_at;  // last change of owner per tile
    float par;                                         // credited tiles for the full score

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

    // Tile operations; the tile is below 144.
    std::optional<std::uint8_t> owner(std::uint64_t tile) const;
    bool locked(std::uint64_t tile, std::uint8_t team, std::uint64_t now) const;
    // Turns the tile to the team unless it is the team's or locked against it; true when the
    // change earns a credit (not within 2 s of the tile's previous change).
    bool paint(std::uint64_t tile, std::uint8_t team, std::uint64_t now);
    // The tile a drone flies to next from p: the nearest worth painting, with a seeded lean.
    std::optional<std::uint64_t> target(std::size_t drone, Vec3 p, std::uint64_t now) const;
    // Tiles held by the team.
    std::uint32_t tiles(std::uint8_t team) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void spawn_pulse(World& world);
};

}  // namespace kovali_gameplay::show::territory

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::territory::Pulse> {
    using Pulse = kovali_gameplay::show::territory::Pulse;
    static constexpr std::string_view name = "Pulse";
    static constexpr auto fields =
        std::make_tuple(field("n", &Pulse::n), field("tile", &Pulse::tile),
                        field("big", &Pulse::big), field("born", &Pulse::born));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::territory::Lock> {
    using Lock = kovali_gameplay::show::territory::Lock;
    static constexpr std::string_view name = "Lock";
    static constexpr auto fields =
        std::make_tuple(field("tile", &Lock::tile), field("team", &Lock::team),
                        field("reach", &Lock::reach), field("until", &Lock::until));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::territory::Drone> {
    using Drone = kovali_gameplay::show::territory::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields = std::make_tuple(
        field("team", &Drone::team), field("from", &Drone::from), field("to", &Drone::to),
        field("t0", &Drone::t0), field("speed", &Drone::speed), field("stun", &Drone::stun),
        field("safe", &Drone::safe), field("on", &Drone::on));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::territory::State> {
    using State = kovali_gameplay::show::territory::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("own", &State::own), field("pulses", &State::pulses),
        field("locks", &State::locks), field("drones", &State::drones),
        field("fresh", &State::fresh), field("sides", &State::sides),
        field("next_pulse", &State::next_pulse), field("count", &State::count));
    // Team bytes index the two-team tables and tiles the 144-tile grid.
    static std::optional<std::string> check(const State& s);
};
