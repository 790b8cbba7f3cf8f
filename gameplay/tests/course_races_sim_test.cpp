// The race shows played out on the harness with every runner on the game's own guide: each
// runner reaches the finish, on the rim courses and through the harness's city sites alike.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <variant>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay {
namespace {

using show::sim::Sim;
using show::sim::Steer;

struct Race {
    Kind kind;
    const char* name;
    std::uint32_t step;  // the step counter of a runner who finished
};

const Race kRaces[] = {
    {Kind::Circuit, "Circuit", 24},     {Kind::Switchback, "Switchback", 5},
    {Kind::Overdrive, "Overdrive", 24}, {Kind::StreetRace, "StreetRace", 98},
    {Kind::Courier, "Courier", 2},
};

class CourseRaceSim : public ::testing::TestWithParam<Race> {};

TEST_P(CourseRaceSim, EveryGuidedRunnerFinishes) {
    const Race& race = GetParam();
    for (std::uint64_t seed : {1ull, 3ull, 0x5eed5eedull}) {
        for (std::uint32_t players : {1u, 2u, 6u}) {
            Sim sim(race.kind, seed, players);
            sim.run([](std::uint32_t) { return Steer::Auto(); });
            const std::string what = fmt::format("seed {} players {}", seed, players);
            EXPECT_LT(sim.t, race.kind.spec().duration_ms) << what;
            std::uint32_t finished = 0;
            for (const Event& e : sim.events)
                finished += std::holds_alternative<Finished>(e) ? 1 : 0;
            EXPECT_EQ(finished, players) << what;
            for (const Pawn& p : sim.session.live->pawns) {
                EXPECT_EQ(p.out, 1) << what << " pawn " << p.id;
                EXPECT_GE(p.step, race.step) << what << " pawn " << p.id;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Races, CourseRaceSim, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovali_gameplay
