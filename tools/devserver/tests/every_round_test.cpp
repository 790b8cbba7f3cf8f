// Every arena and classic kind is played to a result: on an arena course a player steered by
// its input the way the game's guide points (its jumps passed on) beside bots, in a classic
// game bots alone. The courses that must be climbed are finished only with the jump.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_round.hpp"
#include "kovali/gameplay/game_view.hpp"

namespace {

namespace gp = kovali_gameplay;
using devserver::GameRound;
using devserver::Mover;

constexpr std::uint32_t kPlayer = 1;

// The input a person following the game's guide gives: toward the goal, jumping when told.
Mover guided(const GameRound& round, bool jumps) {
    Mover mover;
    mover.id = kPlayer;
    const gp::GameView view = round.session().view();
    if (!view.arena)
        return mover;
    for (const gp::ArenaAgent& agent : view.arena->agents) {
        if (agent.player_id != kPlayer)
            continue;
        mover.jump = jumps && agent.jump;
        for (const devserver::Place& place : round.places()) {
            if (place.id != kPlayer || !agent.goal)
                continue;
            const float dx = agent.goal->x - place.feet.x;
            const float dz = agent.goal->z - place.feet.z;
            const float d = std::hypot(dx, dz);
            if (d > 0.3f) {
                mover.steer_x = dx / d;
                mover.steer_z = dz / d;
            }
        }
    }
    return mover;
}

// Plays the round to its end; the player guided on a course, the bots on their own.
GameRound play(gp::Kind kind, bool jumps) {
    const bool course = kind.is_arena();
    std::vector<std::uint32_t> ids{2, 3, 4};
    std::vector<std::uint32_t> players;
    if (course) {
        ids.insert(ids.begin(), kPlayer);
        players.push_back(kPlayer);
    }
    GameRound round(kind, "r", 7, ids, players);
    while (!round.over()) {
        if (course) {
            const Mover mover = guided(round, jumps);
            round.tick(std::span(&mover, 1));
        } else {
            round.tick({});
        }
    }
    return round;
}

class EveryRound : public testing::TestWithParam<gp::Kind> {};

TEST_P(EveryRound, IsPlayedToAResult) {
    const gp::Kind kind = GetParam();
    const GameRound round = play(kind, true);
    EXPECT_LE(round.elapsed(), kind.spec().duration_ms + 1000);
    const std::vector<devserver::Standing> standings = round.standings();
    ASSERT_EQ(standings.size(), round.ids().size());
    for (std::size_t i = 0; i < standings.size(); ++i) {
        EXPECT_EQ(standings[i].placement, i + 1);
        if (i > 0 && standings[i].finished) {
            EXPECT_TRUE(standings[i - 1].finished) << "finishers rank above the rest";
        }
    }
}

std::vector<gp::Kind> arena_and_classic() {
    std::vector<gp::Kind> kinds;
    for (const gp::KindSpec& spec : gp::catalogue())
        if (spec.kind.is_arena() || spec.kind.is_classic())
            kinds.push_back(spec.kind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(CityGames, EveryRound, testing::ValuesIn(arena_and_classic()),
                         [](const auto& info) { return std::string(info.param.name()); });

// The climbing courses: the player that jumps when the guide says so finishes; the same player
// whose jumps never reach the course does not.
TEST(JumpCourses, AreFinishedOnlyWithTheJump) {
    for (const gp::Kind kind : {gp::Kind::SkylineObby, gp::Kind::RisingTide,
                                gp::Kind::VanishingSteps, gp::Kind::RooftopRush}) {
        for (const bool jumps : {true, false}) {
            const GameRound round = play(kind, jumps);
            EXPECT_EQ(round.state_of(kPlayer) == 1, jumps)
                << kind.name() << (jumps ? " with" : " without") << " the jump";
        }
    }
}

}  // namespace
