// Hack links from hacking players and rings over hacked cars, in a headless app with the hack
// overlays' plugin; and the bar pose the overlays share.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kovali/kernel/overlay_bars.hpp"
#include "kovali/missions/city_hack_visuals.hpp"
#include "support/mission_app.hpp"

namespace {

namespace chv = kovali::city_hack_visuals;
using engine::ecs::Entity;
using engine::transform::Transform;

// Compares component by component within an absolute tolerance, so a NaN component fails as well.
// A failure is reported at these lines and not at the caller's, which is why the looping tests set
// a SCOPED_TRACE first.
void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4F) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A placed bar has its centre halfway along the segment, its thickness in x and y and the
// segment's length in z. Roll about the bar's own axis is left free. For the slanted case the
// length is sqrt(9 + 16 + 144) = 13 and the centre is (1.5, 2, -6).
TEST(OverlayBars, PlacedAlongTheSegment) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        glm::vec3 from, to;
        bool placed;
    };
    // Both bounds are exclusive: exactly 0.5 m and exactly 80 m give no pose. The upright cases
    // matter because a rotation built from a direction and a world up axis breaks down when the
    // two are parallel.
    const std::vector<Case> cases = {
        {"level", {1, 2, 3}, {11, 2, 3}, true},
        {"slanted", {0, 0, 0}, {3, 4, -12}, true},
        {"straight up", {0, 0, 0}, {0, 10, 0}, true},
        {"straight down", {5, 10, 5}, {5, 0, 5}, true},
        {"nearly up", {0, 0, 0}, {0.1F, 10, 0}, true},
        {"at the short bound", {0, 0, 0}, {0, 0, 0.5F}, false},
        {"at the long bound", {0, 0, 0}, {0, 0, 80}, false},
        {"a NaN end", {0, 0, 0}, {nan, 0, 0}, false},
        {"an infinite end", {0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pose = kovali::overlay_bars::place(c.from, c.to, 0.1F, 0.5F, 80.0F);
        // Has to be an ASSERT, since the checks further down dereference the pose. The refused
        // cases then skip to the next one.
        ASSERT_EQ(pose.has_value(), c.placed);
        if (!pose)
            continue;
        const float length = glm::distance(c.from, c.to);
        expect_near(pose->translation, (c.from + c.to) * 0.5F);
        expect_near(pose->scale, {0.1F, 0.1F, length});
        // The cube's -Z end reaches `to`, its +Z end `from`.
        const glm::quat r = pose->rotation;
        // A quaternion that is not of unit length would also distort the end points computed from
        // it below.
        EXPECT_NEAR(glm::length(r), 1.0F, 1e-5F) << "a valid rotation";
        // The tolerance is ten times looser here because a small error in the rotation is
        // multiplied by half the bar's length.
        expect_near(pose->translation + r * glm::vec3{0, 0, -0.5F * length}, c.to, 1e-3F);
        expect_near(pose->translation + r * glm::vec3{0, 0, 0.5F * length}, c.from, 1e-3F);
    }
}

// One frame runs before any hacker exists, so the links seen later come from players added to an
// app that is already running.
struct LinkApp : mission_test::FeatureApp {
    LinkApp() : FeatureApp(kovali::CityHackVisualsPlugin{}) { frame(); }

    // Spawns a hacking player under an id of its own, counting up from 10, so that several can
    // share one world.
    Entity hacker(glm::vec3 at, glm::vec3 target, float progress) {
        kovali::Player p;
        p.id = next_id_++;
        return world().spawn(std::move(p), Transform::from_translation(at),
                             kovali::Hacking{target, progress});
    }
    // The transforms stay at their defaults when no link was found, so check count before reading
    // them.
    struct Seen {
        Transform beam, node;
        int count = 0;
    };
    // Gathers one player's links by the entity stored in each, and sorts beam from node by the
    // link's flag. A count above 2 means that links were spawned twice.
    Seen links_of(Entity player) {
        Seen seen;
        for (auto [link, place] : engine::ecs::Query<const chv::Link&, const Transform&>(world())) {
            if (link.player != player)
                continue;
            ++seen.count;
            (link.beam ? seen.beam : seen.node) = place;
        }
        return seen;
    }
    // Counts the links of every player, so a leftover whose player is gone still shows up.
    std::size_t count_links() { return engine::ecs::Query<const chv::Link&>(world()).count(); }
    std::size_t count_halos() { return engine::ecs::Query<const chv::Halo&>(world()).count(); }

    std::uint32_t next_id_ = 10;
};

// The node's scale runs from 0.25 to 0.8 with progress: halfway gives 0.25 + 0.5 * 0.55 = 0.525.
// Progress 3 is held at 1 and gives 0.8, not 1.9. The node sits 1.3 m short of the target on the
// 10 m and 20 m links, but 1 m short on the 2 m link, which is its middle.
TEST(HackLinks, BeamAndNodeOfOneHacker) {
    struct Case {
        const char* name;
        glm::vec3 target;  // the player stands at the origin; the link starts at 0.5 m
        float progress;
        float length, short_by, node_scale;
    };
    const std::vector<Case> cases = {
        {"10 m at the start", {0, 0.5F, 10}, 0.0F, 10.0F, 1.3F, 0.25F},
        {"10 m done", {0, 0.5F, 10}, 1.0F, 10.0F, 1.3F, 0.8F},
        {"progress beyond 1 clamps", {0, 0.5F, 10}, 3.0F, 10.0F, 1.3F, 0.8F},
        {"2 m halfway", {2, 0.5F, 0}, 0.5F, 2.0F, 1.0F, 0.525F},
        {"straight up", {0, 20.5F, 0}, 0.0F, 20.0F, 1.3F, 0.25F},
        {"straight down", {0, -9.5F, 0}, 0.0F, 10.0F, 1.3F, 0.25F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkApp app;
        const Entity player = app.hacker({0, 0, 0}, c.target, c.progress);
        app.frame();
        // The second pass expects the same numbers and still two links, so a later frame must
        // neither add links nor let them drift.
        for (int frame = 0; frame < 2; ++frame) {  // spawned, then updated in place
            const LinkApp::Seen seen = app.links_of(player);
            ASSERT_EQ(seen.count, 2);
            const glm::vec3 from{0, 0.5F, 0};
            const glm::vec3 u = glm::normalize(c.target - from);
            EXPECT_NEAR(seen.beam.scale.z, c.length, 1e-4F);
            EXPECT_NEAR(seen.beam.scale.x, 0.07F, 1e-6F);
            expect_near(seen.beam.translation, (from + c.target) * 0.5F);
            // The beam's local -Z axis has to point at the target, the same convention that the
            // bar pose keeps.
            expect_near(seen.beam.rotation * glm::vec3{0, 0, -1}, u);
            expect_near(seen.node.translation, c.target - u * c.short_by);
            expect_near(seen.node.scale, glm::vec3{c.node_scale});
            // The constructor takes w first, so this is the identity: the node is not turned along
            // the beam.
            EXPECT_EQ(seen.node.rotation, glm::quat(1, 0, 0, 0));
            app.frame();
        }
    }
}

// A link disappears when its length leaves the bounds, when the hacking component is removed and
// when the player is despawned.
TEST(HackLinks, NoLinkOutsideItsBoundsAndGoneWhenHackingEnds) {
    struct Case {
        const char* name;
        glm::vec3 target;
    };
    const std::vector<Case> cases = {
        {"0.3 m", {0, 0.8F, 0}},
        {"80 m", {0, 0.5F, 80}},
        {"NaN", {std::numeric_limits<float>::quiet_NaN(), 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkApp app;
        const Entity player = app.hacker({0, 0, 0}, {0, 0.5F, 10}, 0.0F);
        app.frame();
        // Without links to begin with, the zero counts below would prove nothing.
        ASSERT_EQ(app.count_links(), 2U);
        // Only the target changes while the player keeps hacking, so the links must be removed
        // because of their length alone. The 0.3 m is measured from the link's start at y 0.5 to y
        // 0.8.
        app.world().get_mut<kovali::Hacking>(player)->target = c.target;
        app.frame();
        EXPECT_EQ(app.count_links(), 0U) << "existing links go";
        app.frame();
        EXPECT_EQ(app.count_links(), 0U) << "and none come back";
    }
    LinkApp app;
    const Entity player = app.hacker({0, 0, 0}, {0, 0.5F, 10}, 0.0F);
    app.frame();
    app.world().remove<kovali::Hacking>(player);
    app.frame();
    EXPECT_EQ(app.count_links(), 0U) << "hacking ended";
    const Entity other = app.hacker({0, 0, 0}, {0, 0.5F, 10}, 0.0F);
    app.frame();
    // The links are entities of their own and hold the player's entity, so they have to go even
    // though that entity no longer exists.
    app.world().despawn(other);
    app.frame();
    EXPECT_EQ(app.count_links(), 0U) << "the player gone";
}

TEST(HackLinks, TwoHackersEachFollowTheirOwn) {
    LinkApp app;
    const Entity a = app.hacker({0, 0, 0}, {0, 0.5F, 10}, 0.0F);
    const Entity b = app.hacker({50, 0, 0}, {50, 0.5F, -5}, 0.5F);
    app.frame();
    EXPECT_EQ(app.count_links(), 4U);
    // Moves only the player. The link now runs from (50, 0.5, 5) to (50, 0.5, -5), so its length
    // grows from 5 to 10 and its middle lands at z 0, while the other player's link stays put.
    app.world().get_mut<Transform>(b)->translation = {50, 0, 5};
    app.frame();
    EXPECT_EQ(app.count_links(), 4U);
    expect_near(app.links_of(a).beam.translation, {0, 0.5F, 5});
    expect_near(app.links_of(b).beam.translation, {50, 0.5F, 0});
    EXPECT_NEAR(app.links_of(b).beam.scale.z, 10.0F, 1e-4F);
}

TEST(CarHalos, RingOverEachHackedCarTurning) {
    LinkApp app;
    kovali::Car hacked;
    hacked.state.hacked = true;
    const Entity car = app.world().spawn(std::move(hacked), Transform::from_xyz(3, 1, 4));
    kovali::Car plain;
    app.world().spawn(std::move(plain), Transform::from_xyz(10, 0, 0));
    // Two frames of half a second make up the one second that the expected turn below is worked
    // out for.
    app.frame({}, 0.5);
    app.frame({}, 0.5);
    ASSERT_EQ(app.count_halos(), 1U);
    for (auto [halo, place] : engine::ecs::Query<const chv::Halo&, const Transform&>(app.world())) {
        EXPECT_EQ(halo.car, car);
        // The ring hangs 2.1 m above the car's translation: 1 + 2.1 = 3.1.
        expect_near(place.translation, {3, 3.1F, 4});
        expect_near(place.scale, {2.6F, 1.2F, 2.6F});
        // 2.4 rad/s over the second elapsed.
        const glm::quat expected = glm::angleAxis(2.4F, glm::vec3{0, 1, 0});
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped.
        EXPECT_NEAR(std::abs(glm::dot(place.rotation, expected)), 1.0F, 1e-5F);
    }
    app.world().get_mut<kovali::Car>(car)->state.hacked = false;
    app.frame();
    EXPECT_EQ(app.count_halos(), 0U) << "the server cleared the hack";

    // Hacking the same car again must bring a ring back, which also sets up the despawn check.
    app.world().get_mut<kovali::Car>(car)->state.hacked = true;
    app.frame();
    ASSERT_EQ(app.count_halos(), 1U);
    app.world().despawn(car);
    app.frame();
    EXPECT_EQ(app.count_halos(), 0U) << "the car is gone";
}

}  // namespace
