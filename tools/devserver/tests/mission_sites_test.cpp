// The mission sites a served city lists in its "missions.json".

#include "mission_sites.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kovali/assetgen/mission_sites.hpp"
#include "kovali/gameplay/mission/brief.hpp"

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

// The demo city's sites all read, each terminal stands on the pavement in front of its door,
// and the open-city missions and the jobs have their courses.
TEST(MissionSites, TheDemoCityListsItsSites) {
    const kovali::assetgen::File file = kovali::assetgen::demo_missions_document();
    EXPECT_EQ(file.path, "missions.json");
    const auto city = parse_mission_city(std::string(file.bytes.begin(), file.bytes.end()));
    ASSERT_TRUE(city) << city.error();
    ASSERT_EQ(city->sites.size(), kovali::assetgen::demo_sites.size());
    for (const SiteSpot& site : city->sites) {
        EXPECT_NEAR(std::abs(site.door.x), 7.9f, 1e-4f) << site.mission_id << ": on a facade";
        EXPECT_LT(std::abs(site.terminal.x), std::abs(site.door.x)) << site.mission_id;
        EXPECT_LE(std::hypot(site.door.x - site.terminal.x, site.door.z - site.terminal.z), 3.0f);
        if (site.counter) {
            EXPECT_GT(
                std::hypot(site.counter->x - site.terminal.x, site.counter->z - site.terminal.z),
                3.0f)
                << "V at the counter buys rather than starts the mission";
        }
    }
    // The game words a site's hint within 9 m of its door or terminal before any shop offer:
    // at the counter no site may be that near, or its "Buy" prompt never shows.
    for (const SiteSpot& shop : city->sites) {
        if (!shop.counter)
            continue;
        for (const SiteSpot& site : city->sites)
            for (const Vec3 spot : {site.door, site.terminal})
                EXPECT_GT(std::hypot(shop.counter->x - spot.x, shop.counter->z - spot.z), 9.0f)
                    << site.mission_id;
    }
    EXPECT_FALSE(city->sites[2].route.empty()) << "the paper trail's beacons";
    EXPECT_FALSE(city->sites[3].route.empty()) << "the delivery's door";
    EXPECT_FALSE(city->route.empty()) << "job tasks";
    // Every mission can be started at a terminal of its own, and no two terminals are so near
    // that standing at one starts the other's mission.
    for (const auto& brief : kovali_gameplay::mission::briefs()) {
        const auto site = std::ranges::find(city->sites, brief.id, &SiteSpot::mission_id);
        ASSERT_NE(site, city->sites.end()) << brief.id << " has no site";
        if (brief.id == "street_race") {
            EXPECT_GE(site->route.size(), 2u) << "a lap needs two gates";
        }
    }
    // The game words a site's hint within 9 m: at the spawn, where the street's runs start,
    // none shows.
    for (const SiteSpot& site : city->sites)
        for (const Vec3 spot : {site.door, site.terminal})
            EXPECT_GT(std::hypot(spot.x, spot.z), 9.0f) << site.mission_id << " by the spawn";
    for (std::size_t i = 0; i < city->sites.size(); ++i)
        for (std::size_t j = i + 1; j < city->sites.size(); ++j) {
            const Vec3 a = city->sites[i].terminal;
            const Vec3 b = city->sites[j].terminal;
            EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), 6.0f)
                << city->sites[i].mission_id << " and " << city->sites[j].mission_id;
        }
}

}  // namespace
}  // namespace devserver
