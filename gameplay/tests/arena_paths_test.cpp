/*
 * Checks where the arena layout helpers put things: the orbs of a course, the waypoints of the
 * maze and courier routes, and the detour that nav_walls picks around a wall. Expected coordinates
 * are written out as numbers, so a moved step, roof or wall shows up here as a changed value.
 * Where the session has a shifted origin, its x and z are added and its height is not. The wall
 * cases build their own single-wall courses through one_wall and do not depend on a real layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovali/gameplay/arena/course.hpp"
#include "kovali/gameplay/arena/paths.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay {
namespace {

// Compares each axis with EXPECT_FLOAT_EQ, which allows a few rounding steps, because positions
// are float sums that need not match the written decimals bit for bit.
void expect_near(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

// Keeps the list order, so comparing ids checks the order of the orbs as well as their presence.
std::vector<std::string> ids(const std::vector<arena::OrbSpot>& spots) {
    std::vector<std::string> out;
    for (const auto& spot : spots)
        out.push_back(spot.id);
    return out;
}

TEST(ArenaOrbSpots, StepClimbs) {
    const Session obby(Kind::SkylineObby, "g", {}, 1);
    const auto spots = arena::orb_spots(obby);
    // The numbering skips s3 and s6, so an index is not the number in the id: spots[2] is
    // lantern-s4.
    EXPECT_EQ(ids(spots),
              (std::vector<std::string>{"lantern-s1", "lantern-s2", "lantern-s4", "lantern-s5",
                                        "lantern-s7", "lantern-s8", "lantern-s9"}));
    expect_near(spots.front().pos, {1.2f, 3.75f, -6.2f}, "first obby orb");
    expect_near(spots.back().pos, {1.2f, 12.55f, -31.8f}, "last obby orb");
    EXPECT_EQ(ids(arena::orb_spots(Session(Kind::RisingTide, "g", {}, 1))), ids(spots));

    const auto vanishing = arena::orb_spots(Session(Kind::VanishingSteps, "g", {}, 1));
    ASSERT_EQ(vanishing.size(), 7u);
    // Compared with the obby's first orb at the same x and z, lantern-s1 hangs lower here, at 2.95
    // and not 3.75, so equal ids do not mean equal positions across kinds.
    expect_near(vanishing[1].pos, {-1.2f, 2.35f, -9.4f}, "lantern-s2 over a low step");
    expect_near(vanishing[0].pos, {1.2f, 2.95f, -6.2f}, "lantern-s1 over a high step");
}

TEST(ArenaOrbSpots, RoofsAndGapsAlternate) {
    const auto spots = arena::orb_spots(Session(Kind::RooftopRush, "g", {}, 1));
    // Seven roofs and the six gaps between them make 13: roof k sits at index 2k and gap k at 2k +
    // 1, so index 3 is g1 and index 12 is r6.
    ASSERT_EQ(spots.size(), 13u);
    EXPECT_EQ(spots[0].id, "lantern-r0");
    EXPECT_EQ(spots[1].id, "lantern-g0");
    EXPECT_EQ(spots[3].id, "lantern-g1");
    EXPECT_EQ(spots[12].id, "lantern-r6");
    expect_near(spots[1].pos, {0, 3.15f, -5.65f}, "gap after the first roof");
    expect_near(spots[3].pos, {0, 3.75f, -10.95f}, "gap after a tall roof");
    expect_near(spots[12].pos, {0, 2.75f, -34.8f}, "last roof");
}

TEST(ArenaOrbSpots, OtherRowsAndTheOrigin) {
    const Vec3 origin{100, 60, -40};
    const auto laser = arena::orb_spots(Session(Kind::LaserAlley, "g", origin, 1));
    ASSERT_EQ(laser.size(), 5u);
    EXPECT_EQ(laser[4].id, "lantern-l4");
    // Offsets 0 and -4 become x 100 and z -44, while 1.05 stays as it is and does not become
    // 61.05.
    expect_near(laser[4].pos, {100, 1.05f, -44}, "heights ignore the origin");

    const auto red = arena::orb_spots(Session(Kind::RedLightRun, "g", {}, 1));
    ASSERT_EQ(red.size(), 6u);
    // Rooftop gaps use the same lantern-g ids, so an id names an orb only within its kind.
    EXPECT_EQ(red[5].id, "lantern-g5");
    expect_near(red[5].pos, {2.2f, 1.05f, -38.5f}, "last red-light orb");

    const auto maze = arena::orb_spots(Session(Kind::NeonMaze, "g", {}, 1));
    EXPECT_EQ(ids(maze), (std::vector<std::string>{"lantern-m1", "lantern-m3", "lantern-m5",
                                                   "lantern-m7", "lantern-m9"}));
    expect_near(maze[0].pos, {4.6f, 1.05f, -6.0f}, "first maze orb");

    for (Kind kind : {Kind(Kind::HiddenRelic), Kind(Kind::LanternHunt), Kind(Kind::HotPotato),
                      Kind(Kind::MeteorShower), Kind(Kind::GlassCrossing), Kind(Kind::BeaconChase),
                      Kind(Kind::CheckpointSprint), Kind(Kind::MeteorStorm)}) {
        EXPECT_TRUE(arena::orb_spots(Session(kind, "g", {}, 1)).empty()) << int(kind.value());
    }
}

TEST(ArenaPaths, MazeAndCourierWaypoints) {
    const Session s(Kind::NeonMaze, "g", {10, 5, -20}, 1);
    const auto maze = arena::maze_path(s);
    ASSERT_EQ(maze.size(), 11u);
    expect_near(maze[0], {14.6f, 0.85f, -24.2f}, "first maze waypoint");
    expect_near(maze[10], {10, 0.85f, -60}, "the exit");
    // The courier route is asked of a maze session: what shifts it here is the origin, with 10 - 4
    // giving x 6 and -20 - 7 giving z -27.
    const auto courier = arena::courier_path(s);
    ASSERT_EQ(courier.size(), 10u);
    expect_near(courier[0], {6, 0.85f, -27}, "the crystal");
    expect_near(courier[5], {14, 0.85f, -57}, "the deposit");
    // The way back mirrors the way out around the deposit at index 5: 5 + k equals 5 - k, so 6
    // matches 4 and 9 matches 1. The crystal at index 0 is not visited again.
    EXPECT_EQ(courier[6], courier[4]);
    EXPECT_EQ(courier[9], courier[1]) << "back the same way";
}

// Centre x -1.8 with a half width of 3.1 covers x -4.9 to 1.3 and leaves the gap on the right;
// +1.8 mirrors that. Solidity and role are parameters because nav_walls needs both to treat an
// object as a wall.
std::vector<ArenaObject> one_wall(const Session& s, float x, float z, bool solid = true,
                                  const char* role = "wall") {
    return {arena::obj(s, "w", "box", {x, 1.5f, z}, {3.1f, 1.5f, 0.4f}, role, solid, 0)};
}

TEST(ArenaNavWalls, AroundTheNearestWallBetween) {
    const Session s(Kind::HiddenRelic, "g", {}, 1);
    const Vec3 target{0, 0.85f, -20};
    EXPECT_EQ(arena::nav_walls(s, {0, 0.85f, 0}, target, {}), target);
    EXPECT_EQ(arena::nav_walls(s, {0, 0.85f, 0}, target, one_wall(s, -1.8f, -7, false)), target)
        << "a wall that does not block";
    EXPECT_EQ(arena::nav_walls(s, {0, 0.85f, 0}, target, one_wall(s, -1.8f, -7, true, "roof")),
              target)
        << "a solid that is no wall";
    EXPECT_EQ(arena::nav_walls(s, {0, 0.85f, 0}, target, one_wall(s, -1.8f, -25)), target)
        << "a wall beyond the target";

    // Waypoints lie 1.8 m either side of the wall's z: -7 + 1.8 is -5.2 in front and -7 - 1.8 is
    // -8.8 beyond.
    expect_near(arena::nav_walls(s, {0, 0.85f, 0}, target, one_wall(s, -1.8f, -7)),
                {4.8f, 0.85f, -5.2f}, "before the wall, in line with its gap on the right");
    expect_near(arena::nav_walls(s, {4.5f, 0.85f, -5}, target, one_wall(s, -1.8f, -7)),
                {4.8f, 0.85f, -8.8f}, "in the gap: beyond the wall");
    expect_near(arena::nav_walls(s, {0, 0.85f, 0}, target, one_wall(s, 1.8f, -7)),
                {-4.8f, 0.85f, -5.2f}, "a wall on the right leaves its gap on the left");
    // Walking towards larger z swaps the sides, so -8.8 is now the near one.
    expect_near(arena::nav_walls(s, {0, 0.85f, -20}, {0, 0.85f, 0}, one_wall(s, -1.8f, -7)),
                {4.8f, 0.85f, -8.8f}, "walking back up the course");

    // A start up to 0.7 m past a wall still counts it.
    expect_near(arena::nav_walls(s, {0, 0.85f, -0.5f}, target, one_wall(s, -1.8f, 0)),
                {4.8f, 0.85f, 1.8f}, "0.5 m past");
    // The limit itself is excluded: at exactly 0.7 m past, the wall is behind the walker and the
    // target comes back unchanged.
    EXPECT_EQ(arena::nav_walls(s, {0, 0.85f, -0.7f}, target, one_wall(s, -1.8f, 0)), target)
        << "0.7 m past";

    // The far wall is listed first on purpose. Taking the first entry would give x -4.8 and z
    // -13.2.
    std::vector<ArenaObject> two = one_wall(s, 1.8f, -15);
    two.push_back(one_wall(s, -1.8f, -7)[0]);
    expect_near(arena::nav_walls(s, {0, 0.85f, 0}, target, two), {4.8f, 0.85f, -5.2f},
                "the nearer wall first, wherever it is listed");
}

}  // namespace
}  // namespace kovali_gameplay
