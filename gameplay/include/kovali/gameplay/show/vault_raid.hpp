// Vault Raid: two teams each guard a vault of cells at one end of the deck and steal from the
// other's, one cell at a time. A touch from the robbed team sends a carried cell home; a sentry's
// rotating beam strips low carriers, and guards patrol the vault of a team with nobody in play.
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

namespace kovali_gameplay::show::vault_raid {

// The z of team k's vault centre.
float vault_z(std::uint8_t team);

struct Guard {
    std::uint8_t team;  // the team whose vault it guards
    std::uint8_t n;     // patrol slot, 0..2
    float x;
    float z;
    float vx;
    float vz;
    std::uint64_t t;  // when x and z were set
    bool hot;         // chasing a thief

    // Where the guard is at now: carried along its velocity for at most 400 ms.
    Vec3 at(std::uint64_t now) const;

    friend bool operator==(const Guard&, const Guard&) = default;
};

// The sentry's beams at now, as vectors from the deck centre (one, and two from 50 s).
std::vector<Vec3> beams(std::uint64_t now);
// Patrol slot n's point round team k's vault at now.
Vec3 patrol(std::uint8_t team, std::uint8_t n, std::uint64_t now);

struct State {
    std::array<std::uint8_t, 2> cells;            // in the vaults of team 0 and team 1
    std::map<std::uint32_t, std::uint8_t> carry;  // carriers and their cell's origin team
    std::vector<Guard> guards;
    std::map<std::uint32_t, std::uint64_t> held;  // frozen by a strip until
    std::map<std::uint32_t, std::uint8_t> side;   // every enrolled pawn's team
    // Not saved.
    std::map<std::uint32_t, std::uint64_t> banked;
    std::map<std::uint32_t, std::uint64_t> tags;
    std::map<std::uint32_t, std::uint64_t> immune;  // cannot steal or be caught until
    bool concluded;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t now, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Sends the pawn's carried cell home and freezes it for ms, then 800 ms of immunity.
    void strip(World& world, std::uint32_t id, std::uint64_t ms);
    // Scores and finishes every pawn still playing, once.
    void conclude(World& world);
    // Whether a run from p into team v's vault and back at 12 m/s stays clear of its guards.
    bool gap(Vec3 p, std::uint8_t v, std::uint64_t now) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void patrols(World& world);
    void move_guards(World& world, const std::vector<std::pair<std::uint32_t, Vec3>>& bodies);
    std::int64_t play_score(std::uint32_t id) const;
};

}  // namespace kovali_gameplay::show::vault_raid

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::vault_raid::Guard> {
    using Guard = kovali_gameplay::show::vault_raid::Guard;
    static constexpr std::string_view name = "Guard";
    static constexpr auto fields =
        std::make_tuple(field("team", &Guard::team), field("n", &Guard::n), field("x", &Guard::x),
                        field("z", &Guard::z), field("vx", &Guard::vx), field("vz", &Guard::vz),
                        field("t", &Guard::t), field("hot", &Guard::hot));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::vault_raid::State> {
    using State = kovali_gameplay::show::vault_raid::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("cells", &State::cells), field("carry", &State::carry),
        field("guards", &State::guards), field("held", &State::held), field("side", &State::side));
    // Origins, sides and guard teams index the two-team tables.
    static std::optional<std::string> check(const State& s);
};
