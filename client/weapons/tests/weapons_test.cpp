// The hand-held weapons: the model catalogue, the tracers' placement and life, the number keys
// and what blocks them, and the model each avatar holds in its right hand.
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_components.hpp>

#include "kovali/avatars/avatar_rig.hpp"
#include "kovali/controls/mouse_look.hpp"
#include "kovali/hud/hud_state.hpp"
#include "kovali/missions/jobs.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace ecs = engine::ecs;
namespace weapons = kovali::weapons;
using engine::input::KeyCode;
using engine::transform::Transform;
using weapons::Ball;
using weapons::Beam;
using weapons::Burst;

// Each axis is checked on its own, so a failure names the component that is off. The checks are
// non-fatal and the caller runs on. The default tolerance only absorbs float rounding; callers
// that multiply several matrices pass a wider one.
void expect_near(glm::vec3 got, glm::vec3 want, float tolerance = 1e-5F) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A headless app with the weapons plug-in, its asset stores and clocks.
class WeaponsApp {
  public:
    // Both asset stores are built on one handle core and go in, with the clock, keyboard and world
    // state, before the plug-in is added. The closing zero-length frame lets a test read kit()
    // straight after construction without having aged anything.
    WeaponsApp() {
        const auto core = std::make_shared<engine::asset::detail::HandleCore>();
        app_.insert_resource(weapons::MeshStore(core));
        app_.insert_resource(weapons::MaterialStore(core));
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app_.insert_resource(kovali::WorldState{});
        support::insert_feature_mirrors(app_);
        kovali::MouseLook look;
        look.controls_live = true;
        app_.insert_resource(look);
        app_.add_plugins(weapons::WeaponsPlugin{});
        frame();
    }

    // Runs one update with exactly the given keys down. The keys of the frame before are dropped
    // first, so a test that passes the same digit twice presses it twice instead of holding it.
    void frame(float dt = 0.0F, std::vector<KeyCode> keys = {}) {
        auto& keyboard = world().resource_mut<engine::input::ButtonInput<KeyCode>>();
        keyboard.release_all();
        keyboard.clear();
        for (KeyCode key : keys)
            keyboard.press(key);
        // The clock moves before the update, so the systems see this frame's step and not the last
        // one. With the default of 0 a frame runs without time passing.
        world().resource_mut<engine::time::Time>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<float>(dt)));
        // A fatal assertion needs a function returning void, and it leaves only frame(), not the
        // test that called it.
        ASSERT_TRUE(app_.update());
    }

    ecs::World& world() { return app_.world(); }
    kovali::WorldState& state() { return world().resource_mut<kovali::WorldState>(); }
    const weapons::Kit& kit() { return world().resource<weapons::Kit>(); }
    std::uint8_t armed() { return world().resource<weapons::Armed>().weapon; }
    // The store's result is dereferenced unchecked, so the handle must belong to a material that
    // is still in the store.
    const engine::mesh::StandardMaterial& material(const weapons::MaterialHandle& handle) {
        return *world().resource<weapons::MaterialStore>().get(handle);
    }

    // A copy of one tracer's components, so a test can keep reading it after later frames have
    // changed or removed the entity.
    struct Tracer {
        weapons::Streak streak;
        Transform transform;
        weapons::MeshHandle mesh;
        weapons::MaterialHandle material;
    };
    // Query order is not something the tests rely on: sorting by life gives fixed indices. This
    // works while the lives in one shot differ, as 0.09, 0.12 and 0.2 s do for the pistol.
    std::vector<Tracer> tracers() {
        std::vector<Tracer> out;
        for (auto [streak, transform, mesh, material] :
             ecs::Query<const weapons::Streak&, const Transform&, const engine::mesh::Mesh3d&,
                        const engine::mesh::MeshMaterial3d&>(world()))
            out.push_back({streak, transform, mesh.mesh, material.material});
        std::ranges::sort(out, {}, [](const Tracer& t) { return t.streak.life; });
        return out;
    }

  private:
    engine::app::App app_;
};

// Compares material handles rather than colours wherever sharing matters, since two equal-looking
// materials would still have different ids. Weapon numbers outside 1 to 4 must give an empty list,
// not a default model.
TEST(WeaponModels, OnlyTheSwordTakesThePlayersColour) {
    WeaponsApp app;
    const weapons::Kit& kit = app.kit();
    for (const std::uint8_t none : {0, 5, 255})
        EXPECT_TRUE(weapons::pieces(kit, none, 3).empty());
    EXPECT_EQ(weapons::pieces(kit, 1, 0).size(), 5U);
    EXPECT_EQ(weapons::pieces(kit, 2, 0).size(), 3U);
    EXPECT_EQ(weapons::pieces(kit, 3, 0).size(), 6U);
    EXPECT_EQ(weapons::pieces(kit, 4, 0).size(), 2U);

    const auto palette = weapons::palette();
    // The expected colours fit the remainder of the seed divided by six: 6 and 12 give 0, 7 gives
    // 1, and 4294967295 gives 3 because 4294967292 is a multiple of six. The largest 32-bit seed
    // also guards against sign trouble.
    const std::pair<std::uint32_t, std::size_t> seeds[] = {
        {0, 0}, {6, 0}, {12, 0}, {4294967295U, 3}, {7, 1}};
    for (const auto& [seed, colour] : seeds) {
        SCOPED_TRACE(seed);
        const auto sword = weapons::pieces(kit, 1, seed);
        // The checks depend on the order of the sword's five pieces: index 2 is the coloured core,
        // 3 the white part and 4 the halo. Reordering the model means changing these indices.
        EXPECT_EQ(sword[2].material.id(), kit.cores[colour].id());
        EXPECT_EQ(sword[4].material.id(), kit.halos[colour].id());
        EXPECT_EQ(sword[3].material.id(), kit.white.id());
        const glm::vec3 c = palette[colour];
        EXPECT_EQ(app.material(sword[2].material).base_color,
                  engine::mesh::srgb(c.r, c.g, c.b, 1.0F));
        // The glow is six times the raw palette value, while the base colour above passes through
        // the sRGB conversion, so the two have to be compared separately.
        EXPECT_EQ(app.material(sword[2].material).emissive, 6.0F * c);
    }
    EXPECT_EQ(palette[3], glm::vec3(1.0F, 0.8F, 0.2F));
    // Seeds 0 and 5 would pick different sword colours, so equal ids here show that the seed has
    // no influence on weapons 2 to 4.
    for (const std::uint8_t gun : {2, 3, 4}) {
        const auto a = weapons::pieces(kit, gun, 0);
        const auto b = weapons::pieces(kit, gun, 5);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].material.id(), b[i].material.id());
    }
    const auto& halo = app.material(kit.halos[0]);
    // Additive blending makes the halo brighten what lies behind it, and being unlit keeps it
    // independent of the scene's lights; the metal is the opposite case and must react to them.
    EXPECT_EQ(halo.alpha_mode, engine::mesh::AlphaMode::Add);
    EXPECT_FLOAT_EQ(halo.base_color.a, 0.34F);
    EXPECT_TRUE(halo.unlit);
    const auto& metal = app.material(kit.metal);
    EXPECT_FALSE(metal.unlit);
    EXPECT_FLOAT_EQ(metal.metallic, 0.8F);
    EXPECT_FLOAT_EQ(metal.perceptual_roughness, 0.35F);
}

// The second argument of placed() is the share of the life that has passed, 0 at birth and 1 at
// the end, not a time in seconds.
TEST(TracerPlacement, BeamsThinBurstsSwellAndBallsFly) {
    const Beam beam{{0, 0, 0.7F}, {0, 0, 10}, 0.045F};
    const Transform born = weapons::placed(beam, 0.0F);
    // The beam is a stretched cube, so it sits at the middle of its path: (0.7 + 10) / 2 = 5.35,
    // with a length of 10 - 0.7 = 9.3. Its local -Z axis must point along the path while +Y stays
    // up.
    expect_near(born.translation, {0, 0, 5.35F});
    expect_near(born.scale, {0.045F, 0.045F, 9.3F});
    expect_near(born.rotation * glm::vec3(0, 0, -1), {0, 0, 1});
    expect_near(born.rotation * glm::vec3(0, 1, 0), {0, 1, 0});
    // At the end of its life the beam still has 2% of its width, 0.045 * 0.02 = 0.0009, so the
    // scale never reaches zero.
    EXPECT_NEAR(weapons::placed(beam, 1.0F).scale.x, 0.0009F, 1e-7F);
    // A beam whose ends coincide has no direction to normalise, and its length is held at 0.01
    // instead of 0.
    EXPECT_NEAR(weapons::placed(Beam{{1, 2, 3}, {1, 2, 3}, 0.1F}, 0.0F).scale.z, 0.01F, 1e-7F);
    // A vertical beam is the special case for a rotation built from an up vector, because its
    // direction is parallel to +Y and their cross product vanishes.
    expect_near(
        weapons::placed(Beam{{0, 0, 0}, {0, 5, 0}, 0.1F}, 0.0F).rotation * glm::vec3(0, 0, -1),
        {0, 1, 0});

    const Burst burst{{1, 2, 3}, 2.0F};
    // For a radius of 2 the burst starts at half of it, reaches three quarters at half its life,
    // and has shrunk to 3% just before the end.
    const std::pair<float, float> bursts[] = {{0.0F, 1.0F}, {0.5F, 1.5F}, {0.99999F, 0.06F}};
    for (const auto& [x, scale] : bursts) {
        const Transform t = weapons::placed(burst, x);
        expect_near(t.translation, {1, 2, 3});
        EXPECT_NEAR(t.scale.x, scale, 1e-5F) << x;
        EXPECT_EQ(t.scale.x, t.scale.z);
    }

    // A ball moves evenly along its path, so a quarter of the life covers 1 of the 4 metres, and
    // its size does not depend on the progress.
    const Transform ball = weapons::placed(Ball{{0, 0, 0}, {4, 0, 0}}, 0.25F);
    expect_near(ball.translation, {1, 0, 0});
    expect_near(ball.scale, glm::vec3(0.34F));
}

// Follows one shot from the queue in the world state to its three tracers and on until the last
// has gone. The queue must be empty after the frame, or the same shot would be drawn again in the
// next one.
TEST(ShotTracers, APistolShotIsABeamWithTwoFlashes) {
    WeaponsApp app;
    app.state().shots.push_back({0.0, 7, {0, 0, 0}, {0, 0, 10}, 2});
    app.frame(0.016F);
    EXPECT_TRUE(app.state().shots.empty());
    auto tracers = app.tracers();
    ASSERT_EQ(tracers.size(), 3U);
    const weapons::Kit& kit = app.kit();
    // Sorted by life: the muzzle flash, the beam, the impact flash.
    EXPECT_FLOAT_EQ(tracers[0].streak.life, 0.09F);
    EXPECT_EQ(tracers[0].material.id(), kit.warm.id());
    expect_near(std::get<Burst>(tracers[0].streak.mark).at, {0, 0, 0.7F});
    EXPECT_FLOAT_EQ(std::get<Burst>(tracers[0].streak.mark).radius, 0.34F);
    EXPECT_FLOAT_EQ(tracers[1].streak.life, 0.12F);
    EXPECT_EQ(tracers[1].mesh.id(), kit.cube.id());
    EXPECT_EQ(tracers[1].material.id(), kit.cyan.id());
    const Beam beam = std::get<Beam>(tracers[1].streak.mark);
    expect_near(beam.from, {0, 0, 0.7F});
    expect_near(beam.to, {0, 0, 10});
    EXPECT_FLOAT_EQ(beam.width, 0.045F);
    // The transform is already right in the frame of birth, so the tracer is not drawn once at a
    // default place and size.
    expect_near(tracers[1].transform.scale, {0.045F, 0.045F, 9.3F});
    EXPECT_FLOAT_EQ(tracers[2].streak.life, 0.2F);
    expect_near(std::get<Burst>(tracers[2].streak.mark).at, {0, 0, 10});
    EXPECT_FLOAT_EQ(std::get<Burst>(tracers[2].streak.mark).radius, 0.55F);

    app.frame(0.06F);
    tracers = app.tracers();
    ASSERT_EQ(tracers.size(), 3U);
    // The width is exactly half at 0.06 of 0.12 s, which shows that the 0.016 s of the frame that
    // created the tracer do not count towards its age.
    EXPECT_NEAR(tracers[1].transform.scale.x, 0.5F * 0.045F, 1e-6F);
    app.frame(0.04F);  // 0.1 s: the muzzle flash is over
    EXPECT_EQ(app.tracers().size(), 2U);
    // The ages reached are 0.15 s here and 0.21 s after the next frame, each just past one more
    // life: 0.12 s for the beam and 0.2 s for the impact flash.
    app.frame(0.05F);
    EXPECT_EQ(app.tracers().size(), 1U);
    app.frame(0.06F);
    EXPECT_TRUE(app.tracers().empty());
}

// The shot is only 1 m long, and its muzzle flash sits at 0.5 m, the middle of the path, where the
// 10 m pistol shot has it at 0.7 m.
TEST(ShotTracers, RifleBeamsAreWiderAndPink) {
    WeaponsApp app;
    app.state().shots.push_back({0.0, 7, {0, 0, 0}, {0, 0, 1}, 3});
    app.frame(0.016F);
    const auto tracers = app.tracers();
    ASSERT_EQ(tracers.size(), 3U);
    EXPECT_FLOAT_EQ(std::get<Burst>(tracers[0].streak.mark).radius, 0.5F);
    expect_near(std::get<Burst>(tracers[0].streak.mark).at, {0, 0, 0.5F});
    EXPECT_FLOAT_EQ(tracers[1].streak.life, 0.16F);
    EXPECT_FLOAT_EQ(std::get<Beam>(tracers[1].streak.mark).width, 0.07F);
    EXPECT_EQ(tracers[1].material.id(), app.kit().pink.id());
}

TEST(ShotTracers, BallsFlyAt42MetresPerSecondThenBurst) {
    struct Row {
        float length;
        std::uint8_t weapon;
        float life;
    };
    // At 42 m/s, 21 m take 0.5 s. One metre would take 0.024 s and is raised to 0.05 s; 100 m
    // would take 2.38 s and are cut to 0.6 s. Weapons 0 and 1, and the number 9 that has no model,
    // all throw balls.
    const Row rows[] = {{21.0F, 0, 0.5F}, {1.0F, 1, 0.05F}, {100.0F, 9, 0.6F}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        WeaponsApp app;
        app.state().shots.push_back({0.0, 7, {0, 1, 0}, {row.length, 1, 0}, row.weapon});
        // With no time passing the ball is created but not aged, so the next step can be measured
        // from zero.
        app.frame(0.0F);
        auto tracers = app.tracers();
        ASSERT_EQ(tracers.size(), 1U);
        EXPECT_FLOAT_EQ(tracers[0].streak.life, row.life);
        EXPECT_EQ(tracers[0].material.id(), app.kit().amber.id());
        // The extra millisecond carries the age past the end in spite of rounding. The ball gives
        // way to its burst within the same update, so the count stays at one instead of dropping
        // to zero for a frame.
        app.frame(row.life + 0.001F);
        tracers = app.tracers();
        ASSERT_EQ(tracers.size(), 1U);
        const Burst end = std::get<Burst>(tracers[0].streak.mark);
        expect_near(end.at, {row.length, 1, 0});
        EXPECT_FLOAT_EQ(end.radius, 1.1F);
        EXPECT_FLOAT_EQ(tracers[0].streak.life, 0.22F);
        EXPECT_EQ(tracers[0].material.id(), app.kit().amber.id());
        app.frame(0.23F);
        EXPECT_TRUE(app.tracers().empty());
    }
}

// A shot of 0.15 m gives no tracer at all, yet it still has to leave the queue; otherwise it would
// be looked at again in each later frame.
TEST(ShotTracers, ShortShotsDrawNothing) {
    WeaponsApp app;
    app.state().shots.push_back({0.0, 7, {0, 0, 0}, {0.15F, 0, 0}, 2});
    app.frame(0.016F);
    EXPECT_TRUE(app.tracers().empty());
    EXPECT_TRUE(app.state().shots.empty());
}

TEST(WeaponKeys, DigitsChooseOnlyWhileTheKeyboardIsTheGames) {
    WeaponsApp app;
    // Capturing starts after the app is built, so only the output of the two key frames is
    // compared. The second press chooses the weapon already held and must print nothing.
    testing::internal::CaptureStdout();
    app.frame(0.016F, {KeyCode::Digit3});
    app.frame(0.016F, {KeyCode::Digit3});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WEAPON chosen=2 name=\"Pistol\"\n");
    EXPECT_EQ(app.armed(), 2);
    // Digit n selects weapon n - 1. With two digits down the lower one wins, although the higher
    // one was pressed first.
    app.frame(0.016F, {KeyCode::Digit4, KeyCode::Digit1});
    EXPECT_EQ(app.armed(), 0);

    // One condition that keeps the digits from choosing. The lambdas capture nothing and so
    // convert to a plain function pointer; calling it with true sets the condition and with false
    // lifts it again.
    struct Gate {
        const char* what;
        void (*close)(ecs::World&, bool);
    };
    const Gate gates[] = {
        {"keyboard taken",
         [](ecs::World& w, bool on) { w.resource_mut<kovali::MouseLook>().controls_live = !on; }},
        {"jobs panel",
         [](ecs::World& w, bool on) {
             // The panel is closed by taking the resource away, so a world without JobsUi must
             // count as one with no panel open.
             if (on)
                 w.insert_resource(kovali::JobsUi{true});
             else
                 w.remove_resource<kovali::JobsUi>();
         }},
        {"landing-pad picker",
         [](ecs::World& w, bool on) {
             // The whole resource is replaced, and it stays in the world with the picker off, so
             // this gate depends on the flag and not on the resource being present.
             kovali::AirView air;
             air.picker = on;
             w.insert_resource(std::move(air));
         }},
        {"phone",
         [](ecs::World& w, bool on) {
             // Starting from a fresh HudState keeps the phone and help cases apart, since each one
             // sets only its own flag.
             kovali::HudState hud;
             hud.phone_open = on;
             w.insert_resource(std::move(hud));
         }},
        {"help page",
         [](ecs::World& w, bool on) {
             kovali::HudState hud;
             hud.help_open = on;
             w.insert_resource(std::move(hud));
         }},
        {"city game joined",
         [](ecs::World& w, bool on) { w.resource_mut<kovali::ArcadeState>().joined = on; }},
        {"mission",
         [](ecs::World& w, bool on) {
             // The mission counts as running while the optional view holds a value; an empty
             // default view is enough.
             auto& mission = w.resource_mut<kovali::MissionState>();
             if (on)
                 mission.view.emplace();
             else
                 mission.view.reset();
         }},
    };
    // All gates share one app, so each must undo itself fully. The same key is tried with the gate
    // closed and then open: without the second try, a key that never works would pass. Digit1 puts
    // weapon 0 back for the next gate.
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.what);
        gate.close(app.world(), true);
        app.frame(0.016F, {KeyCode::Digit2});
        EXPECT_EQ(app.armed(), 0);
        gate.close(app.world(), false);
        app.frame(0.016F, {KeyCode::Digit2});
        EXPECT_EQ(app.armed(), 1);
        app.frame(0.016F, {KeyCode::Digit1});
        EXPECT_EQ(app.armed(), 0);
    }
    // With no MouseLook resource at all the keys must be ignored, not accepted by default.
    app.world().remove_resource<kovali::MouseLook>();
    app.frame(0.016F, {KeyCode::Digit2});
    EXPECT_EQ(app.armed(), 0);
}

// What the hand's rest matrix times the model's local transform must give: the grip point
// beyond the hand, the model's axes along the forearm (guns) or across it (melee), unit scale.
void expect_held_frame(std::uint8_t weapon, const glm::mat4& hand, glm::vec3 elbow) {
    // Only the elbow's position matters here, so the lower arm's matrix is a bare translation.
    const glm::mat4 lower_arm = glm::translate(glm::mat4(1.0F), elbow);
    const glm::mat4 held = hand * weapons::grip(weapon, hand, lower_arm).to_matrix();
    const glm::vec3 wrist(hand[3]);
    const glm::vec3 d = glm::normalize(wrist - elbow);
    // The horizontal direction at right angles to the forearm. It is undefined for a vertical
    // forearm, where both components would be zero, so callers must pass an elbow that is not
    // straight above or below the wrist.
    const glm::vec3 v = glm::normalize(glm::vec3(d.z, 0.0F, -d.x));
    // Weapon 4 follows the melee branch here, with its Y axis across the forearm and its Z axis
    // up.
    const bool gun = weapon == 2 || weapon == 3;
    expect_near(glm::vec3(held[1]), gun ? d : v, 2e-4F);
    expect_near(glm::vec3(held[2]), gun ? v : glm::vec3(0, 1, 0), 2e-4F);
    // The X axis must equal Y cross Z at unit length, which fails if the model comes out mirrored
    // or scaled.
    expect_near(glm::vec3(held[0]), glm::cross(glm::vec3(held[1]), glm::vec3(held[2])), 2e-4F);
    // The grip point lies 7.5 cm past the wrist along the forearm and 2 cm lower, measured in the
    // space of the hand matrix and not in the hand's own axes.
    expect_near(glm::vec3(held[3]), wrist + 0.075F * d + glm::vec3(0, -0.02F, 0), 2e-4F);
}

// Forty rest poses with arbitrary rotation, size and position. The generator has a fixed seed, so
// a failing index can be run again with the same build.
TEST(HeldWeapon, TheGripUndoesTheHandsRestRotationAndScale) {
    std::mt19937 random(67);
    std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
    std::uniform_real_distribution<float> scale(0.01F, 3.0F);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const glm::quat q =
            glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
        float s = scale(random);
        // A negative uniform scale flips all three axes, which no rotation can undo; every fourth
        // pose covers it.
        if (i % 4 == 3)
            s = -s;  // a mirrored hand
        const glm::vec3 wrist(unit(random), 1.0F + unit(random), unit(random));
        const glm::mat4 hand = glm::translate(glm::mat4(1.0F), wrist) * glm::mat4_cast(q) *
                               glm::scale(glm::mat4(1.0F), glm::vec3(s));
        // The elbow is always 0.25 m behind the wrist in Z, so the forearm is never vertical and
        // the expected sideways axis exists.
        const glm::vec3 elbow = wrist - glm::vec3(0.25F * unit(random), 0.1F * unit(random), 0.25F);
        for (const std::uint8_t weapon : {1, 2, 3, 4})
            expect_held_frame(weapon, hand, elbow);
    }
}

// The local scale has to be -1 as well, because -1 * -1 = 1 gives the model its true size and
// handedness again once the hand's matrix is applied.
TEST(HeldWeapon, AMirroredHandKeepsTheModelsSizeAndSide) {
    const glm::mat4 hand = glm::translate(glm::mat4(1.0F), glm::vec3(0.4F, 1.3F, 0.0F)) *
                           glm::scale(glm::mat4(1.0F), glm::vec3(-1.0F));
    const Transform local =
        weapons::grip(3, hand, glm::translate(glm::mat4(1.0F), glm::vec3(0.15F, 1.3F, 0.0F)));
    expect_near(local.scale, glm::vec3(-1.0F));
    expect_held_frame(3, hand, {0.15F, 1.3F, 0.0F});
}

// An avatar without a Fighter shows weapon 0, and so does an armed one during these animations,
// whatever weapon it has chosen.
TEST(HeldWeapon, BusyHandsShowNothing) {
    kovali::Fighter rifle;
    rifle.weapon = 3;
    EXPECT_EQ(weapons::shown_weapon(&rifle, "Idle"), 3);
    EXPECT_EQ(weapons::shown_weapon(nullptr, "Idle"), 0);
    for (const char* busy : {"Swim", "Tread", "Climb", "Mount", "Dismount", "Driving", "EnterCar",
                             "ExitCar", "Grapple"})
        EXPECT_EQ(weapons::shown_weapon(&rifle, busy), 0) << busy;
}

// An avatar library of one model: the lower arm at the elbow and the hand 0.25 m out along +X.
kovali::avatar::Library arm_library() {
    kovali::animation_data::AvatarData data;
    kovali::animation_data::Node elbow;
    elbow.name = "RightLowerArm";
    elbow.world = glm::translate(glm::mat4(1.0F), glm::vec3(-0.2F, 1.4F, 0.0F));
    kovali::animation_data::Node hand;
    hand.name = "RightHand";
    // The elbow is at x = -0.2 and the hand at x = -0.45, so the forearm points along -X. Neither
    // matrix has rotation or scale, which lets the rifle test read its expected values directly.
    hand.world = glm::translate(glm::mat4(1.0F), glm::vec3(-0.45F, 1.4F, 0.0F));
    data.nodes = {elbow, hand};
    // The bone names refer to nodes by position, so these indices must match the order of the list
    // above and the indices in the fixture's rig.
    data.humanoid = {{"rightLowerArm", 0}, {"rightHand", 1}};
    kovali::avatar::Library library;
    library.avatars.push_back(std::move(data));
    library.paths.push_back("vrms/default_female.vrm");
    return library;
}

// Builds the chain player, avatar, elbow, hand that the plug-in walks to attach a model. No frame
// runs after the spawning, so a test can still change the rig or the weapon before the first model
// appears.
class Carry : public ::testing::Test {
  protected:
    Carry() {
        app.world().insert_resource(arm_library());
        kovali::Fighter armed;
        armed.weapon = 3;
        player = app.world().spawn(kovali::Player{"Ana", {}, "Idle", 7}, armed, Transform{});
        avatar = app.world().spawn(kovali::avatar::Avatar{0}, Transform{});
        EXPECT_TRUE(app.world().set_parent(avatar, player));
        elbow = app.world().spawn(Transform{});
        hand = app.world().spawn(Transform{});
        EXPECT_TRUE(app.world().set_parent(elbow, avatar));
        EXPECT_TRUE(app.world().set_parent(hand, elbow));
        kovali::avatar::Rig rig;
        // Each bone pairs the entity to attach to with its node index in the library's model.
        rig.bones = {{"rightLowerArm", {elbow, 0}}, {"rightHand", {hand, 1}}};
        app.world().insert(avatar, std::move(rig));
    }

    // Null while nothing is held. Call it again after each frame instead of keeping the pointer,
    // because the component may have been removed or replaced.
    const weapons::Carrying* carrying() { return app.world().get<weapons::Carrying>(avatar); }
    // Besides counting the pieces, this checks that the model hangs from the hand and that there
    // is at most one, so each call also catches a model left behind by a switch.
    std::size_t pieces_in_hand() {
        std::size_t models = 0;
        std::size_t pieces = 0;
        for (auto [entity, parent] :
             ecs::Query<ecs::Entity, const ecs::Parent&, ecs::With<weapons::Held>>(app.world())) {
            EXPECT_EQ(parent.get(), hand);
            ++models;
            if (const auto* children = app.world().get<ecs::Children>(entity))
                pieces += children->size();
        }
        EXPECT_LE(models, 1U);
        return pieces;
    }
    void set_weapon(std::uint8_t weapon) {
        app.world().get_mut<kovali::Fighter>(player)->weapon = weapon;
    }
    void set_animation(std::string state) {
        app.world().get_mut<kovali::Player>(player)->animation = std::move(state);
    }

    WeaponsApp app;
    ecs::Entity player, avatar, elbow, hand;
};

// The log line appears when the model is first shown, with the 7 taken from the player spawned by
// the fixture. The second frame must leave the six pieces alone instead of adding another rifle.
TEST_F(Carry, TheRifleHangsFromTheHandAlongTheForearm) {
    testing::internal::CaptureStdout();
    app.frame(0.016F);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WEAPON_SHOWN player=7 weapon=3\n");
    ASSERT_NE(carrying(), nullptr);
    EXPECT_EQ(carrying()->weapon, 3);
    EXPECT_EQ(pieces_in_hand(), 6U);
    const Transform* root = app.world().get<Transform>(carrying()->held);
    ASSERT_NE(root, nullptr);
    // The barrel runs from the elbow towards the wrist: -X in the avatar's space.
    expect_near(root->rotation * glm::vec3(0, 1, 0), {-1, 0, 0});
    expect_near(root->translation, {-0.075F, -0.02F, 0});
    app.frame(0.016F);
    EXPECT_EQ(pieces_in_hand(), 6U);
}

TEST_F(Carry, ASwitchReplacesTheModelInTheSameFrame) {
    app.frame(0.016F);
    // The entity is copied before the switch, since it can only be checked for removal while its
    // id is still known.
    const ecs::Entity rifle = carrying()->held;
    set_weapon(4);
    app.frame(0.016F);
    EXPECT_FALSE(app.world().contains(rifle));
    ASSERT_NE(carrying(), nullptr);
    EXPECT_EQ(carrying()->weapon, 4);
    EXPECT_EQ(pieces_in_hand(), 2U);
    // Weapon 0 removes the Carrying component itself, not just the pieces, so no stale entity id
    // stays on the avatar.
    set_weapon(0);
    app.frame(0.016F);
    EXPECT_EQ(carrying(), nullptr);
    EXPECT_EQ(pieces_in_hand(), 0U);
}

// The Fighter keeps weapon 3 throughout; only the animation changes. That is why the rifle returns
// without a new choice once the player is idle.
TEST_F(Carry, SwimmingPutsTheWeaponAwayUntilItEnds) {
    app.frame(0.016F);
    set_animation("Swim");
    app.frame(0.016F);
    EXPECT_EQ(carrying(), nullptr);
    EXPECT_EQ(pieces_in_hand(), 0U);
    set_animation("Idle");
    app.frame(0.016F);
    ASSERT_NE(carrying(), nullptr);
    EXPECT_EQ(pieces_in_hand(), 6U);
}

// The bone is erased before the first frame, so the lookup has to cope with its absence and must
// not record a weapon as carried.
TEST_F(Carry, ARigWithoutAHandShowsNothing) {
    app.world().get_mut<kovali::avatar::Rig>(avatar)->bones.erase("rightHand");
    app.frame(0.016F);
    EXPECT_EQ(carrying(), nullptr);
    EXPECT_EQ(pieces_in_hand(), 0U);
}

}  // namespace
