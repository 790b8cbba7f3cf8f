// "Paper Trail": the crew touches a shared chain of up to ten rooftop beacons, taken from the
// run's route, in order; the last touch finishes everyone still in play.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::rooftop_run {

struct State {
    static constexpr std::size_t kMaxBeacons = 10;

    std::vector<Vec3> route;  // the beacons, stage coordinates
    std::uint32_t next;       // the next beacon to touch: the number touched

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::rooftop_run

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::rooftop_run::State> {
    using State = kovali_gameplay::mission::rooftop_run::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("route", &State::route), field("next", &State::next));
};
