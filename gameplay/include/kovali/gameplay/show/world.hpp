// The show world: the players of a show and the operations through which a game changes them
// during one tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

// A player's latest action input.
struct Act {
    std::uint8_t kind = 0;  // 0 no attack, otherwise the attack started
    std::uint32_t serial = 0;
    std::uint8_t combo = 0;
    bool dodging = false;
    float facing = 0.0f;
    bool fire = false;
    bool hack = false;
    Vec3 aim;

    friend bool operator==(const Act&, const Act&) = default;
};

// One enrolled player. A new pawn has every field zero, false, empty or none but `id` and `team`.
struct Pawn {
    std::uint32_t id = 0;
    Vec3 pos;
    Vec3 vel;
    bool present = false;
    bool grounded = false;
    std::uint64_t still = 0;
    std::uint64_t absent = 0;
    std::uint64_t frozen_until = 0;
    std::optional<Vec3> goal;
    bool riding = false;
    std::uint8_t out = 0;  // 0 in play, 1 finished, 2 eliminated
    std::uint8_t team = 0;
    std::int64_t score = 0;
    std::uint32_t step = 0;
    std::uint32_t target = 0;
    std::uint32_t place = 0;
    std::string hint;
    std::uint16_t hp = 0;
    std::uint16_t hp_max = 0;
    Act act;
    std::uint32_t seen_attack = 0;
    std::uint16_t bonus_hp = 0;

    friend bool operator==(const Pawn&, const Pawn&) = default;
};

enum class FxKind : std::uint8_t { blast = 0, shock = 1, spark = 2, out = 3, zap = 4 };

// The JSON name of an effect kind.
std::string_view fx_name(FxKind kind);

struct Fx {
    std::uint64_t t = 0;
    FxKind kind = FxKind::blast;
    Vec3 pos;
    float size = 0.0f;
    std::uint32_t color = 0;

    friend bool operator==(const Fx&, const Fx&) = default;
};

struct Finished {
    std::uint32_t id = 0;
    std::int64_t score = 0;
    friend bool operator==(const Finished&, const Finished&) = default;
};

struct Eliminated {
    std::uint32_t id = 0;
    std::string_view reason;  // static upper-case code, never owned
    friend bool operator==(const Eliminated&, const Eliminated&) = default;
};

// What a tick reports to its host.
using Event = std::variant<Finished, Eliminated>;

// The queues that the world operations fill during one tick.
struct Cmds {
    static constexpr std::size_t kMaxFx = 64;

    std::vector<std::pair<std::uint32_t, Vec3>> respawn;
    std::vector<std::pair<std::uint32_t, Vec3>> push;
    std::vector<Event> events;
    std::vector<Fx> fx;
};

struct Hacker {
    std::uint32_t id = 0;
    Vec3 from;
    Vec3 aim;
};

namespace show {

// A new melee attack of this tick.
struct Strike {
    std::uint32_t id = 0;
    Vec3 pos;
    float facing = 0.0f;
    std::uint8_t kind = 0;
    std::uint8_t combo = 0;
};

}  // namespace show

// What a game tells about its arena.
struct Stage {
    float extent = 0.0f;
    float fall = 0.0f;
    bool floor = false;
    bool city = false;
    bool vehicles = false;
    bool race = false;
    bool room = false;

    friend bool operator==(const Stage&, const Stage&) = default;
};

// The view of one tick that a game hook receives; it borrows the runner's pawns and queues.
class World {
  public:
    World(std::span<const Vec3> sites, std::uint64_t t, std::uint64_t dt, std::uint64_t seed,
          std::uint64_t duration, std::vector<Pawn>& pawns, Cmds& cmds, Stage stage)
        : sites(sites),
          t(t),
          dt(dt),
          seed(seed),
          duration(duration),
          pawns(pawns),
          cmds(cmds),
          stage(stage) {}

    std::span<const Vec3> sites;
    // The stage-local route a mission run was given (empty for the show games).
    std::span<const Vec3> route;
    std::uint64_t t;
    std::uint64_t dt;
    std::uint64_t seed;
    std::uint64_t duration;
    std::vector<Pawn>& pawns;
    Cmds& cmds;
    Stage stage;

    // Queries.
    Pawn* pawn(std::uint32_t id);
    const Pawn* pawn(std::uint32_t id) const;
    Vec3 pos(std::uint32_t id) const;
    std::uint8_t team(std::uint32_t id) const;
    bool frozen(std::uint32_t id) const;
    bool dodging(std::uint32_t id) const;
    std::size_t playing() const;
    std::vector<std::uint32_t> live() const;
    std::vector<std::pair<std::uint32_t, Vec3>> bodies() const;
    std::vector<Hacker> hackers() const;

    // Changes; an unknown id changes nothing.
    void set_health(std::uint32_t id, std::uint16_t hp, std::uint16_t max);
    void heal(std::uint32_t id, std::uint16_t amount);
    std::uint16_t hurt(std::uint32_t id, std::uint16_t amount);
    std::uint64_t freeze(std::uint32_t id, std::uint64_t ms);
    void thaw(std::uint32_t id);
    void add_score(std::uint32_t id, std::int64_t delta);
    void set_score(std::uint32_t id, std::int64_t value);
    void progress(std::uint32_t id, std::uint32_t step, std::uint32_t target);
    void goal(std::uint32_t id, std::optional<Vec3> point);
    void hint(std::uint32_t id, std::string text);
    void push(std::uint32_t id, Vec3 impulse);
    void respawn(std::uint32_t id, Vec3 position);
    void fx(FxKind kind, Vec3 position, float size, std::uint32_t color);
    void finish(std::uint32_t id);
    // `reason` must be static text (a code such as "FELL"); events keep it unowned.
    void eliminate(std::uint32_t id, std::string_view reason);
    std::vector<show::Strike> strikes();
};

}  // namespace kovali_gameplay
