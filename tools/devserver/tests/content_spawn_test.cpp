/*
 * Checks where a player starts, first by writing small atlas and city documents to a scratch
 * folder and reading the spawn back from them, then by handing a spawn to a game session and
 * looking at its next update. The atlas wins when its spawn is usable, the city is the fallback,
 * and the origin is the last resort.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "content_spawn.hpp"
#include "game_session.hpp"

namespace {

struct SpawnCase {
    const char* name;
    const char* atlas;  // nullptr: no atlas.json
    const char* city;   // nullptr: no city.json
    float x;
    float z;
};

class ContentSpawn : public testing::TestWithParam<SpawnCase> {};

TEST_P(ContentSpawn, ComesFromTheAtlasElseTheCity) {
    const SpawnCase& c = GetParam();
    // The process id and case name keep test processes running side by side out of each other's
    // folders.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kovali-spawn-" + std::to_string(::getpid()) + "-" + c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (c.atlas)
        std::ofstream(dir / "atlas.json") << c.atlas;
    if (c.city)
        std::ofstream(dir / "city.json") << c.city;
    // The middle number of a spawn is dropped: [5,1,-6] gives x 5 and z -6.
    const auto [x, z] = devserver::content_spawn(dir);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(z, c.z);
    std::filesystem::remove_all(dir);
}

// An atlas spawn of two numbers is passed over for the city's, giving 5 and 6.
INSTANTIATE_TEST_SUITE_P(
    Documents, ContentSpawn,
    testing::Values(SpawnCase{"atlas", R"({"spawn":[128,1,128]})", R"({"spawn":[5,1,6]})", 128,
                              128},
                    SpawnCase{"city", nullptr, R"({"spawn":[5,1,-6]})", 5, -6},
                    SpawnCase{"atlas_unusable", R"({"spawn":[1,2]})", R"({"spawn":[5,1,6]})", 5, 6},
                    SpawnCase{"atlas_not_json", "{", nullptr, 0, 0},
                    SpawnCase{"spawn_not_numbers", nullptr, R"({"spawn":["a",1,"b"]})", 0, 0},
                    SpawnCase{"none", nullptr, nullptr, 0, 0}),
    [](const testing::TestParamInfo<SpawnCase>& info) { return std::string(info.param.name); });

TEST(GameSession, StartsThePlayerAndTheWalkerAtTheSpawn) {
    devserver::GameSession session(1, "vrms/default_female.vrm", true);
    session.start_at({128.0f, 128.0f});
    const protocol::WorldUpdate update = session.next_update(0.05f);
    ASSERT_EQ(update.entities.size(), 2u);
    EXPECT_EQ(update.entities[0].transform->x, 128.0f);
    EXPECT_EQ(update.entities[0].transform->z, 128.0f);
    const auto& walker = *update.entities[1].transform;
    // The walker may be anywhere on its circle, so its distance from the centre is bounded, with
    // 0.01 for rounding.
    EXPECT_LE(std::hypot(walker.x - 128.0f, walker.z - (128.0f + devserver::kWalkerCentreZ)),
              devserver::kWalkerRadius + 0.01f)
        << "the walker loops beside the spawn";
}

}  // namespace
