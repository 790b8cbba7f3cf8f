// Street fights: who can be robbed, the offer's gates in a headless app, and the fighters' marks
// (bars, colours, lamps and their blinking) kept in line with the mirrored fighters.
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/shows/street_fight_visuals.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace sf = kovali::street_fight_visuals;
using engine::render::Visibility;
using engine::transform::Transform;
using sf::Kind;

TEST(Robbable, TheNearestDownedPlayerWithinReachWhoIsNotLaw) {
    // An origin away from zero makes the rows fail if positions were used in place of offsets from
    // the robber.
    const glm::vec3 origin{10, 5, -3};
    const auto at = [&](float dx, float dy, float dz) { return origin + glm::vec3(dx, dy, dz); };
    // Distance across and height are judged apart. The first row is about 3.06 m away in a
    // straight line (2.4 across, 1.9 down) and still counts, while 1 m across and 2.0 m up or down
    // does not. Reach includes 2.4 itself, the animation must match "Down" exactly, and a NaN
    // position is never picked.
    const struct {
        const char* what;
        std::vector<sf::Candidate> candidates;
        std::optional<std::string> robbed;
    } cases[] = {
        {"2.4 m across, 1.9 m lower", {{"Bo", at(2.4F, -1.9F, 0), "Down", false}}, "Bo"},
        {"2.4 m across diagonally", {{"Bo", at(0, 0, -2.4F), "Down", false}}, "Bo"},
        {"2.0 m lower", {{"Bo", at(1, -2.0F, 0), "Down", false}}, std::nullopt},
        {"2.0 m higher", {{"Bo", at(1, 2.0F, 0), "Down", false}}, std::nullopt},
        {"beyond reach", {{"Bo", at(2.41F, 0, 0), "Down", false}}, std::nullopt},
        {"law", {{"Cop", at(1, 0, 0), "Down", true}}, std::nullopt},
        {"standing", {{"Bo", at(1, 0, 0), "Idle", false}}, std::nullopt},
        {"letter case", {{"Bo", at(1, 0, 0), "down", false}}, std::nullopt},
        {"the nearer",
         {{"Far", at(2, 0, 0), "Down", false}, {"Near", at(0, 0, 1), "Down", false}},
         "Near"},
        {"a tie goes to the first",
         {{"First", at(1.5F, 0, 0), "Down", false}, {"Second", at(-1.5F, 0, 0), "Down", false}},
         "First"},
        {"law nearer, civilian further",
         {{"Cop", at(0.5F, 0, 0), "Down", true}, {"Bo", at(2, 0, 0), "Down", false}},
         "Bo"},
        {"not a number", {{"Bo", at(NAN, 0, 0), "Down", false}}, std::nullopt},
        {"nobody", {}, std::nullopt},
    };
    // The row's description is printed on failure, since the loop gives every row the same source
    // line.
    for (const auto& c : cases)
        EXPECT_EQ(sf::robbable(origin, c.candidates), c.robbed) << c.what;
}

// A headless app with the street-fight plugin and a ready world whose local player is 1.
class FightApp {
  public:
    // The engine plugins and the resources are in place before the street-fight plugin is added.
    // No player is spawned here: local_player is 1, but an entity with that id exists only once a
    // test adds it.
    FightApp() {
        app_.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                         engine::mesh::MeshPlugin{});
        app_.insert_resource(engine::time::Time{});
        kovali::WorldState world;
        world.world_ready = true;
        world.local_player = 1;
        app_.insert_resource(std::move(world));
        support::insert_feature_mirrors(app_);
        app_.add_plugins(kovali::StreetFightVisualsPlugin{});
    }
    // Steps one frame, the game clock moved to `elapsed` seconds.
    void frame(double elapsed = -1.0) {
        auto& time = world().resource_mut<engine::time::Time>();
        // The argument is an absolute time, turned into a step from the current clock: after
        // frame(0.1), frame(0.25) advances 0.15 s. Times within a test should therefore not go
        // backwards. The negative default leaves the clock where it is.
        if (elapsed >= 0.0) {
            const auto target = std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(elapsed));
            time.advance_by(target - time.elapsed());
        }
        ASSERT_TRUE(app_.update());
    }
    engine::ecs::World& world() { return app_.world(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return world().resource_mut<kovali::ArcadeState>(); }
    kovali::MissionState& mission() { return world().resource_mut<kovali::MissionState>(); }
    // The name comes from the id, so player 2 is "P2" in the offer checks. Without a fighter
    // argument the entity has no Fighter component at all, which is a different case from one with
    // default values.
    engine::ecs::Entity player(std::uint32_t id, glm::vec3 at, std::string animation = "Idle",
                               std::optional<kovali::Fighter> fighter = std::nullopt) {
        kovali::Player p;
        p.id = id;
        p.name = "P" + std::to_string(id);
        p.animation = std::move(animation);
        const auto e = world().spawn(std::move(p), Transform::from_translation(at));
        if (fighter)
            world().insert(e, *fighter);
        return e;
    }
    const std::optional<std::string>& offered() {
        return world().resource<kovali::FightOffer>().name;
    }
    // The marks of one owner by kind.
    std::map<Kind, engine::ecs::Entity> marks(engine::ecs::Entity owner) {
        // Keyed by kind, so two marks of one kind under the same owner would share one entry;
        // mark_count() counts every mark entity instead.
        std::map<Kind, engine::ecs::Entity> out;
        for (auto [entity, mark] :
             engine::ecs::Query<engine::ecs::Entity, const sf::Mark&>(world()))
            if (mark.owner == owner)
                out[mark.kind] = entity;
        return out;
    }
    std::size_t mark_count() { return engine::ecs::Query<const sf::Mark&>(world()).count(); }
    // The kit holds the one cube mesh and the paint materials that the marks share. Tests compare
    // its handles with those on the marks to see which paint is in use.
    const sf::Marks& kit() { return world().resource<sf::Marks>(); }
    const sf::MaterialHandle& material(engine::ecs::Entity e) {
        return world().get<engine::mesh::MeshMaterial3d>(e)->material;
    }

  private:
    engine::app::App app_;
};

// Health and arrest are fractions from 0 to 1; everything not passed here keeps the Fighter's
// default.
kovali::Fighter fighter(float health, float arrest = 0.0F, bool law = false,
                        bool security = false) {
    kovali::Fighter f;
    f.health = health;
    f.arrest = arrest;
    f.law = law;
    f.security = security;
    return f;
}

// P3 is nearer at 0.5 m but is law, so the offer has to pass over it to P2 at 1.5 m.
TEST(FightOffer, NamesTheNearestDownedPlayerOnlyForACriminalInTheOpenCity) {
    FightApp app;
    app.player(1, {0, 0, 0});
    app.player(2, {1.5F, 0, 0}, "Down");                          // no Fighter: offered
    app.player(3, {0.5F, 0, 0}, "Down", fighter(0.2F, 0, true));  // law: never
    // Sets every field that a gate below may change. Running it before each change means a row
    // closes exactly one gate, and that the job is present when the first row writes to it.
    const auto criminal = [](FightApp& a) {
        a.state().world_ready = true;
        a.arcade().joined = false;
        a.mission().view.reset();
        a.state().local_player = 1;
        kovali::mission_state::HeldJob job;
        job.status.job = "criminal";
        a.mission().job = job;
    };
    criminal(app);
    app.frame();
    EXPECT_EQ(app.offered(), std::optional<std::string>("P2"));

    // Each change breaks one condition of the passing state. Id 9 belongs to no spawned player, so
    // it tests a known local id without an entity, apart from having no id at all.
    const struct {
        const char* what;
        std::function<void(FightApp&)> change;
    } gates[] = {
        {"another job", [](FightApp& a) { a.mission().job->status.job = "courier"; }},
        {"no job", [](FightApp& a) { a.mission().job.reset(); }},
        {"a mission under way", [](FightApp& a) { a.mission().view = kovali::MissionView{}; }},
        {"joined a city game", [](FightApp& a) { a.arcade().joined = true; }},
        {"world not ready", [](FightApp& a) { a.state().world_ready = false; }},
        {"no local id", [](FightApp& a) { a.state().local_player.reset(); }},
        {"no local entity", [](FightApp& a) { a.state().local_player = 9; }},
    };
    for (const auto& g : gates) {
        criminal(app);
        g.change(app);
        app.frame();
        EXPECT_EQ(app.offered(), std::nullopt) << g.what;
    }
    // Opening all gates again must bring the offer back after the rows that cleared it.
    criminal(app);
    app.frame();
    EXPECT_EQ(app.offered(), std::optional<std::string>("P2")) << "nothing is remembered";
}

TEST(FighterMarks, BarsShowBelowFullHealthWithTheirColours) {
    const sf::Facing face;
    // The rows sit on both sides of each limit. The bar appears below 0.999, so 0.9989 shows and
    // 0.999 does not. Paint is green above 0.5, amber from 0.5 down to just above 0.35, and rose
    // from 0.35 down.
    const struct {
        float health;
        bool bar;
        sf::Paint paint;
    } cases[] = {
        {1.0F, false, sf::Paint::Green},   {0.999F, false, sf::Paint::Green},
        {0.9989F, true, sf::Paint::Green}, {0.51F, true, sf::Paint::Green},
        {0.5F, true, sf::Paint::Amber},    {0.36F, true, sf::Paint::Amber},
        {0.35F, true, sf::Paint::Rose},    {0.01F, true, sf::Paint::Rose},
    };
    for (const auto& c : cases) {
        sf::FighterLook look;
        look.health = c.health;
        const sf::Placement back = sf::place(Kind::BarBack, look, face, false);
        const sf::Placement fill = sf::place(Kind::HealthFill, look, face, false);
        EXPECT_EQ(back.shown, c.bar) << c.health;
        EXPECT_EQ(fill.shown, c.bar) << c.health;
        // The paint is compared only while the bar is shown; for a hidden bar the table's paint
        // has no meaning.
        if (c.bar) {
            EXPECT_EQ(fill.paint, c.paint) << c.health;
        }
    }
    // A full fill spans 0.7 m, 0.02 m in front of the 0.75 m background; an emptier one keeps
    // its +X end and shrinks towards it.
    sf::FighterLook look;
    look.base = {0, 1, 0};
    look.health = 0.5F;
    const sf::Placement fill = sf::place(Kind::HealthFill, look, face, false);
    // Half health gives 0.7 x 0.5 = 0.35 m of width. Its centre must then be at x 0.175 so that
    // the +X end stays at 0.35, where a full fill ends too.
    EXPECT_NEAR(fill.transform.scale.x, 0.35F, 1e-6F);
    EXPECT_NEAR(fill.transform.translation.x + fill.transform.scale.x / 2.0F, 0.35F, 1e-6F);
    EXPECT_NEAR(fill.transform.translation.z, -0.02F, 1e-6F);
    // The background keeps its full size at half health; only the fill shrinks.
    EXPECT_EQ(sf::place(Kind::BarBack, look, face, false).transform.scale,
              glm::vec3(0.75F, 0.08F, 0.02F));
}

// Zero progress shows nothing, and anything above it must be visible.
TEST(FighterMarks, AnArrestBarFromTheSmallestProgress) {
    sf::FighterLook look;
    look.base = {0, 0.92F, 0};
    EXPECT_FALSE(sf::place(Kind::ArrestFill, look, {}, false).shown);
    look.arrest = 0.01F;
    const sf::Placement bar = sf::place(Kind::ArrestFill, look, {}, false);
    ASSERT_TRUE(bar.shown);
    // Progress of 0.01 would be 0.7 x 0.01 = 0.007 m wide, but the drawn width is held at 0.01 so
    // that the cube doesn't become too thin.
    EXPECT_NEAR(bar.transform.scale.x, 0.01F, 1e-7F);
    // The centre still follows the true width: 0.35 - 0.007 / 2 = 0.3465. Using the widened 0.01
    // would give 0.345, which the tolerance rejects.
    EXPECT_NEAR(bar.transform.translation.x, 0.3465F, 1e-6F);
    // The arrest bar hangs 0.11 m below the base height: 0.92 - 0.11 = 0.81.
    EXPECT_NEAR(bar.transform.translation.y, 0.81F, 1e-6F);
    EXPECT_EQ(bar.paint, sf::Paint::Amber);
}

TEST(FighterMarks, LampsAlternateEachHalfCycle) {
    // The times fit a cycle of 0.3125 s that changes at its middle, 0.15625 s. So 0.15 is in the
    // first half and 0.16 in the second; 0.46 is 0.1475 into the next cycle and is back in the
    // first half.
    const struct {
        float t;
        bool blink;
    } cases[] = {{0.0F, false},    {0.15F, false}, {0.16F, true}, {0.3F, true},
                 {0.3125F, false}, {0.46F, false}, {0.48F, true}};
    for (const auto& c : cases)
        EXPECT_EQ(sf::blink_phase(c.t), c.blink) << c.t;
    sf::FighterLook police;
    police.law = true;
    // Lamp A is lit in the second half and lamp B in the first, so exactly one of them is lit at
    // any time.
    EXPECT_TRUE(sf::place(Kind::LampA, police, {}, true).visible);
    EXPECT_FALSE(sf::place(Kind::LampB, police, {}, true).visible);
    EXPECT_FALSE(sf::place(Kind::LampA, police, {}, false).visible);
    EXPECT_TRUE(sf::place(Kind::LampB, police, {}, false).visible);
    EXPECT_EQ(sf::place(Kind::LampA, police, {}, true).paint, sf::Paint::Blue);
    EXPECT_EQ(sf::place(Kind::LampB, police, {}, true).paint, sf::Paint::Red);
    // Security takes precedence over the police colours: law is still set here, yet the pair turns
    // from blue and red to white and amber.
    police.security = true;
    EXPECT_EQ(sf::place(Kind::LampA, police, {}, true).paint, sf::Paint::White);
    EXPECT_EQ(sf::place(Kind::LampB, police, {}, true).paint, sf::Paint::Amber);
    sf::FighterLook civilian;
    // shown and visible differ: a lamp in its dark half is still shown but not visible, while a
    // civilian has no lamps to blink.
    EXPECT_FALSE(sf::place(Kind::LampA, civilian, {}, true).shown);
}

TEST(FighterMarks, TheMarksFaceTheCameraAboutTheVertical) {
    // A camera looking along +X, tilted down.
    const glm::vec3 forward = glm::normalize(glm::vec3(1, -0.5F, 0));
    // quatLookAtRH turns the camera's -Z axis onto forward. The downward tilt is there to prove
    // that facing() drops it and keeps only the turn about Y.
    const Transform camera = Transform::from_rotation(glm::quatLookAtRH(forward, {0, 1, 0}));
    const sf::Facing face = sf::facing(engine::transform::GlobalTransform::from(camera));
    const glm::quat turn = glm::angleAxis(std::numbers::pi_v<float> / 2.0F, glm::vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(face.rotation, turn)), 1.0F, 1e-5F);
    // right is where the turn takes +X. For a camera looking along +X that is (0, 0, -1), the left
    // side of the screen, so a fill that keeps its +X end empties towards the viewer's left.
    EXPECT_NEAR(glm::length(face.right - glm::vec3(0, 0, -1)), 0.0F, 1e-5F);
    // depth points away from the camera, level with the ground. The fill's offset of -0.02 along
    // it therefore brings the fill in front of the background.
    EXPECT_NEAR(glm::length(face.depth - glm::vec3(1, 0, 0)), 0.0F, 1e-5F);
    // With no camera the marks keep the identity rotation, which the entity tests below rely on as
    // they spawn none.
    const sf::Facing none = sf::facing(std::nullopt);
    EXPECT_EQ(none.rotation, glm::quat(1, 0, 0, 0));
}

TEST(FighterMarks, SevenUnlitOpaqueMaterials) {
    const struct {
        sf::Paint paint;
        glm::vec4 srgb;
        glm::vec3 emissive;
    } cases[] = {
        {sf::Paint::Red, {1.0F, 0.2F, 0.2F, 1}, {6.0F, 0.3F, 0.3F}},
        {sf::Paint::Blue, {0.25F, 0.45F, 1.0F, 1}, {0.3F, 1.2F, 7.0F}},
        {sf::Paint::Dark, {0.05F, 0.04F, 0.1F, 1}, {0, 0, 0}},
        {sf::Paint::Green, {0.3F, 0.95F, 0.63F, 1}, {0.4F, 2.4F, 1.2F}},
        {sf::Paint::Rose, {1.0F, 0.3F, 0.38F, 1}, {3.0F, 0.4F, 0.5F}},
        {sf::Paint::Amber, {1.0F, 0.85F, 0.3F, 1}, {3.0F, 2.2F, 0.4F}},
        {sf::Paint::White, {1, 1, 1, 1}, {4, 4, 4}},
    };
    for (const auto& c : cases) {
        const auto m = sf::paint_material(c.paint);
        // The table holds sRGB values, so the expected colour goes through the same srgb()
        // conversion; the emissive values are compared as they are.
        EXPECT_EQ(m.base_color, engine::mesh::srgb(c.srgb.r, c.srgb.g, c.srgb.b, c.srgb.a));
        EXPECT_EQ(m.emissive, c.emissive);
        EXPECT_TRUE(m.unlit);
        EXPECT_TRUE(m.fog_enabled);
        EXPECT_EQ(m.alpha_mode, engine::mesh::AlphaMode::Opaque);
        EXPECT_EQ(m.cull_mode, engine::mesh::CullMode::Back);
        EXPECT_EQ(m.perceptual_roughness, 0.5F);
        EXPECT_EQ(m.metallic, 0.0F);
    }
    FightApp app;
    app.frame(0.0);
    // There is one material per paint before any fighter exists. Marks change colour by switching
    // handles, so the count doesn't depend on the number of fighters.
    EXPECT_EQ(app.world().resource<sf::MaterialStore>().size(), 7U);
    const auto* cube = app.world().resource<sf::MeshStore>().get(app.kit().cube);
    ASSERT_NE(cube, nullptr);
    // Every corner lies at 0.5 on each axis, making a cube of side 1. That is why the scale in a
    // Placement can be read directly as the size of the bar in metres.
    for (const glm::vec3& p : cube->positions)
        EXPECT_EQ(glm::abs(p), glm::vec3(0.5F));
}

// gtest builds a new fixture for each test, so every test has its own app, clock and world.
class Marks : public ::testing::Test {
  protected:
    FightApp app;
};

TEST_F(Marks, FightersGetTheirMarksAndTheUpdatePassPaintsAndBlinksThem) {
    // These values call for all five marks: background and health fill for 0.4 health, an arrest
    // fill, and two lamps. With security set and health in the amber range, the final paints
    // differ from the ones used at spawning.
    const auto guard = app.player(5, {3, 0, 0}, "Idle", fighter(0.4F, 0.5F, true, true));
    app.frame(0.0);
    auto marks = app.marks(guard);
    ASSERT_EQ(marks.size(), 5U);
    // Spawned with the fixed materials, then painted by the next update.
    EXPECT_EQ(app.material(marks[Kind::LampA]), app.kit().blue);
    EXPECT_EQ(app.material(marks[Kind::LampB]), app.kit().red);
    EXPECT_EQ(app.material(marks[Kind::HealthFill]), app.kit().green);
    // All marks share the kit's cube and cast no shadow, whatever their kind.
    for (const auto& [kind, e] : marks) {
        EXPECT_NE(app.world().get<engine::render::NotShadowCaster>(e), nullptr);
        EXPECT_EQ(app.world().get<engine::mesh::Mesh3d>(e)->mesh, app.kit().cube);
    }
    app.frame(0.1);  // first half of the cycle
    // The map compares entities as well as kinds, so marks that were despawned and spawned again
    // would fail here.
    EXPECT_EQ(app.marks(guard), marks) << "a steady frame spawns nothing";
    EXPECT_EQ(app.material(marks[Kind::LampA]), app.kit().white);
    EXPECT_EQ(app.material(marks[Kind::LampB]), app.kit().amber);
    EXPECT_EQ(app.material(marks[Kind::HealthFill]), app.kit().amber);
    EXPECT_EQ(app.material(marks[Kind::ArrestFill]), app.kit().amber);
    // A dark lamp is hidden, not removed, so its entity survives the blinking. 0.1 s is before the
    // change at 0.15625 s, and 0.25 s is after it.
    EXPECT_EQ(*app.world().get<Visibility>(marks[Kind::LampA]), Visibility::Hidden);
    EXPECT_EQ(*app.world().get<Visibility>(marks[Kind::LampB]), Visibility::Inherited);
    app.frame(0.25);  // second half
    EXPECT_EQ(*app.world().get<Visibility>(marks[Kind::LampA]), Visibility::Inherited);
    EXPECT_EQ(*app.world().get<Visibility>(marks[Kind::LampB]), Visibility::Hidden);
    // The translation is a world position, the fighter's (3, 0, 0) raised by 0.92, and not an
    // offset from the owner.
    EXPECT_EQ(app.world().get<Transform>(marks[Kind::BarBack])->translation,
              glm::vec3(3, 0.92F, 0));

    // The fighter heals and the arrest stops: the bars go, the lamps stay.
    *app.world().get_mut<kovali::Fighter>(guard) = fighter(1.0F, 0.0F, true, true);
    app.frame(0.3);
    // The map is read again because the entities of the three bars no longer exist.
    marks = app.marks(guard);
    EXPECT_EQ(marks.size(), 2U);
    EXPECT_TRUE(marks.contains(Kind::LampA) && marks.contains(Kind::LampB));

    // Without its Fighter, every mark goes.
    app.world().remove<kovali::Fighter>(guard);
    app.frame(0.4);
    EXPECT_EQ(app.mark_count(), 0U);
}

TEST_F(Marks, TheLocalPlayerShowsNoHealthBarButItsLampsAndArrest) {
    const auto me = app.player(1, {0, 0, 0}, "Idle", fighter(0.2F, 0.3F, true));
    const auto other = app.player(2, {4, 0, 0}, "Idle", fighter(0.2F));
    app.frame(0.0);
    const auto mine = app.marks(me);
    // The three are the arrest fill and the two lamps. The other player, equally hurt but neither
    // law nor under arrest, has just the background and the health fill.
    EXPECT_EQ(mine.size(), 3U);
    EXPECT_FALSE(mine.contains(Kind::HealthFill));
    EXPECT_TRUE(mine.contains(Kind::ArrestFill));
    EXPECT_EQ(app.marks(other).size(), 2U);
    // Without the mirror nobody is local.
    app.world().remove_resource<kovali::WorldState>();
    app.frame(0.1);
    // Once no id counts as local, the background and health fill join the three marks already
    // there.
    EXPECT_EQ(app.marks(me).size(), 5U);
}

TEST_F(Marks, NothingHappensWithoutTheKit) {
    // One frame runs with the kit in place before it is removed, so the plugin has started
    // normally. The hurt player added afterwards would otherwise get two marks; without the kit
    // the update must still succeed and spawn none.
    app.frame(0.0);
    app.world().remove_resource<sf::Marks>();
    const auto hurt = app.player(2, {0, 0, 0}, "Idle", fighter(0.2F));
    app.frame(0.1);
    EXPECT_EQ(app.mark_count(), 0U);
    (void)hurt;
}

}  // namespace
