// The mission sites a served city lists in its "missions.json".

#include "mission_sites.hpp"

#include <gtest/gtest.h>

namespace devserver {
namespace {

TEST(MissionSites, ReadsSitesAndSkipsWhatIsNoSite) {
    const auto city = parse_mission_city(R"({
        "route": [[0, 0, -24], [0, "x", 0], [0, 0, 24]],
        "sites": [
            {"mission_id": "drone_nest", "door": [8, 0, 8], "terminal": [6.5, 0, 8],
             "counter": [6.5, 0, 13]},
            {"mission_id": "gauntlet", "door": [8, 0, 8], "terminal": [6.5, 0, 8]},
            {"mission_id": "ghost_grid", "door": [8, 0], "terminal": [6.5, 0, 8]},
            {"mission_id": "signal_theft", "door": [8, 0, 1e39], "terminal": [6.5, 0, 8]},
            {"door": [8, 0, 8], "terminal": [6.5, 0, 8]},
            "drone_nest",
            {"mission_id": "rooftop_run", "door": [-8, 0, 0], "terminal": [-6.5, 0, 0],
             "route": [[0, 0, 1], [0, 0, 2]]}
        ]})");
    ASSERT_TRUE(city) << city.error();
    ASSERT_EQ(city->sites.size(), 2u);
    EXPECT_EQ(city->sites[0].mission_id, "drone_nest");
    EXPECT_EQ(city->sites[0].terminal, (Vec3{6.5f, 0.0f, 8.0f}));
    ASSERT_TRUE(city->sites[0].counter);
    EXPECT_EQ(city->sites[1].mission_id, "rooftop_run");
    EXPECT_FALSE(city->sites[1].counter);
    EXPECT_EQ(city->sites[1].route.size(), 2u);
    EXPECT_EQ(city->route.size(), 2u) << "the point that is no point is left out";
}

TEST(MissionSites, RefusesWhatIsNoSiteList) {
    for (const char* text : {"", "[]", "{}", R"({"sites": 3})", "{\"sites\": ["})
        EXPECT_FALSE(parse_mission_city(text)) << text;
}

TEST(MissionSites, KeepsSixteenSites) {
    std::string text = R"({"sites": [)";
    for (int i = 0; i < 20; ++i)
        text += std::string(i ? "," : "") +
                R"({"mission_id": "drone_nest", "door": [0, 0, 0], "terminal": [0, 0, 1]})";
    text += "]}";
    const auto city = parse_mission_city(text);
    ASSERT_TRUE(city);
    EXPECT_EQ(city->sites.size(), kMaxSites);
}

}  // namespace
}  // namespace devserver
