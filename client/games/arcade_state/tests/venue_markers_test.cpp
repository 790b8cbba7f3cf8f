// The venue markers wanted from the round mirror, and the nearest palette colour.
#include "kovali/games/venue_markers.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using namespace arcade_test;
using kovali::ArcadeState;
namespace markers = kovali::venue_markers;
using markers::Wanted;

// The first three rows give index 0 both for an exact entry and for colours one step off it, so no
// exact match is needed. Black gives 7, the index the target tests below expect for a dimmed
// target.
TEST(VenueMarkers, PaletteIndexIsTheNearestColourLowerOnATie) {
    struct Row {
        std::uint32_t rgb;
        std::uint8_t want;
    };
    for (const Row row : std::vector<Row>{
             {0x26ACFF, 0},
             {0x27ADFE, 0},  // one off in each channel
             {0x25ABFF, 0},
             {0x000000, 7},
             {0xFF445E, 4},
             {0x694FFF, 6},
             // Halfway between entries 0 and 5 in the red channel only: 0x26 and 0xF0 differ by
             // 202, so 0x8B is 101 from each; green and blue as far from both.
             {0x8BD2FF, 0},
         })
        EXPECT_EQ(markers::palette_index(row.rgb), row.want) << std::hex << row.rgb;
}

// A venue with its start at z = 0 (half 2) and its finish at z = 40 (half 3), the round r1 of
// `game` live, seen at 10 s by player 7; the player stands at the start.
struct Scene {
    ArcadeState arcade;
    bool tracking = false;
    bool ready = true;
    // Equal to the time passed to observe, so a fresh scene's mirror has age zero; a case makes it
    // stale by moving this forward.
    double now = 10.0;
    // Empty stands for a player whose position is unknown, which hides the pads and rails but not
    // the tracked column.
    std::optional<glm::vec3> position = glm::vec3{0.0F, 0.0F, 0.0F};

    explicit Scene(std::string game = "neon_signal") {
        const protocol::RoundState round = round_state("r1", game, 4);
        const protocol::ArcadeVenue place = venue(game);
        arcade.observe(&round, &place, 7U, 10.0);
    }
    // Reads the fields at the moment of the call, so a test changes them first and calls this
    // last. The braces fill the input by position, so their order matters.
    std::unordered_map<std::string, Wanted> wanted() const {
        return markers::wanted({arcade, tracking, ready, now, position});
    }
    // The reference points into the targets vector, and the next call may reallocate it. Use it
    // within the same statement, or fetch the element again from the view.
    kovali_gameplay::Target& target(std::string id, std::uint32_t colour = 0xFF5DCD) {
        // The view is made on the first target, with the round's own game id, so a scene without
        // targets has no view at all.
        if (!arcade.view) {
            arcade.view.emplace();
            arcade.view->game_id = arcade.round.game_id;
        }
        kovali_gameplay::Target t;
        t.id = std::move(id);
        t.x = 5.0F;
        t.z = 6.0F;
        t.radius = 1.5F;
        t.color = colour;
        t.active = true;
        arcade.view->targets.push_back(t);
        return arcade.view->targets.back();
    }
    // Needs an earlier call to target, since it dereferences the view without creating it.
    void progress(std::uint32_t step, std::vector<std::string> collected = {}) {
        kovali_gameplay::Progress p;
        // The same id the constructor passes to observe, so this is the local player's own
        // progress.
        p.player_id = 7;
        p.step = step;
        p.collected = std::move(collected);
        arcade.view->players.push_back(p);
    }
};

std::vector<std::string> keys(const std::unordered_map<std::string, Wanted>& set) {
    std::vector<std::string> out;
    for (const auto& [key, _] : set)
        out.push_back(key);
    // An unordered map has no fixed iteration order, so the keys are sorted before comparison.
    // Expected lists must be written in that order too: "border--1" precedes "border-1" because
    // '-' sorts before '1'.
    std::ranges::sort(out);
    return out;
}

TEST(VenueMarkers, CoursePadsAndRails) {
    const auto set = Scene().wanted();
    // Stops the test when a key is missing, since the at calls below would throw.
    ASSERT_EQ(keys(set), (std::vector<std::string>{"border--1", "border-1", "finish", "start"}));
    // Centre, size, then palette index. The pad's sides are twice the zone's half size: 2 gives 4
    // here, and 3 gives 6 for the finish.
    EXPECT_EQ(set.at("start"), (Wanted{{0.0F, 0.055F, 0.0F}, {4.0F, 0.08F, 4.0F}, 0}));
    EXPECT_EQ(set.at("finish"), (Wanted{{0.0F, 0.055F, 40.0F}, {6.0F, 0.08F, 6.0F}, 3}));
    // 40 m between the centres plus both half lengths: 45 m, centred at z = 20, at the wider
    // zone's half width.
    EXPECT_EQ(set.at("border--1"), (Wanted{{-3.0F, 0.09F, 20.0F}, {0.12F, 0.12F, 45.0F}, 0}));
    EXPECT_EQ(set.at("border-1"), (Wanted{{3.0F, 0.09F, 20.0F}, {0.12F, 0.12F, 45.0F}, 0}));
}

TEST(VenueMarkers, WhatShowsWhen) {
    struct Case {
        std::string name;
        std::string game;
        std::function<void(Scene&)> set;
        std::vector<std::string> want;
    };
    const std::vector<std::string> course{"border--1", "border-1", "finish", "start"};
    std::vector<std::string> tracked_course = course;
    // Appending keeps the list sorted, as "tracked-venue" comes after "start".
    tracked_course.push_back("tracked-venue");
    const std::vector<Case> cases = {
        {"near", "neon_signal", [](Scene&) {}, course},
        {"179.9 m away", "neon_signal",
         [](Scene& s) {
             // Height does not count: from the start at the origin the straight-line distance
             // would be about 186.7 m, past the limit, yet the course still shows.
             s.position = glm::vec3{0.0F, 50.0F, 179.9F};
         },
         course},
        {"180 m away",
         "neon_signal",
         [](Scene& s) {
             // The limit itself is already too far; the comparison is strict.
             s.position = glm::vec3{180.0F, 0.0F, 0.0F};
         },
         {}},
        {"far but tracked",
         "neon_signal",
         [](Scene& s) {
             s.position = glm::vec3{500.0F, 0.0F, 0.0F};
             s.tracking = true;
         },
         {"tracked-venue"}},
        {"tracked, no position",
         "neon_signal",
         [](Scene& s) {
             s.position.reset();
             s.tracking = true;
         },
         {"tracked-venue"}},
        {"tracked and near", "neon_signal", [](Scene& s) { s.tracking = true; }, tracked_course},
        {"tracked but stale", "neon_signal",
         [](Scene& s) {
             s.tracking = true;
             // The observation is now 1.6 s old, which drops the tracked column but leaves the
             // pads and rails.
             s.now = 11.6;
         },
         course},
        {"world not ready",
         "neon_signal",
         [](Scene& s) {
             // Tracking is on so that the empty result proves readiness overrides it as well as
             // nearness.
             s.tracking = true;
             s.ready = false;
         },
         {}},
        {"venue disabled",
         "neon_signal",
         [](Scene& s) {
             s.tracking = true;
             s.arcade.venue->enabled = false;
         },
         {}},
        {"arena game", "neon_maze", [](Scene& s) { s.tracking = true; }, {"tracked-venue"}},
        {"show", "meteor_storm", [](Scene& s) { s.tracking = true; }, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a new scene, so one case's changes cannot leak into the next.
        Scene scene(c.game);
        c.set(scene);
        EXPECT_EQ(keys(scene.wanted()), c.want) << c.name;
    }
}

TEST(VenueMarkers, TrackedColumnStandsOnTheStart) {
    Scene scene;
    scene.tracking = true;
    // A box 8 m high centred at y = 4 reaches from the ground at 0 up to 8.
    EXPECT_EQ(scene.wanted().at("tracked-venue"),
              (Wanted{{0.0F, 4.0F, 0.0F}, {1.1F, 8.0F, 1.1F}, 0}));
}

TEST(VenueMarkers, TargetColours) {
    struct Case {
        std::string name;
        std::string game;
        std::function<void(Scene&)> set;
        std::vector<std::uint8_t> want;  // the colours of targets a, b, c
    };
    const auto three = [](Scene& s) {
        // Each colour is an exact palette entry, 0, 2 and 5, so any other index in a result comes
        // from the target's state.
        s.target("a", 0x26ACFF);
        s.target("b", 0xFFC84F);
        s.target("c", 0xF0F8FF);
    };
    const std::vector<Case> cases = {
        {"own colours", "neon_signal", three, {0, 2, 5}},
        {"inactive",
         "neon_signal",
         [&](Scene& s) {
             three(s);
             s.arcade.view->targets[1].active = false;
         },
         {0, 7, 5}},
        {"courier_dash at step 2",
         "courier_dash",
         [&](Scene& s) {
             three(s);
             // Targets whose list position is below the step are dimmed: at step 2 those are a (0)
             // and b (1), while c (2) keeps its colour.
             s.progress(2);
         },
         {7, 7, 5}},
        {"courier_dash without progress", "courier_dash", three, {0, 2, 5}},
        {"signal_hunt collected",
         "signal_hunt",
         [&](Scene& s) {
             three(s);
             // Here the collected ids decide, not the step: b is dimmed although the step is 0.
             s.progress(0, {"b"});
         },
         {0, 7, 5}},
        {"other games ignore the step",
         "neon_signal",
         [&](Scene& s) {
             three(s);
             s.progress(2);
         },
         {0, 2, 5}},
    };
    for (const Case& c : cases) {
        Scene scene(c.game);
        c.set(scene);
        const auto set = scene.wanted();
        std::vector<std::uint8_t> got;
        // A missing marker becomes 255, which no case expects, so it fails the comparison with the
        // case's name instead of throwing from at.
        for (const char* id : {"target-a", "target-b", "target-c"})
            got.push_back(set.contains(id) ? set.at(id).colour : 255);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(VenueMarkers, TargetBoxesAndHazards) {
    Scene scene;
    scene.target("disc");
    // Its own colour would give 0; the hazard kind replaces that with 4 and raises the box from
    // 0.12 to 0.7.
    scene.target("zap", 0x26ACFF).kind = "laser_hazard";
    scene.target("off", 0x26ACFF).kind = "hazard";
    // Being inactive wins over the hazard colour, so the result is 7 and not 4.
    scene.arcade.view->targets.back().active = false;
    const auto set = scene.wanted();
    EXPECT_EQ(set.at("target-disc"), (Wanted{{5.0F, 0.1F, 6.0F}, {3.0F, 0.12F, 3.0F}, 1}));
    EXPECT_EQ(set.at("target-zap"), (Wanted{{5.0F, 0.35F, 6.0F}, {3.0F, 0.7F, 3.0F}, 4}));
    EXPECT_EQ(set.at("target-off").colour, 7);
}

TEST(VenueMarkers, AtMostThirtyTwoTargets) {
    Scene scene;
    for (int i = 0; i < 40; ++i)
        scene.target(std::to_string(i));
    const auto set = scene.wanted();
    // The four course markers do not count towards the limit of 32. Targets are kept in list
    // order, so ids 0 to 31 stay and 32 to 39 are dropped.
    EXPECT_EQ(set.size(), 4U + 32U);
    EXPECT_TRUE(set.contains("target-31"));
    EXPECT_FALSE(set.contains("target-32"));
}

}  // namespace
