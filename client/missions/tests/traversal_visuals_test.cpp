// Tether lines in a headless app: one bar per tethered player from 0.35 m above it to the
// point, within 0.05 m and 200 m, following the player and gone with the tether.
#include "kovali/missions/traversal_visuals.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/mission_app.hpp"

namespace {

namespace tv = kovali::traversal_visuals;
using engine::ecs::Entity;
using engine::transform::Transform;

// Compares each axis by itself, so a failure shows which component is off.
void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4F) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The constructor already runs one frame with no players, so start-up work is done before a test
// ties anyone.
struct TetherApp : mission_test::FeatureApp {
    TetherApp() : FeatureApp(kovali::TraversalVisualsPlugin{}) { frame(); }
    // Only spawns the player with its tether; the bar can be seen after the next frame. Ids count
    // up from 10 and so stay clear of the local player's id 1.
    Entity tethered(glm::vec3 at, glm::vec3 point) {
        kovali::Player p;
        p.id = next_++;
        return world().spawn(std::move(p), Transform::from_translation(at), kovali::Tether{point});
    }
    // Copies the transforms out, so a result stays valid while later frames change the world. The
    // order is the query's, so callers with several bars must match them by player.
    std::vector<std::pair<Entity, Transform>> bars() {
        std::vector<std::pair<Entity, Transform>> out;
        for (auto [line, place] : engine::ecs::Query<const tv::Line&, const Transform&>(world()))
            out.emplace_back(line.player, place);
        return out;
    }
    std::uint32_t next_ = 10;
};

TEST(TetherLines, BarFromAboveThePlayerToThePoint) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        glm::vec3 point;  // the player at (2, 1, 3): the bar starts at (2, 1.35, 3)
        bool bar;
    };
    // Lengths are measured from the raised start: 202.9 - 3 = 199.9 m still gives a bar, 203 - 3 =
    // 200 m does not, so the upper limit is exclusive. Straight up and straight down run along the
    // y axis, where a rotation built from a y up vector has no unique answer.
    const std::vector<Case> cases = {
        {"ahead", {2, 1.35F, 13}, true},         {"straight up", {2, 31.35F, 3}, true},
        {"straight down", {2, -8.65F, 3}, true}, {"just under 200 m", {2, 1.35F, 202.9F}, true},
        {"200 m", {2, 1.35F, 203}, false},       {"0.05 m", {2, 1.4F, 3}, false},
        {"at the start", {2, 1.35F, 3}, false},  {"infinite", {inf, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, so no bar is left over from the one before.
        TetherApp app;
        const Entity player = app.tethered({2, 1, 3}, c.point);
        app.frame();
        for (int frame = 0; frame < 2; ++frame) {  // spawned, then updated in place
            const auto bars = app.bars();
            ASSERT_EQ(bars.size(), c.bar ? 1U : 0U);
            if (!c.bar)
                break;
            EXPECT_EQ(bars[0].first, player);
            const Transform& place = bars[0].second;
            const glm::vec3 start{2, 1.35F, 3};
            const float length = glm::distance(start, c.point);
            // The bar is centred between its ends and stretched along z. For "ahead" the centre is
            // (2, 1.35, 8) and the z scale 10.
            expect_near(place.translation, (start + c.point) * 0.5F, 1e-3F);
            expect_near(place.scale, {0.04F, 0.04F, length}, 1e-3F);
            // The bar's local -z must point from the player to the tether point, and the rotation
            // must stay a unit quaternion even for the vertical cases.
            expect_near(place.rotation * glm::vec3{0, 0, -1}, glm::normalize(c.point - start));
            EXPECT_NEAR(glm::length(place.rotation), 1.0F, 1e-5F);
            app.frame();
        }
    }
}

TEST(TetherLines, BarGoesWhenTheTieEndsOrLeavesTheRange) {
    TetherApp app;
    const Entity player = app.tethered({0, 0, 0}, {0, 0.35F, 10});
    app.frame();
    ASSERT_EQ(app.bars().size(), 1U);
    // Changes the point in place, so the existing bar has to go although the player still has its
    // tether.
    app.world().get_mut<kovali::Tether>(player)->point = {0, 0.35F, 250};
    app.frame();
    EXPECT_TRUE(app.bars().empty()) << "out of range";
    app.world().get_mut<kovali::Tether>(player)->point = {0, 0.35F, 20};
    app.frame();
    EXPECT_EQ(app.bars().size(), 1U) << "back in range: a new bar";
    app.world().remove<kovali::Tether>(player);
    app.frame();
    EXPECT_TRUE(app.bars().empty()) << "the tie ended";
    // The tether was removed above; without putting it back there would be no bar for the despawn
    // to take away.
    app.world().insert(player, kovali::Tether{{0, 0.35F, 20}});
    app.frame();
    app.world().despawn(player);
    app.frame();
    EXPECT_TRUE(app.bars().empty()) << "the player is gone";
}

TEST(TetherLines, TwoPlayersEachFollowTheirOwn) {
    TetherApp app;
    const Entity a = app.tethered({0, 0, 0}, {0, 0.35F, 10});
    const Entity b = app.tethered({50, 0, 0}, {50, 10.35F, 0});
    app.frame();
    ASSERT_EQ(app.bars().size(), 2U);
    // Only player a moves. At step 3 its bar runs from z 3 to z 10, so the centre is 6.5 and the
    // length 7, while b's bar must stay at the middle of 0.35 and 10.35, which is 5.35.
    for (int step = 1; step <= 3; ++step) {
        app.world().get_mut<Transform>(a)->translation = {0, 0, static_cast<float>(step)};
        app.frame();
        const auto bars = app.bars();
        ASSERT_EQ(bars.size(), 2U);
        for (const auto& [player, place] : bars) {
            if (player == a) {
                expect_near(place.translation, {0, 0.35F, (10.0F + step) / 2});
                EXPECT_NEAR(place.scale.z, 10.0F - step, 1e-4F);
            } else {
                EXPECT_EQ(player, b);
                expect_near(place.translation, {50, 5.35F, 0});
            }
        }
    }
}

}  // namespace
