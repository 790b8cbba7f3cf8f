/*
 * Checks when the city counts as settled and that each change of that state is told once. The
 * stream's counters are written by hand, so nothing has to load. Without an atlas, good counters
 * and a player position are enough for city_settled; a regional world also needs the chunks around
 * the player to be resident.
 */
#include "kovali/city/city_settle.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using city_stream::city_settled;
using city_stream::CityStream;
using city_stream::CityStreamStats;
using city_stream::SettleWatch;
using world_chunks::WorldChunks;

CityStreamStats settled_stats() {
    CityStreamStats s;
    s.planned = 4;
    s.ready = 4;
    return s;
}

const glm::vec3 here(128.0f, 0.0f, 128.0f);

TEST(CitySettle, WholeCitySettlesOnceEverythingPlannedIsInAroundAPlayer) {
    CityStream city;
    const WorldChunks no_atlas;
    city.stats = settled_stats();
    EXPECT_TRUE(city_settled(city, no_atlas, here));
    EXPECT_FALSE(city_settled(city, no_atlas, std::nullopt)) << "no player entity yet";
    struct Row {
        const char* name;
        std::function<void(CityStreamStats&)> change;
    };
    // In the first row planned and ready are still equal, at 0, so equality alone must not pass
    // for settled. The other rows spoil one counter each.
    for (const Row& row : {Row{"nothing_planned", [](auto& s) { s.planned = s.ready = 0; }},
                           Row{"a_scene_not_spawned", [](auto& s) { s.ready = 3; }},
                           Row{"a_load_in_flight", [](auto& s) { s.loads = 1; }},
                           Row{"a_proxy_pending", [](auto& s) { s.pending_proxies = 1; }},
                           Row{"a_scene_failed", [](auto& s) { s.failed = 1; }}}) {
        // Start again from a settled state, or one row's change would carry over and hide the
        // next.
        city.stats = settled_stats();
        row.change(city.stats);
        EXPECT_FALSE(city_settled(city, no_atlas, here)) << row.name;
    }
}

TEST(CitySettle, RegionalWorldWaitsForTheChunksAroundThePlayer) {
    const fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    const auto atlas =
        std::make_shared<const kovali::world_contract::regions::WorldAtlas>(world.atlas);
    const auto catalog =
        std::make_shared<const kovali::world_contract::AssetCatalog>(fixtures::catalog());
    CityStream city;
    city.install_atlas(fixtures::catalog(), fixtures::presentation(), atlas);
    WorldChunks chunks;
    // The generation is read after install_atlas, which raises it, so the chunks belong to the
    // same install as the city.
    chunks.install(city.generation, atlas, catalog);
    city.stats = settled_stats();
    EXPECT_FALSE(city_settled(city, chunks, here))
        << "the stream is idle but no chunk around the player is resident";
}

TEST(CitySettle, WatchTellsEachTurnOnce) {
    using Turn = SettleWatch::Turn;
    struct Step {
        bool settled;
        Turn told;
    };
    // One watch runs through all the steps and starts out unsettled, so the opening false is no
    // turn.
    SettleWatch watch;
    const std::vector<Step> steps{
        {false, Turn::none},   {true, Turn::settled},    {true, Turn::none},
        {true, Turn::none},    {false, Turn::unsettled}, {false, Turn::none},
        {true, Turn::settled}, {true, Turn::none},       {false, Turn::unsettled}};
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(watch.turn(steps[i].settled), steps[i].told) << "update " << i;
}

}  // namespace
