// Street Race: a race through the open city to one destination picked from the district's sites.
// Any route counts; whoever comes within 14 m first wins.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::street_race {

inline constexpr float kArrival = 14.0f;

struct State {
    std::uint64_t seed;
    std::optional<Vec3> dest;  // relative to the show origin; none before the start
    // Not saved: the closest horizontal distance to the destination each racer has reached.
    std::map<std::uint32_t, float> closest;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    friend bool operator==(const State&, const State&) = default;
};

}  // namespace kovali_gameplay::show::street_race

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::street_race::State> {
    using State = kovali_gameplay::show::street_race::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("dest", &State::dest));
};
