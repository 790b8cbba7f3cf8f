// Chaos Protocol: eight phases of twelve seconds, each unleashing one or two threats drawn from
// the seed (meteors, laser sweeps, shock rings, floor failure, a blade, wind shear, hunter
// drones); every player holds three integrity points.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/meteor_storm.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::chaos_protocol {

using Strike = meteor_storm::Strike;

enum class Threat : std::uint8_t {
    Meteors = 0,
    LaserSweep = 1,
    ShockRings = 2,
    FloorFailure = 3,
    Blade = 4,
    WindShear = 5,
    Hunters = 6,
};
inline constexpr std::uint8_t kThreats = 7;
inline constexpr std::uint8_t kNoThreat = 255;

inline constexpr std::uint64_t kPhases = 8;
inline constexpr std::uint64_t kPhaseMs = 12000;

// The phase (0 to 7) that covers show time t, if any.
std::optional<std::uint64_t> phase_at(std::uint64_t t);

// The threats of phases 0 to 7 drawn from the seed.
std::vector<std::pair<std::uint8_t, std::uint8_t>> plan(std::uint64_t seed);

struct Drone {
    enum Mode : std::uint8_t { Arriving, Hunting, Locking, Dashing, Recovering, Leaving };
    static constexpr std::uint8_t kModes = 6;

    std::uint32_t n;
    std::array<float, 2> pos;
    std::array<float, 2> vel;
    std::uint64_t at;  // the last tick that moved it
    std::uint8_t mode;
    std::uint64_t until;
    std::array<float, 2> aim;
    std::uint64_t rearm;  // not saved

    friend bool operator==(const Drone&, const Drone&) = default;
};

struct Sweep {
    std::uint64_t t0;           // leaves its edge
    std::array<float, 2> gaps;  // lateral centres of the openings; 99 for none
    std::uint32_t index;
    float speed;
    std::uint8_t dir;  // 0 towards +z, 1 +x, 2 -z, 3 -x
    bool door;

    // Milliseconds to cross the deck.
    std::uint64_t crossing() const;
    // Where it stands on its travel axis after `ms`, before the sign of its direction.
    float raw(std::uint64_t ms) const;
    // Where it stands on its travel axis after `ms`.
    float position(std::uint64_t ms) const;
};

struct Ring {
    std::uint32_t id;
    std::uint64_t start;
};

struct FloorTile {
    enum Kind : std::uint8_t { Solid, Warning, Gone, Restoring };
    Kind kind = Solid;
    float fraction = 0.0f;    // Warning and Restoring
    std::uint64_t since = 0;  // Gone: ms since the drop
};

struct BladeReading {
    float angle;  // of the first arm; the second is opposite
    float turn;   // +1 or -1
    float omega;  // rad/s
    bool active;
};

struct WindReading {
    float theta;
    float speed;
    float ramp;
    std::uint64_t elapsed;
};

struct State {
    std::uint64_t seed;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> plan;
    std::vector<Strike> strikes;
    std::vector<Drone> drones;
    // Not saved: the server's simulation only.
    std::uint64_t next;
    std::map<std::uint32_t, std::pair<std::uint8_t, std::uint64_t>> integrity;
    std::uint32_t count;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // One hit of a threat: a point lost (unless guarded), then a push or the end.
    void hurt(World& world, std::uint32_t id, Vec3 push, std::string_view reason);

    bool has(std::uint64_t phase, Threat threat) const;
    void meteors(World& world);
    std::vector<Sweep> sweeps(std::uint64_t phase) const;
    std::vector<Ring> rings(std::uint64_t phase) const;
    std::uint8_t drop_stage(std::uint64_t phase, std::uint64_t tile) const;
    FloorTile floor(std::uint64_t tile, std::uint64_t t) const;
    bool stable(std::uint64_t tile, std::uint64_t t) const;
    std::optional<BladeReading> blade(std::uint64_t t) const;
    std::optional<WindReading> wind(std::uint64_t t) const;
    void hunters(World& world);
    float cost(std::uint64_t t, float x, float z) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void land(World& world, std::uint64_t prev);
    void laser(World& world, std::uint64_t g, std::uint64_t prev);
    void shock(World& world, std::uint64_t g, std::uint64_t prev);
    void spin(World& world);
    void gust(World& world);
};

}  // namespace kovali_gameplay::show::chaos_protocol

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::chaos_protocol::Drone> {
    using Drone = kovali_gameplay::show::chaos_protocol::Drone;
    static constexpr std::string_view name = "Drone";
    static constexpr auto fields =
        std::make_tuple(field("n", &Drone::n), field("pos", &Drone::pos), field("vel", &Drone::vel),
                        field("at", &Drone::at), field("mode", &Drone::mode),
                        field("until", &Drone::until), field("aim", &Drone::aim));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::chaos_protocol::State> {
    using State = kovali_gameplay::show::chaos_protocol::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("plan", &State::plan),
                        field("strikes", &State::strikes), field("drones", &State::drones));

    // Plan bytes and drone modes index the game's tables: a state outside them is refused.
    static std::optional<std::string> check(const State& s);
};
