// The landing pads the devserver lists against the demo city it serves: those on the city's
// ground stand where a taxi can land, on a street piece and clear of everything else placed
// there, away from the mission terminals and the spawn.

#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kovali/assetgen/mission_sites.hpp"
#include "kovali/assetgen/world_files.hpp"
#include "traffic.hpp"

namespace {

namespace assetgen = kovali::assetgen;
using nlohmann::json;

json document(std::string_view path) {
    for (const assetgen::File& file : assetgen::demo_city_documents())
        if (file.path == path)
            return json::parse(file.bytes.begin(), file.bytes.end());
    ADD_FAILURE() << "no " << path;
    return json::object();
}

// A placed module's footprint on the ground, turned by its quarter turns.
struct Footprint {
    std::string asset;
    std::string kind;
    float x, z, half_x, half_z;

    [[nodiscard]] bool holds(float px, float pz, float margin) const {
        return std::abs(px - x) <= half_x + margin && std::abs(pz - z) <= half_z + margin;
    }
};

std::vector<Footprint> footprints() {
    const json presentation = document("presentation.json");
    const json city = document("city.json");
    std::vector<Footprint> out;
    for (const json& placed : city.at("placements")) {
        for (const json& asset : presentation.at("assets")) {
            if (asset.at("asset_id") != placed.at("asset_id"))
                continue;
            const json& half = asset.at("bounds_half_extents");
            const bool turned = placed.at("yaw_quarters").get<int>() % 2 != 0;
            const json& at = placed.at("translation");
            out.push_back({asset.at("asset_id"), asset.at("kind"), at[0].get<float>(),
                           at[2].get<float>(), half[turned ? 2 : 0].get<float>(),
                           half[turned ? 0 : 2].get<float>()});
        }
    }
    return out;
}

TEST(DemoPads, ThePadsOnTheCitysGroundStandOnAStreetWithRoomToLand) {
    const std::vector<Footprint> placed = footprints();
    ASSERT_FALSE(placed.empty());
    // A landed cabin (1.2 m its half width) and its rider stepping off beside it.
    constexpr float room = 3.0f;
    std::set<std::string> on_ground;
    for (const protocol::AirPad& pad : devserver::Traffic::pads(1).air_pads) {
        const float ground = assetgen::demo_ground_half_size;
        if (std::abs(pad.x) > ground || std::abs(pad.z) > ground)
            continue;
        on_ground.insert(pad.name);
        bool street = false;
        for (const Footprint& f : placed) {
            if (f.kind == "road") {
                street |= f.holds(pad.x, pad.z, 0.0f);
                continue;
            }
            EXPECT_FALSE(f.holds(pad.x, pad.z, room))
                << pad.name << " against the " << f.asset << " at " << f.x << ", " << f.z;
        }
        EXPECT_TRUE(street) << pad.name << " on no street";
        for (const assetgen::DemoSite& site : assetgen::demo_sites)
            EXPECT_GT(std::hypot(pad.x - site.terminal.x, pad.z - site.terminal.z), 6.0f)
                << pad.name << " beside the " << site.mission_id << " terminal";
        EXPECT_GE(std::hypot(pad.x, pad.z), 9.0f) << pad.name << " at the spawn";
    }
    EXPECT_EQ(on_ground, (std::set<std::string>{"Harbour", "Main Street", "Old Town"}));
}

}  // namespace
