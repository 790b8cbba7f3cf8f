// The arena course: the palette, style, mesh, material and transform rules as tables, which
// objects are drawn, and the course entities of a headless app kept in line with the mirrored
// arena view frame by frame.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/name.hpp>
#include <engine/mesh/shapes.hpp>

#include "support/arena_app.hpp"

namespace {

namespace av = kovali::arena_visuals;
using arena_test::ArenaApp;
using arena_test::block;
using arena_test::object;
using engine::render::Visibility;
using engine::transform::Transform;
using kovali_gameplay::ArenaObject;
using kovali_gameplay::ArenaView;

// Checks that a mirrored arena view turns into the right drawn entities, first through the rule
// functions alone and then through a running headless app. The rule tests walk tables of objects
// and expected results. The app tests put a view into the mirror with round(), run frame(), and
// then read the course, the badges, the children and their components out of the world. Entity
// handles kept from an earlier frame tell an update in place from a despawn and a fresh spawn. The
// last test counts the shared meshes and materials and works out their values.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(ArenaPalette, TakesTheNearestEntryAndTheLowerIndexOnATie) {
    // In the tied rows each channel is the mean of the two entries' channels. Entry 0 is 0x26ACFF
    // and entry 5 is 0xF0F8FF: 38 and 240 meet at 139, which is 0x8B, and 172 and 248 meet at 210,
    // which is 0xD2. Both entries are then equally far away by any per-channel distance, and the
    // order in the table alone decides.
    const struct {
        std::uint32_t colour;
        std::size_t index;
    } cases[] = {
        {0x000000, 7},
        {0xFFFFFF, 5},
        // Exactly half way between two entries, byte for byte.
        {0x8BD2FF, 0},  // 0 and 5
        {0x2672A6, 0},  // 0 and 7
        {0xB456E6, 1},  // 1 and 6
        {0xFFAE3F, 2},  // 2 and 8
        {0xFF0000, 4},
        {0x00FF00, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(av::palette(c.colour), c.index) << std::hex << c.colour;
    // An entry is at distance zero from itself, so it must map to its own index. If two entries
    // held the same colour, the later one would fail here, because the tie goes to the lower
    // index.
    for (std::size_t i = 0; i < av::palette_colours.size(); ++i)
        EXPECT_EQ(av::palette(av::palette_colours[i]), i);
}

// The rows show which rule wins when several could apply. The crown role comes first, even for a
// solid box; a solid block comes next, so a solid relic is trimmed and stays a cube; only a
// non-solid relic, crystal, collectible or lantern gets the pickup style.
TEST(ArenaRules, StyleMeshAndMaterialFollowShapeRoleAndColour) {
    ArenaApp app;
    app.frame();
    const av::ArenaAssets& a = app.assets();
    // Handles are compared, not material values, so a row passes only if the rule picks the shared
    // material made for that palette entry and variant.
    const auto m = [&](std::size_t index, av::Variant v) { return a.material(index, v); };
    using V = av::Variant;
    // Takes the object by value and hands back the changed copy, so that a row can set the
    // emissive value, which the object() calls in this table do not pass.
    const auto glowing = [](ArenaObject o, float emissive) {
        o.emissive = emissive;
        return o;
    };
    // The two deco rows differ in nothing but emissive: 0.5 gives the glowing material and 0 the
    // plain one. The warning rows use 0x26ACFF, which is entry 0, yet expect entry 8, so there the
    // role overrides the colour; water keeps the entry of its own colour and only becomes
    // translucent.
    const struct {
        ArenaObject object;
        av::DetailStyle style;
        av::MeshHandle mesh;
        av::MaterialHandle material;
    } cases[] = {
        {object("c", "sphere", {}, {1, 1, 1}, 0x000000, false, "crown"), av::DetailStyle::CrownRing,
         a.crown, m(7, V::Glowing)},
        {object("c", "box", {}, {1, 1, 1}, 0xFFC84F, true, "crown"), av::DetailStyle::CrownRing,
         a.crown, m(2, V::Plain)},
        {object("b", "box", {}, {1, 1, 1}, 0x694FFF, true, "relic"), av::DetailStyle::Trimmed,
         a.cube, m(6, V::Plain)},
        {object("r", "sphere", {}, {1, 1, 1}, 0xFF5DCD, false, "relic"), av::DetailStyle::Pickup,
         a.gem, m(1, V::Glowing)},
        {object("r", "sphere", {}, {1, 1, 1}, 0xFF5DCD, false, "crystal"), av::DetailStyle::Pickup,
         a.gem, m(1, V::Glowing)},
        {object("r", "sphere", {}, {1, 1, 1}, 0xFF5DCD, false, "collectible"),
         av::DetailStyle::Pickup, a.gem, m(1, V::Glowing)},
        {object("l", "sphere", {}, {1, 1, 1}, 0xFFC84F, false, "lantern"), av::DetailStyle::Pickup,
         a.sphere, m(2, V::Glowing)},
        {object("u", "cylinder", {}, {1, 1, 1}, 0xF0F8FF, false, "button"), av::DetailStyle::Button,
         a.cylinder, m(5, V::Glowing)},
        {object("h", "ring", {}, {1, 1, 1}, 0x26ACFF, false, "hoop"), av::DetailStyle::Bare, a.ring,
         m(0, V::Glowing)},
        {object("m", "beam", {}, {1, 1, 1}, 0x50E3A4, false, "bar"), av::DetailStyle::Bare, a.cube,
         m(3, V::Glowing)},
        // A non-solid hazard is red and glowing whatever its colour and emissive.
        {glowing(object("z", "box", {}, {1, 1, 1}, 0x26ACFF, false, "hazard"), 0.0F),
         av::DetailStyle::Bare, a.cube, m(4, V::Glowing)},
        {object("w", "box", {}, {1, 1, 1}, 0x26ACFF, false, "warning"), av::DetailStyle::Bare,
         a.cube, m(8, V::Translucent)},
        {object("w", "box", {}, {1, 1, 1}, 0x50E3A4, false, "water"), av::DetailStyle::Bare, a.cube,
         m(3, V::Translucent)},
        {object("w", "box", {}, {1, 1, 1}, 0x26ACFF, true, "warning"), av::DetailStyle::Trimmed,
         a.cube, m(8, V::Plain)},
        {glowing(object("e", "box", {}, {1, 1, 1}, 0xFF445E, false, "deco"), 0.5F),
         av::DetailStyle::Bare, a.cube, m(4, V::Glowing)},
        {glowing(object("e", "box", {}, {1, 1, 1}, 0xFF445E, false, "deco"), 0.0F),
         av::DetailStyle::Bare, a.cube, m(4, V::Plain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object.shape + " " + c.object.role);
        // Style, mesh and material come from three separate calls on the same object. A change to
        // the order of precedence in one has to be matched in the others, or a row ends up with,
        // say, a gem mesh and trims.
        EXPECT_EQ(av::style(c.object), c.style);
        EXPECT_EQ(av::mesh_for(c.object, a), c.mesh);
        EXPECT_EQ(av::material_for(c.object, a), c.material);
    }
}

TEST(ArenaRules, TheCourseTransformFillsEachShapesBox) {
    // Rotations go through sines and cosines, so turned vectors are compared within a tenth of a
    // millimetre. Translations, and the scales of the shapes that are not tipped over, are
    // compared exactly.
    const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-4F; };
    // Three different half sizes, so that an axis swapped by mistake shows up in the scale.
    const kovali_gameplay::Vec3 half{1.5F, 0.5F, 2.0F};
    const float yaw = 0.7F;
    const glm::quat turn = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    // The cube mesh is one unit wide, so its scale is the full size, twice the half size: 1.5, 0.5
    // and 2.0 become 3, 1 and 4.
    for (const char* shape : {"box", "beam"}) {
        auto o = object("a", shape, {1, 2, 3}, half);
        o.yaw = yaw;
        const Transform t = av::course_transform(o);
        EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
        EXPECT_EQ(t.scale, glm::vec3(3.0F, 1.0F, 4.0F)) << shape;
        EXPECT_TRUE(near(t.rotation * glm::vec3(1, 0, 0), turn * glm::vec3(1, 0, 0)));
    }
    // Sphere and cylinder reach one unit from their centre, so the half size is the scale as it
    // stands. Doubling it as for a box would draw them twice too large.
    for (const char* shape : {"sphere", "cylinder"}) {
        auto o = object("a", shape, {1, 2, 3}, half);
        o.yaw = yaw;
        const Transform t = av::course_transform(o);
        EXPECT_EQ(t.scale, glm::vec3(1.5F, 0.5F, 2.0F)) << shape;
        EXPECT_TRUE(near(t.rotation * glm::vec3(0, 0, 1), turn * glm::vec3(0, 0, 1)));
    }
    // The ring stands as a hoop: half.x across, half.y up, 2 half.z thick, then turned by yaw.
    auto ring = object("h", "ring", {0, 0, 0}, {2.0F, 3.0F, 0.25F});
    // The ring mesh lies flat and is tipped upright, so its local y becomes the thickness and its
    // local z the height. Its tube has a radius of 0.09, so y is scaled by 0.25 / 0.09, about
    // 2.78, and a point at 0.09 ends up 0.25 from the middle.
    Transform t = av::course_transform(ring);
    EXPECT_TRUE(near(t.scale, glm::vec3(2.0F, 0.25F / 0.09F, 3.0F)));
    EXPECT_TRUE(near(t.transform_point({1, 0, 0}), {2, 0, 0}));
    // The absolute value leaves open which way the ring is tipped. Either way the hoop fills the
    // same box.
    EXPECT_TRUE(near(glm::abs(t.transform_point({0, 0, 1})), {0, 3, 0}));
    EXPECT_TRUE(near(glm::abs(t.transform_point({0, 0.09F, 0})), {0, 0, 0.25F}));
    ring.yaw = std::numbers::pi_v<float> / 2.0F;
    t = av::course_transform(ring);
    // After a quarter turn the point that was 2 across lies 2 along z. This also shows that the
    // yaw is applied after the tipping; in the other order the hoop would not stay upright as it
    // turns.
    EXPECT_TRUE(near(glm::abs(t.transform_point({1, 0, 0})), {0, 0, 2}));
}

TEST(ArenaRules, OnlyWellFormedObjectsAreDrawn) {
    // Starts from a valid box and lets the row spoil one thing, so a rejected row has a single
    // cause. The lambda is generic because each row passes a closure of its own type.
    const auto with = [](auto change) {
        auto o = object("a", "box", {0, 1, 0}, {1, 1, 1});
        change(o);
        return o;
    };
    // Limits are tested from both sides. An id may have 1 to 96 bytes, a half size must be above 0
    // and may reach exactly 100, and a centre coordinate must stay strictly inside 100000 either
    // way. Infinite and NaN values are refused, and of the solid rows only the box is drawn.
    const struct {
        const char* what;
        ArenaObject object;
        bool drawn;
    } cases[] = {
        {"plain box", with([](auto&) {}), true},
        {"empty id", with([](auto& o) { o.id.clear(); }), false},
        {"96-byte id", with([](auto& o) { o.id = std::string(96, 'x'); }), true},
        {"97-byte id", with([](auto& o) { o.id = std::string(97, 'x'); }), false},
        {"half 0", with([](auto& o) { o.half.y = 0.0F; }), false},
        {"half below 0", with([](auto& o) { o.half.x = -1.0F; }), false},
        {"half 100", with([](auto& o) { o.half.z = 100.0F; }), true},
        {"half 100.5", with([](auto& o) { o.half.z = 100.5F; }), false},
        {"half NaN", with([](auto& o) { o.half.x = nan; }), false},
        {"centre 100000", with([](auto& o) { o.center.x = 100000.0F; }), false},
        {"centre -100000", with([](auto& o) { o.center.z = -100000.0F; }), false},
        {"centre 99999", with([](auto& o) { o.center.y = 99999.0F; }), true},
        {"centre infinite", with([](auto& o) { o.center.y = inf; }), false},
        {"yaw infinite", with([](auto& o) { o.yaw = inf; }), false},
        {"yaw NaN", with([](auto& o) { o.yaw = nan; }), false},
        {"emissive NaN", with([](auto& o) { o.emissive = nan; }), false},
        {"solid box", with([](auto& o) { o.solid = true; }), true},
        {"solid sphere", with([](auto& o) { o.shape = "sphere", o.solid = true; }), false},
        {"solid ring", with([](auto& o) { o.shape = "ring", o.solid = true; }), false},
        {"sphere", with([](auto& o) { o.shape = "sphere"; }), true},
        {"ring", with([](auto& o) { o.shape = "ring"; }), true},
        {"beam", with([](auto& o) { o.shape = "beam"; }), true},
        {"cylinder", with([](auto& o) { o.shape = "cylinder"; }), true},
        {"cone", with([](auto& o) { o.shape = "cone"; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(av::drawable(c.object), c.drawn) << c.what;

    ArenaApp app;
    ArenaView view;
    // The same rows go through the app as one view, good and bad mixed, so that a rejected object
    // is shown not to stop the ones after it. There are 24 rows, well below the 96 entries that
    // count.
    for (const auto& c : cases)
        view.objects.push_back(c.object);
    app.round(view);
    app.frame();
    // One entity per distinct id among the drawn ones: the first "a" and the 96-byte id.
    EXPECT_EQ(app.course_count(), 2U);
}

// The limit is taken on the raw list, before objects are checked. The 96 rejected entries use it
// up, so the valid block in place 97 is not drawn. Filtering first and counting afterwards would
// let it through.
TEST(ArenaRules, OnlyTheFirst96EntriesCountAndTheFirstOfAnIdWins) {
    ArenaApp app;
    ArenaView view;
    for (int i = 0; i < 96; ++i)
        view.objects.push_back(object("", "box", {0, 0, 0}, {1, 1, 1}));  // all rejected
    view.objects.push_back(block("late", {0, 0, 0}, {1, 1, 1}));
    app.round(view);
    app.frame();
    EXPECT_EQ(app.course_count(), 0U);

    // The twins differ in place and colour, so the two checks below can tell which one was kept: x
    // 0 and red belong to the first, x 5 and green to the second.
    view.objects = {block("twin", {0, 0, 0}, {1, 1, 1}, 0xFF445E),
                    block("twin", {5, 0, 0}, {1, 1, 1}, 0x50E3A4)};
    app.round(view);
    app.frame();
    ASSERT_EQ(app.course_count(), 1U);
    const auto e = app.course().at("twin");
    EXPECT_EQ(app.world().get<Transform>(e)->translation.x, 0.0F);
    EXPECT_EQ(app.world().get<engine::mesh::MeshMaterial3d>(e)->material,
              app.assets().material(av::red, av::Variant::Plain));
}

// Gives each test an app of its own that has already run one frame without a round, so start-up is
// over before a test sets its view. Tests then call round() and frame() in that order and look at
// the result.
class Course : public ::testing::Test {
  protected:
    void SetUp() override { app.frame(); }
    engine::ecs::World& world() { return app.world(); }

    ArenaApp app;
};

// The children carry both shadow markers while the course entity only declines to receive. Casting
// from the trims as well would add four casters to a block whose own shadow already covers them.
TEST_F(Course, ACourseEntityCastsShadowsAndItsDetailsNone) {
    app.round(arena_test::arena({block("floor", {0, -0.5F, 0}, {8, 0.5F, 8}, 0x694FFF)}));
    app.frame();
    const auto e = app.course().at("floor");
    const auto* visual = world().get<av::ArenaVisual>(e);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->round, "round-1");
    EXPECT_EQ(visual->style, av::DetailStyle::Trimmed);
    // The display name is built without the object's id: floor does not appear in it. Lookups by
    // id therefore go through app.course().
    EXPECT_EQ(world().get<engine::ecs::Name>(e)->str(),
              "Temporary event course · platform · platform");
    EXPECT_EQ(world().get<engine::mesh::Mesh3d>(e)->mesh, app.assets().cube);
    EXPECT_NE(world().get<engine::render::NotShadowReceiver>(e), nullptr);
    EXPECT_EQ(world().get<engine::render::NotShadowCaster>(e), nullptr);
    EXPECT_EQ(*world().get<Visibility>(e), Visibility::Inherited);
    const auto kids = app.children(e);
    ASSERT_EQ(kids.size(), 4U);
    for (const auto child : kids) {
        EXPECT_NE(world().get<engine::render::NotShadowReceiver>(child), nullptr);
        EXPECT_NE(world().get<engine::render::NotShadowCaster>(child), nullptr);
        // A child without a visibility of its own follows its parent, so hiding a course entity
        // needs one write and not one for every detail.
        EXPECT_EQ(world().get<Visibility>(child), nullptr) << "a child inherits";
    }
}

// The trim height is 12 percent of the block until that grows past 35 mm. The 0.1 m block gets
// 0.012 m; for the 2 m block 12 percent would be 0.24 m, so it gets 0.035 m.
TEST_F(Course, TrimsAre12PercentOfALowBlockAnd35MillimetresOtherwiseThePlusZOnePink) {
    for (const float height : {0.1F, 2.0F}) {
        SCOPED_TRACE(height);
        // The two heights use different round ids, low and tall, so the second block is built
        // afresh and is not an update of the first.
        app.round(arena_test::arena({block("b", {0, 0, 0}, {1.0F, height / 2.0F, 1.0F}, 0x50E3A4)}),
                  "lantern_hunt", height < 1.0F ? "low" : "tall");
        app.frame();
        const auto e = app.course().at("b");
        const Transform& parent = *world().get<Transform>(e);
        const auto kids = app.children(e);
        ASSERT_EQ(kids.size(), 4U);
        for (const auto child : kids) {
            const Transform& t = *world().get<Transform>(child);
            // A child's scale is relative to its parent, so it is multiplied by the parent's to
            // get metres. For the 2 m block the local value is 0.0175, and 0.0175 times 2 is
            // 0.035.
            const float trim = t.scale.y * parent.scale.y;
            EXPECT_NEAR(trim, height < 1.0F ? 0.012F : 0.035F, 1e-6F);
            // Flush with the top face.
            EXPECT_NEAR((t.translation.y + t.scale.y / 2.0F) * parent.scale.y, height / 2.0F,
                        1e-6F);
            // Local positions run from -0.5 to 0.5 across the block. Only the trim along the +z
            // edge has its centre beyond 0.4; the trims on the two x sides are centred near z 0.
            // The other three take entry 3, the block's own colour.
            const bool plus_z = t.translation.z > 0.4F;
            EXPECT_EQ(world().get<engine::mesh::MeshMaterial3d>(child)->material,
                      app.assets().material(plus_z ? av::pink : 3, av::Variant::Glowing));
        }
    }
}

TEST_F(Course, PickupsButtonsAndTheCrownGetTheirDetails) {
    auto crown =
        object("crown", "sphere", {4, 1.5F, 0}, {0.6F, 0.6F, 0.6F}, 0xFFC84F, false, "crown");
    app.round(arena_test::arena(
        {object("gem", "sphere", {0, 1, 0}, {0.4F, 0.4F, 0.4F}, 0xFF5DCD, false, "crystal"),
         object("press", "cylinder", {2, 0.1F, 0}, {0.8F, 0.1F, 0.8F}, 0xF0F8FF, false, "button"),
         crown, object("sign", "box", {6, 1, 0}, {1, 1, 0.1F})}));
    app.frame();
    const auto course = app.course();
    const auto& a = app.assets();
    const auto gem = app.children(course.at("gem"));
    // The checks below index into the list, so they rely on the order of the children as well as
    // their number. The assertion stops the test before an index can run past the end.
    ASSERT_EQ(gem.size(), 3U);
    EXPECT_EQ(world().get<engine::mesh::Mesh3d>(gem[0])->mesh, a.cylinder);
    EXPECT_EQ(world().get<engine::mesh::MeshMaterial3d>(gem[1])->material,
              a.material(av::slate, av::Variant::Plain));
    EXPECT_EQ(world().get<engine::mesh::Mesh3d>(gem[2])->mesh, a.ring);
    EXPECT_EQ(world().get<engine::mesh::MeshMaterial3d>(gem[2])->material,
              a.material(1, av::Variant::Glowing));
    const auto press = app.children(course.at("press"));
    ASSERT_EQ(press.size(), 1U);
    EXPECT_EQ(world().get<engine::mesh::MeshMaterial3d>(press[0])->material,
              a.material(av::near_white, av::Variant::Glowing));
    // The crown's floor ring lies at 0.08 m, 1.3 m across, 0.05 m thick, whatever the crown.
    const auto ring = app.children(course.at("crown"));
    ASSERT_EQ(ring.size(), 1U);
    // The ring is a child of the crown, so the crown's own height and size have to be undone for
    // it to lie near the floor. With the crown's centre at 1.5 m, the ring sits 1.42 m below it.
    const Transform& world_ring = *world().get<Transform>(course.at("crown"));
    const Transform& local = *world().get<Transform>(ring[0]);
    EXPECT_NEAR(world_ring.transform_point(local.translation).y, 0.08F, 1e-5F);
    EXPECT_NEAR(local.scale.x * world_ring.scale.x, 1.3F, 1e-5F);
    // The tube's radius is 0.09 in the mesh and its thickness is twice that. A world scale of
    // about 0.278 in y gives 0.278 times 0.18, which is 0.05 m.
    EXPECT_NEAR(local.scale.y * world_ring.scale.y * 0.09F * 2.0F, 0.05F, 1e-5F);
    // A non-solid box without a special role has the bare style, which adds no children.
    EXPECT_TRUE(app.children(course.at("sign")).empty());
}

// Inactive is not the same as absent. The object is still in the view, so its entity and details
// are kept and only the visibility changes; a carried crown or a collected lantern is despawned
// instead.
TEST_F(Course, AnInactiveObjectIsHiddenAndShownAgainAsTheSameEntity) {
    auto gem = object("gem", "sphere", {0, 1, 0}, {0.4F, 0.4F, 0.4F}, 0xFF5DCD, false, "crystal");
    app.round(arena_test::arena({gem}));
    app.frame();
    const auto e = app.course().at("gem");
    const auto kids = app.children(e);
    gem.active = false;
    app.round(arena_test::arena({gem}));
    app.frame();
    EXPECT_EQ(app.course().at("gem"), e);
    EXPECT_EQ(*world().get<Visibility>(e), Visibility::Hidden);
    EXPECT_EQ(app.children(e), kids) << "the details stay and inherit the hiding";
    gem.active = true;
    app.round(arena_test::arena({gem}));
    app.frame();
    EXPECT_EQ(app.course().at("gem"), e);
    EXPECT_EQ(*world().get<Visibility>(e), Visibility::Inherited);
}

TEST_F(Course, AStyleChangeRebuildsOnlyTheChildrenAndASteadyFrameChangesNothing) {
    app.round(arena_test::arena({block("b", {0, 0, 0}, {1, 1, 1})}));
    app.frame();
    const auto e = app.course().at("b");
    const auto trims = app.children(e);
    // Counts the entities of the whole world, so something spawned outside the course, or spawned
    // again and left behind, is noticed too.
    const auto entities = [&] { return engine::ecs::Query<engine::ecs::Entity>(world()).count(); };
    const std::size_t count = entities();
    app.frame();
    EXPECT_EQ(app.course().at("b"), e);
    EXPECT_EQ(app.children(e), trims);
    EXPECT_EQ(entities(), count);

    auto button = object("b", "cylinder", {0, 0, 0}, {1, 1, 1}, 0x26ACFF, false, "button");
    // The id and the round stay the same while shape and role change. The entity is kept and gets
    // a new mesh and style, and only its children are despawned and built again.
    app.round(arena_test::arena({button}));
    app.frame();
    EXPECT_EQ(app.course().at("b"), e);
    EXPECT_EQ(world().get<av::ArenaVisual>(e)->style, av::DetailStyle::Button);
    EXPECT_EQ(world().get<engine::mesh::Mesh3d>(e)->mesh, app.assets().cylinder);
    const auto ring = app.children(e);
    ASSERT_EQ(ring.size(), 1U);
    // The handles taken before the change must be dead. A count of one child alone would not show
    // this, since trims cut loose from their parent would no longer be listed.
    for (const auto old : trims)
        EXPECT_FALSE(world().contains(old));
}

TEST_F(Course, ACarriedCrownVanishesAndComesBackAsANewEntity) {
    const auto crown =
        object("crown", "sphere", {0, 1.5F, 0}, {0.6F, 0.6F, 0.6F}, 0xFFC84F, false, "crown");
    app.round(arena_test::arena({crown}, {arena_test::agent(2)}), "crown_chase");
    app.frame();
    const auto first = app.course().at("crown");
    // The view still lists the crown as an active object; only the agent's carrying flag has
    // changed. The course has to look at the agents as well as the objects to leave it out.
    app.round(arena_test::arena({crown}, {arena_test::agent(2, "runner", true)}), "crown_chase");
    app.frame();
    EXPECT_EQ(app.course_count(), 0U);
    EXPECT_FALSE(world().contains(first));
    app.round(arena_test::arena({crown}, {arena_test::agent(2)}), "crown_chase");
    app.frame();
    ASSERT_EQ(app.course_count(), 1U);
    // The old entity was despawned while the crown was carried, so a handle kept from before must
    // not be used again after it comes back.
    EXPECT_NE(app.course().at("crown"), first);
}

TEST_F(Course, ALanternCollectedByTheLocalPlayerAloneDisappears) {
    const auto lantern =
        object("lamp-1", "sphere", {0, 1, 0}, {0.3F, 0.3F, 0.3F}, 0xFFC84F, false, "lantern");
    const auto relic =
        object("relic-1", "sphere", {2, 1, 0}, {0.3F, 0.3F, 0.3F}, 0xFFC84F, false, "relic");
    app.round(arena_test::arena({lantern, relic}));
    kovali_gameplay::Progress other;
    other.player_id = 2;
    other.collected = {"lamp-1", "relic-1"};
    // The progress goes straight into the mirrored view without another call to round(), so the
    // next frame has to read the collected lists again and not just the objects.
    app.arcade().view->players.push_back(other);
    app.frame();
    EXPECT_EQ(app.course_count(), 2U) << "another player's list does not matter";
    kovali_gameplay::Progress mine;
    mine.player_id = 1;
    mine.collected = {"lamp-1", "relic-1"};
    // Now player 1, the local one, has the same list. The lantern goes although the view still
    // lists it, while the relic, collected in just the same way, stays.
    app.arcade().view->players.push_back(mine);
    app.frame();
    const auto course = app.course();
    EXPECT_EQ(course.size(), 1U);
    EXPECT_TRUE(course.contains("relic-1")) << "only lanterns go when collected";
}

TEST_F(Course, ANewRoundOrCityReplacesEveryCourseAndBadgeEntityInOneFrame) {
    app.player(2, {3, 0, 0});
    const ArenaView view = arena_test::arena(
        {block("a", {0, 0, 0}, {1, 1, 1}), object("b", "ring", {2, 2, 0}, {1, 1, 0.1F})},
        {arena_test::agent(2, "it")});
    // The same view is used throughout, so the only things that change between the steps are the
    // round id and then the city's generation.
    app.round(view, "neon_tag", "round-1");
    app.frame();
    auto before = app.course();
    auto badges_before = app.badges();
    ASSERT_EQ(before.size(), 2U);
    ASSERT_EQ(badges_before.size(), 1U);

    // Runs exactly one frame and compares it with the entities from the step before. An id that
    // kept its old handle, or an old handle that is still alive, means something outlived its
    // round or city.
    const auto replaced = [&](const char* what) {
        SCOPED_TRACE(what);
        app.frame();
        const auto after = app.course();
        ASSERT_EQ(after.size(), 2U);
        for (const auto& [id, e] : after) {
            EXPECT_NE(e, before.at(id));
            EXPECT_FALSE(world().contains(before.at(id)));
            EXPECT_EQ(world().get<av::ArenaVisual>(e)->round, app.arcade().round.round_id);
            EXPECT_EQ(world().get<av::ArenaVisual>(e)->generation,
                      world().resource<city_stream::CityStream>().generation);
        }
        const auto badges = app.badges();
        ASSERT_EQ(badges.size(), 1U);
        EXPECT_NE(badges.at("actor-2"), badges_before.at("actor-2"));
        EXPECT_FALSE(world().contains(badges_before.at("actor-2")));
        // The new handles become the old ones for the next step, so the city change is compared
        // with round-2 and not with round-1.
        before = after;
        badges_before = badges;
    };
    app.round(view, "neon_tag", "round-2");
    replaced("round");
    ++world().resource_mut<city_stream::CityStream>().generation;
    replaced("city");
}

TEST_F(Course, AClosedGateRemovesEveryCourseAndBadgeEntity) {
    app.player(2, {3, 0, 0});
    const ArenaView view =
        arena_test::arena({block("a", {0, 0, 0}, {1, 1, 1})}, {arena_test::agent(2, "it")});
    const struct {
        const char* what;
        // Takes both mirrors, so that one row can close the gate through the world state and
        // another through the arcade state with the same loop body.
        std::function<void(kovali::WorldState&, kovali::ArcadeState&)> close;
    } cases[] = {
        {"idle", [](auto&, auto& arcade) { arcade.round.phase = 0; }},
        {"reset", [](auto&, auto& arcade) { arcade.round.phase = 7; }},
        {"cancelled", [](auto&, auto& arcade) { arcade.round.phase = 8; }},
        {"out of range", [](auto&, auto& arcade) { arcade.round.phase = 9; }},
        {"world not ready", [](auto& w, auto&) { w.world_ready = false; }},
        {"no arena view", [](auto&, auto& arcade) { arcade.view->arena.reset(); }},
        {"no game view", [](auto&, auto& arcade) { arcade.view.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have left the world not ready or the view empty. Both are set up
        // again and the course is shown to be drawn, so that its absence later can only come from
        // this row's change.
        app.state().world_ready = true;
        app.round(view, "neon_tag");
        app.frame();
        ASSERT_EQ(app.course_count(), 1U);
        ASSERT_EQ(app.badges().size(), 1U);
        // Taken before the gate closes, because the parent can no longer be looked up afterwards.
        // They prove that the details go with their parent and are not orphaned.
        const auto children = app.children(app.course().at("a"));
        c.close(app.state(), app.arcade());
        app.frame();
        EXPECT_EQ(app.course_count(), 0U);
        EXPECT_TRUE(app.badges().empty());
        for (const auto child : children)
            EXPECT_FALSE(world().contains(child));
    }
    // Every announced-to-results phase draws.
    for (std::int32_t phase = 1; phase <= 6; ++phase) {
        app.state().world_ready = true;
        app.round(view, "neon_tag", "round-1", phase);
        app.frame();
        EXPECT_EQ(app.course_count(), 1U) << phase;
    }
}

}  // namespace

namespace {

TEST(ArenaKit, TwentySevenMaterialsAndSixMeshesTheCrownMergedWithItsSpikes) {
    ArenaApp app;
    app.frame();
    // Nine palette entries in three variants make 27. The six meshes are cube, sphere, cylinder,
    // ring, gem and crown, and objects share them by handle, so these counts should not grow with
    // the number of objects.
    EXPECT_EQ(app.world().resource<av::MaterialStore>().size(), 27U);
    EXPECT_EQ(app.world().resource<av::MeshStore>().size(), 6U);
    const auto& meshes = app.world().resource<av::MeshStore>();
    const auto torus = engine::mesh::shapes::torus(0.86F, 0.14F, 8, 32).vertex_count();
    const auto spike = engine::mesh::shapes::cone(0.23F, 0.72F, 8).vertex_count();
    // The crown is a single mesh, one torus and eight cones put together, so its vertex count is
    // the sum of the parts.
    EXPECT_EQ(meshes.get(app.assets().crown)->vertex_count(), torus + 8 * spike);
    EXPECT_EQ(meshes.get(app.assets().gem)->vertex_count(), 12U);
    // The spikes stand on the crown's rim, 0.82 m out, their tips 0.68 m up.
    float top = 0.0F;
    for (const glm::vec3& p : meshes.get(app.assets().crown)->positions)
        top = std::max(top, p.y);
    // A spike is 0.72 tall and centred at 0.32, so its tip is at 0.32 + 0.36 = 0.68. The torus
    // reaches only its tube radius, 0.14, so the highest point must belong to a spike.
    EXPECT_NEAR(top, 0.32F + 0.36F, 1e-5F);

    // The colour bytes are turned into linear values before any factor is applied. Scaling the
    // sRGB values first would give other colours and fail the exact comparisons below.
    const glm::vec3 linear{engine::mesh::srgb(0xFF / 255.0F, 0x5D / 255.0F, 0xCD / 255.0F)};
    const auto plain = av::palette_material(0xFF5DCD, av::Variant::Plain);
    EXPECT_EQ(plain.base_color, glm::vec4(linear * 0.17F, 1.0F));
    EXPECT_EQ(plain.emissive, linear * 0.035F);
    EXPECT_EQ(plain.metallic, 0.52F);
    EXPECT_EQ(plain.perceptual_roughness, 0.38F);
    EXPECT_FALSE(plain.unlit);
    const auto glowing = av::palette_material(0xFF5DCD, av::Variant::Glowing);
    EXPECT_EQ(glowing.base_color, glm::vec4(linear, 1.0F));
    EXPECT_EQ(glowing.emissive, linear * 1.7F);
    EXPECT_EQ(glowing.alpha_mode, engine::mesh::AlphaMode::Opaque);
    const auto translucent = av::palette_material(0xFF5DCD, av::Variant::Translucent);
    EXPECT_EQ(translucent.base_color, glm::vec4(linear, 0.3F));
    EXPECT_EQ(translucent.emissive, linear * 0.65F);
    EXPECT_EQ(translucent.alpha_mode, engine::mesh::AlphaMode::Blend);
    EXPECT_TRUE(translucent.unlit);
    // What the three variants share, whatever their brightness and opacity.
    for (const auto* m : {&plain, &glowing, &translucent}) {
        EXPECT_EQ(m->reflectance, 0.5F);
        EXPECT_EQ(m->cull_mode, engine::mesh::CullMode::Back);
        EXPECT_TRUE(m->fog_enabled);
    }
}

}  // namespace
