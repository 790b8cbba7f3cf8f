// Whole arena games through the simulation harness: every kind plays to its end, the same seed
// gives the same events, every contestant ends once, with a finish or one of its kind's codes,
// the views on the way read back equal, and where the guide leads a simulated body through the
// course, a bot following it finishes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay {
namespace {

using show::sim::Sim;
using show::sim::Steer;

struct Case {
    Kind kind;
    std::set<std::string_view> codes;  // besides "LEFT_ARENA" and "TIME_EXPIRED"
    // A lone bot following its guide gets through; none where it depends on the seed.
    std::optional<bool> solo_finishes;
};

const Case kCases[] = {
    {Kind::SkylineObby, {"FELL_FROM_STEP"}, true},
    {Kind::RooftopRush, {"FELL_BETWEEN_ROOFS"}, true},
    {Kind::HiddenRelic, {}, true},
    {Kind::LanternHunt, {}, true},
    {Kind::NeonTag, {}, true},
    {Kind::CrownChase, {}, true},
    {Kind::HotPotato, {"CHARGE_BURST"}, true},
    {Kind::ButtonMayhem, {"UNSAFE_BUTTON_LANE", "ACTIVE_BUTTON_LANE"}, true},
    {Kind::RisingTide, {"FELL_FROM_STEP", "CAUGHT_BY_TIDE"}, true},
    {Kind::LaserAlley, {"LASER_CONTACT"}, true},
    {Kind::MeteorShower, {"METEOR_IMPACT", "METEOR_IMPACTS"}, true},
    {Kind::VanishingSteps, {"FELL_FROM_STEP"}, true},
    // The guide cannot know the fragile tiles: three wrong guesses end the crossing.
    {Kind::GlassCrossing, {"FRAGILE_GLASS", "FELL_FROM_GLASS"}, std::nullopt},
    {Kind::RedLightRun, {"MOVED_ON_RED"}, true},
    {Kind::NeonSweeper, {"SWEEPER_HITS"}, true},
    {Kind::CrystalCourier, {}, true},
    // The bot jumps at the approach spot, too early to clear the higher rings.
    {Kind::SkyRings, {}, false},
    {Kind::KingOfRoof, {}, true},
    {Kind::BeaconChase, {"MISSED_BEACONS"}, true},
    {Kind::NeonMaze, {}, true},
};

struct Played {
    std::vector<Event> events;
    std::size_t views = 0;  // views read back equal on the way
};

// Plays the game with every bot on its guide, reading a view back every second.
Played play(Kind kind, std::uint64_t seed, std::uint32_t count) {
    Sim sim(kind, seed, count);
    Played out;
    const auto automatic = [](std::uint32_t) { return Steer::Auto(); };
    while (sim.playing() > 0 && sim.t < kind.spec().duration_ms + 1000) {
        if (sim.t % 1000 == 0) {
            const GameView view = sim.session.view();
            const auto written = write_game_view(view);
            EXPECT_TRUE(written) << kind.name() << " at " << sim.t;
            const auto back = read_game_view(written ? written->dump() : "");
            EXPECT_TRUE(back && *back == view) << kind.name() << " at " << sim.t;
            ++out.views;
        }
        sim.step(automatic);
    }
    out.events = std::move(sim.events);
    return out;
}

TEST(ArenaSimGames, EveryKindPlaysToItsEnd) {
    ASSERT_EQ(std::size(kCases), 20u);
    for (const Case& c : kCases) {
        for (const std::uint64_t seed : {3u, 1234567u}) {
            for (const std::uint32_t count : {1u, 3u}) {
                SCOPED_TRACE(fmt::format("{} seed {} players {}", c.kind, seed, count));
                const Played first = play(c.kind, seed, count);
                EXPECT_EQ(play(c.kind, seed, count).events, first.events) << "not repeatable";
                EXPECT_GT(first.views, 0u);
                std::map<std::uint32_t, int> ends;
                bool finished = false;
                for (const Event& e : first.events) {
                    if (const auto* f = std::get_if<Finished>(&e)) {
                        ends[f->id] += 1;
                        finished = true;
                        EXPECT_GT(f->score, 0);
                        continue;
                    }
                    const auto& out = std::get<Eliminated>(e);
                    ends[out.id] += 1;
                    EXPECT_TRUE(c.codes.contains(out.reason) || out.reason == "LEFT_ARENA" ||
                                out.reason == "TIME_EXPIRED")
                        << out.reason;
                }
                EXPECT_EQ(ends.size(), count) << "everyone ends";
                for (const auto& [id, n] : ends)
                    EXPECT_EQ(n, 1) << "player " << id << " ends once";
                if (count == 1 && c.solo_finishes) {
                    EXPECT_EQ(finished, *c.solo_finishes);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kovali_gameplay
