// Flag Hunt: a flag lies on a district site; whoever carries it to the extraction point wins at
// once. A rival who touches the carrier steals it, and in small shows hunter drones knock it loose.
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

namespace kovali_gameplay::show::flag_hunt {

struct State {
    std::uint64_t seed;
    Vec3 flag;  // while carried: the carrier's last position at height 0
    std::optional<std::uint32_t> carrier;
    Vec3 extract;
    std::uint64_t locked_until;  // no pick-up, steal or drone catch before this
    std::vector<Vec3> drones;    // y stays 0
    bool ready;                  // flag and extraction placed
    bool over;                   // the flag reached the extraction point
    // Not saved: each player's total carrying time in ms.
    std::map<std::uint32_t, std::uint64_t> carried;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // 60 and 8 points for every second the player carried the flag, at most 300.
    std::int64_t carry_score(std::uint32_t id) const;

    friend bool operator==(const State&, const State&) = default;

  private:
    void carry(World& world, std::uint32_t c);
    void guide(World& world) const;
};

}  // namespace kovali_gameplay::show::flag_hunt

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::flag_hunt::State> {
    using State = kovali_gameplay::show::flag_hunt::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields = std::make_tuple(
        field("seed", &State::seed), field("flag", &State::flag), field("carrier", &State::carrier),
        field("extract", &State::extract), field("locked_until", &State::locked_until),
        field("drones", &State::drones), field("ready", &State::ready),
        field("over", &State::over));
};
