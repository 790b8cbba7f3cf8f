// "Block Sprint": the crew laps a city block by car through up to eight junction gates taken
// from the run's route. The first pass of the start gate starts the clock; the lap closes at the
// start gate and scores by the lap's average speed. Not the show game of the same id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"

namespace kovali_gameplay::mission::street_race {

// The lap score: 250 at 9 m/s or slower up to 500 at 24 m/s or faster.
std::int64_t lap_score(float length_m, std::uint64_t lap_ms);

struct State {
    static constexpr std::size_t kMaxGates = 8;
    static constexpr float kGateRadius = 16.0f;

    std::vector<Vec3> route;               // the gates, stage coordinates; gate 0 starts
    std::uint32_t passed;                  // gate passes so far, the start pass included
    std::optional<std::uint64_t> started;  // show time of the first start pass
    float length;                          // the closed loop through the gates, ground plane

    static State make(std::uint64_t seed);
    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    show::Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;
};

}  // namespace kovali_gameplay::mission::street_race

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::mission::street_race::State> {
    using State = kovali_gameplay::mission::street_race::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("route", &State::route), field("passed", &State::passed),
                        field("started", &State::started), field("length", &State::length));
};
