// The mission site markers in a headless app: rebuilt on a decimetre change only, five per site,
// hidden for a stage mission, gone while the world is not ready; and the orbs' spin.
#include "kovali/missions/mission_markers.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>

#include "kovali/missions/mission_visuals.hpp"
#include "support/mission_app.hpp"

namespace {

namespace mv = kovali::mission_visuals;
using engine::render::Visibility;
using engine::transform::Transform;
using kovali::mission_state::Site;

// The mission id is the same for every site, so two sites differ only in where their door and
// terminal are.
Site site_at(glm::vec3 door, glm::vec3 terminal) {
    Site site;
    site.mission_id = "rooftop_run";
    site.door = door;
    site.terminal = terminal;
    return site;
}

// No frame runs in the constructor, so a test sets its sites first and sees them built in its own
// first frame.
struct MarkerApp : mission_test::FeatureApp {
    MarkerApp() : FeatureApp(kovali::MissionVisualsPlugin{}) {}

    void sites(std::vector<Site> sites) { mission().sites = std::move(sites); }
    const mv::Markers& marked() { return world().resource<mv::Markers>(); }
    // Returns a copy, which lets a test hold the list from one frame and compare it with the next.
    std::vector<engine::ecs::Entity> entities() { return marked().entities; }
    // Counts every entity with a mesh and not just those on the current list, so old markers that
    // were dropped from the list but never despawned are noticed.
    std::size_t alive() { return engine::ecs::Query<const engine::mesh::Mesh3d&>(world()).count(); }
    std::vector<Visibility> shown() {
        std::vector<Visibility> out;
        for (engine::ecs::Entity e : entities())
            out.push_back(*world().get<Visibility>(e));
        return out;
    }
    // True gives a city mission, during which the markers stay visible; false gives a stage
    // mission, which hides them.
    void view(bool city) {
        kovali::MissionView v;
        v.id = "rooftop_run";
        v.city = city;
        mission().view = std::move(v);
    }
};

// The key ignores movements within a decimetre. Out-of-range values and NaN need handling before
// the conversion, because casting them to an integer is undefined in C++.
TEST(MissionMarkers, DecimetreKeyTruncatesSaturatesAndZeroesNan) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        glm::vec3 point;
        mv::Decimetres key;
    };
    // Rounding goes toward zero: 10.09 becomes 100 and -10.09 becomes -100, not -101. The lowest
    // integer is written as a subtraction because 2147483648 does not fit in an int before the
    // minus sign is applied.
    const std::vector<Case> cases = {
        {{10.04F, 10.09F, 10.1F}, {100, 100, 101}},
        {{-10.09F, -0.05F, 0.0F}, {-100, 0, 0}},
        {{nan, huge, -huge}, {0, 2147483647, -2147483647 - 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mv::decimetres(c.point), c.key) << c.point.x;
}

// The key holds the decimetre positions of doors and terminals in the order of the sites. From
// 10.04 to 10.09 the door stays at 100 and nothing happens; at 10.1 it becomes 101 and the markers
// are rebuilt. Swapping two sites changes the key as well.
TEST(MissionMarkers, RebuildOnlyWhenTheKeyChanges) {
    struct Case {
        const char* name;
        std::vector<Site> before, after;
        bool rebuilt;
    };
    const Site a = site_at({10.04F, 1, 0}, {12, 1, 0});
    const Site b = site_at({-30, 2, 5}, {-28, 2, 5});
    const std::vector<Case> cases = {
        {"same sites", {a, b}, {a, b}, false},
        {"door 10.04 to 10.09", {a}, {site_at({10.09F, 1, 0}, {12, 1, 0})}, false},
        {"door 10.04 to 10.1", {a}, {site_at({10.1F, 1, 0}, {12, 1, 0})}, true},
        {"terminal moved a decimetre up", {a}, {site_at({10.04F, 1, 0}, {12, 1.1F, 0})}, true},
        {"same sites reordered", {a, b}, {b, a}, true},
        {"a site added", {a}, {a, b}, true},
        {"a site removed", {a, b}, {a}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerApp app;
        app.sites(c.before);
        app.frame();
        const auto first = app.entities();
        ASSERT_EQ(first.size(), 5 * c.before.size());
        app.sites(c.after);
        app.frame();
        const auto second = app.entities();
        EXPECT_EQ(second.size(), 5 * c.after.size());
        // Unchanged entity handles mean that the markers were kept; a rebuild spawns new entities
        // with other handles.
        EXPECT_EQ(second != first, c.rebuilt);
        EXPECT_EQ(app.alive(), second.size()) << "the old markers are despawned";
    }
}

TEST(MissionMarkers, SixteenSitesGiveEightyMarkers) {
    MarkerApp app;
    std::vector<Site> sites;
    for (int i = 0; i < 16; ++i)
        sites.push_back(site_at({i * 10.0F, 0, 0}, {i * 10.0F, 0, 3}));
    app.sites(sites);
    app.frame();
    EXPECT_EQ(app.entities().size(), 80U);
    EXPECT_EQ(app.alive(), 80U);
    // An empty list is a change too and has to remove all 80 markers.
    app.sites({});
    app.frame();
    EXPECT_EQ(app.alive(), 0U);
}

// The order of the five pieces is part of what is checked: pillar and orb at the door, then
// pillar, ring and orb at the terminal.
TEST(MissionMarkers, PiecesStandOnTheGroundUnderDoorAndTerminal) {
    MarkerApp app;
    app.sites({site_at({4, 1.0F, -2}, {8, 3.0F, 6})});
    app.frame();
    // Heights follow from the ground, which is 0.95 m below the given point. The door's pillar is
    // 14 m high, so its centre is at 0.05 + 7 = 7.05, and the terminal's is at 2.05 + 0.65 = 2.7.
    struct Piece {
        glm::vec3 at, scale;
        float spin;  // 0: none
    };
    // Door ground 0.05, terminal ground 2.05.
    const std::vector<Piece> expected = {
        {{4, 7.05F, -2}, {0.35F, 14.0F, 0.35F}, 0.0F}, {{4, 4.65F, -2}, glm::vec3{0.55F}, 1.4F},
        {{8, 2.7F, 6}, {0.28F, 1.3F, 0.28F}, 0.0F},    {{8, 2.11F, 6}, {1.5F, 0.06F, 1.5F}, 0.0F},
        {{8, 3.8F, 6}, glm::vec3{0.3F}, 2.2F},
    };
    const auto entities = app.entities();
    // Stops here on a wrong count, because the loop uses one index for the entities, the expected
    // pieces and the meshes.
    ASSERT_EQ(entities.size(), expected.size());
    const mv::Looks& looks = app.world().resource<mv::Looks>();
    const std::vector<engine::asset::Handle<engine::mesh::Mesh>> meshes = {
        looks.cylinder, looks.sphere, looks.cylinder, looks.torus, looks.sphere};
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(i);
        const Transform* place = app.world().get<Transform>(entities[i]);
        ASSERT_NE(place, nullptr);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(place->translation[axis], expected[i].at[axis], 1e-5F);
            EXPECT_FLOAT_EQ(place->scale[axis], expected[i].scale[axis]);
        }
        EXPECT_EQ(app.world().get<engine::mesh::Mesh3d>(entities[i])->mesh, meshes[i]);
        EXPECT_NE(app.world().get<engine::render::NotShadowCaster>(entities[i]), nullptr);
        const mv::Spin* spin = app.world().get<mv::Spin>(entities[i]);
        // Only the two orbs carry a spin. On the other pieces the component has to be absent, not
        // merely zero.
        EXPECT_EQ(spin != nullptr, expected[i].spin != 0.0F);
        if (spin != nullptr) {
            EXPECT_FLOAT_EQ(spin->rate, expected[i].spin);
        }
    }
}

// Hiding changes only the visibility of the 10 markers. The final comparison of entities shows
// that none was respawned through all the changes of view.
TEST(MissionMarkers, StageMissionHidesWithoutRebuilding) {
    MarkerApp app;
    app.sites({site_at({0, 0, 0}, {3, 0, 0}), site_at({20, 0, 0}, {23, 0, 0})});
    app.frame();
    const auto built = app.entities();
    const std::vector<Visibility> visible(10, Visibility::Inherited);
    const std::vector<Visibility> hidden(10, Visibility::Hidden);
    EXPECT_EQ(app.shown(), visible);
    app.view(false);
    app.frame();
    EXPECT_EQ(app.shown(), hidden) << "a stage mission";
    app.view(true);
    app.frame();
    EXPECT_EQ(app.shown(), visible) << "a city mission";
    // Hides the markers once more, so that their return after the view is cleared is a real
    // change.
    app.view(false);
    app.frame();
    app.mission().view.reset();
    app.frame();
    EXPECT_EQ(app.shown(), visible) << "the view gone";
    EXPECT_EQ(app.entities(), built);
}

TEST(MissionMarkers, OnlyChangedVisibilityIsWritten) {
    MarkerApp app;
    app.sites({site_at({0, 0, 0}, {3, 0, 0})});
    app.frame();
    // Applies the wanted view, runs one frame and counts the entities whose visibility was written
    // in it.
    const auto written = [&app](bool stage) {
        if (stage)
            app.view(false);
        else
            app.mission().view.reset();
        // Taken right before the frame, so writes from earlier frames are not counted.
        const engine::ecs::Tick before = app.world().change_tick();
        app.frame();
        return engine::ecs::Query<engine::ecs::Entity, engine::ecs::Changed<Visibility>>(
                   app.world(), before, app.world().change_tick())
            .count();
    };
    EXPECT_EQ(written(false), 0U) << "steady and visible";
    EXPECT_EQ(written(true), 5U) << "hidden for the stage";
    // The view is set anew to the same kind, yet the markers are already hidden, so none may be
    // written again.
    EXPECT_EQ(written(true), 0U) << "steady and hidden";
}

TEST(MissionMarkers, WorldNotReadyDespawnsAllThenRebuilds) {
    MarkerApp app;
    app.sites({site_at({0, 0, 0}, {3, 0, 0})});
    app.frame();
    ASSERT_EQ(app.alive(), 5U);
    app.state().world_ready = false;
    app.frame();
    EXPECT_EQ(app.alive(), 0U);
    // The key must be emptied along with the markers. If it were kept, the same sites would match
    // it when the world returns and nothing would be built.
    EXPECT_TRUE(app.marked().key.empty());
    app.state().world_ready = true;
    app.sites({site_at({0, 0, 0}, {3, 0, 0})});
    app.frame();
    EXPECT_EQ(app.alive(), 5U);
}

// One second is cut into 30 or 144 frames and must give the same turn of 1.4 rad, so the step has
// to scale with the frame's duration.
TEST(MissionMarkers, SpinTurnsAtItsRateWhateverTheFrameRate) {
    for (int fps : {30, 144}) {
        SCOPED_TRACE(fps);
        MarkerApp app;
        app.sites({site_at({0, 0, 0}, {3, 0, 0})});
        app.frame();
        // Index 1 is the orb at the door, the piece that turns at 1.4 rad/s.
        const engine::ecs::Entity orb = app.entities()[1];
        for (int i = 0; i < fps; ++i)
            app.frame({}, 1.0 / fps);
        const glm::quat turned = app.world().get<Transform>(orb)->rotation;
        const glm::quat expected = glm::angleAxis(1.4F, glm::vec3{0, 1, 0});
        // The dot product is the cosine of half the angle between the two rotations, so 1e-5
        // allows an error of about 0.009 rad. Its sign carries no meaning.
        EXPECT_NEAR(std::abs(glm::dot(turned, expected)), 1.0F, 1e-5F);
    }
}

}  // namespace
