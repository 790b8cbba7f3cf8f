// The courier and police drone models following the mirrored records, their parts, and the
// police scan beams, in a headless app with the hack overlays' plugin.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kovali/missions/city_hack_visuals.hpp"
#include "support/mission_app.hpp"

namespace {

namespace chv = kovali::city_hack_visuals;
using engine::ecs::Entity;
using engine::ecs::Query;
using engine::render::Visibility;
using engine::transform::Transform;

// The constructor runs one frame, so startup systems have finished and the kit exists before a
// test adds its first record.
struct DroneApp : mission_test::FeatureApp {
    DroneApp() : FeatureApp(kovali::CityHackVisualsPlugin{}) { frame(); }

    // Adds a record to the mirrored state only; the model appears once a frame has run. The
    // returned reference points into the list, so use it before adding another record.
    kovali::Courier& courier(std::uint32_t id, glm::vec3 at) {
        return state().couriers.emplace_back(kovali::Courier{.id = id, .position = at});
    }
    kovali::PoliceUnit& police(std::uint32_t id, glm::vec3 at) {
        kovali::PoliceUnit unit;
        unit.id = id;
        unit.position = at;
        return state().police.emplace_back(unit);
    }
    template <class Model>
    std::vector<Entity> roots() {
        std::vector<Entity> out;
        for (auto [e, m] : Query<Entity, const Model&>(world()))
            out.push_back(e), (void)m;
        return out;
    }
    template <class Model>
    Transform root_pose() {
        // EXPECT_EQ reports a wrong count but does not stop the test, so an empty list must still
        // return something: a default Transform.
        const std::vector<Entity> all = roots<Model>();
        EXPECT_EQ(all.size(), 1U);
        return all.empty() ? Transform{} : *world().get<Transform>(all.front());
    }
    // The children of the only model that carry `kind`.
    template <class Model, class Kind>
    std::vector<Entity> parts(Kind kind) {
        std::vector<Entity> out;
        for (Entity root : roots<Model>())
            for (Entity child : *world().get<engine::ecs::Children>(root))
                if (const Kind* k = world().get<Kind>(child); k != nullptr && *k == kind)
                    out.push_back(child);
        return out;
    }
    // Counts entities that have a Transform. Models, parts and beams all carry one, so comparing
    // two counts reveals anything left behind.
    std::size_t entities() { return Query<const Transform&>(world()).count(); }
    std::vector<Transform> beams() {
        std::vector<Transform> out;
        for (auto [scan, place] : Query<const chv::Scan&, const Transform&>(world()))
            out.push_back(place), (void)scan;
        return out;
    }
};

// The turn of a rotor about +Y over one frame of `dt`, in radians.
template <class Model, class Kind>
float rotor_step(DroneApp& app, Kind rotor, double dt) {
    // Needs a spawned model with at least one such rotor, as front() on an empty list is
    // undefined. The call itself advances the app by one frame, so a state change made just before
    // it is already applied when it returns.
    const Entity part = app.parts<Model>(rotor).front();
    const glm::quat before = app.world().get<Transform>(part)->rotation;
    app.frame({}, dt);
    const glm::quat after = app.world().get<Transform>(part)->rotation;
    // Taking the old rotation out of the new one leaves the turn of this frame alone, whatever
    // angle the rotor had before.
    return glm::angle(after * glm::inverse(before));
}

TEST(CourierDrones, ModelAndParts) {
    DroneApp app;
    app.courier(4, {1, 20, 3});
    app.frame();
    const Transform root = app.root_pose<chv::Drone>();
    EXPECT_EQ(root.translation, glm::vec3(1, 20, 3));
    // The size sits on the root; the parts below are compared with their own unscaled values.
    EXPECT_EQ(root.scale, glm::vec3(1.7F));
    const auto& children = *app.world().get<engine::ecs::Children>(app.roots<chv::Drone>()[0]);
    ASSERT_EQ(children.size(), 9U);
    const chv::HackAssets& kit = app.world().resource<chv::HackAssets>();
    // Children are matched with the part list by index, so spawn order must follow the order of
    // drone_parts.
    const std::vector<chv::Part<chv::DronePart>> parts = chv::drone_parts(kit);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        const Entity child = children[i];
        EXPECT_EQ(app.world().get<Transform>(child)->translation, parts[i].translation);
        EXPECT_EQ(app.world().get<Transform>(child)->scale, parts[i].scale);
        EXPECT_EQ(app.world().get<engine::mesh::Mesh3d>(child)->mesh, parts[i].mesh);
        EXPECT_NE(app.world().get<engine::render::NotShadowCaster>(child), nullptr);
        const chv::DronePart* kind = app.world().get<chv::DronePart>(child);
        // Only parts that change later carry a kind; a fixed part must have no such component.
        EXPECT_EQ(kind != nullptr, parts[i].kind.has_value());
    }
    EXPECT_EQ(app.world().get<engine::mesh::MeshMaterial3d>(children[3])->material, kit.parcel);
}

TEST(CourierDrones, TurningDarkInOneFrame) {
    DroneApp app;
    app.courier(4, {0, 20, 0});
    app.frame();
    const chv::HackAssets& kit = app.world().resource<chv::HackAssets>();
    const double dt = 1.0 / 60;
    // At 38 radians a second one frame of 1/60 s turns the rotor by about 0.633.
    EXPECT_NEAR(rotor_step<chv::Drone>(app, chv::DronePart::Rotor, dt), 38.0 * dt, 1e-3);
    app.state().couriers[0].dark = true;
    // The full drop to 14 radians a second, about 0.233 a frame, must show in the very first
    // frame. That same frame also hides the parcel and darkens the lamp, so the checks below need
    // no frame of their own.
    EXPECT_NEAR(rotor_step<chv::Drone>(app, chv::DronePart::Rotor, dt), 14.0 * dt, 1e-3);
    const Entity parcel = app.parts<chv::Drone>(chv::DronePart::Parcel).front();
    const Entity lamp = app.parts<chv::Drone>(chv::DronePart::Lamp).front();
    EXPECT_EQ(*app.world().get<Visibility>(parcel), Visibility::Hidden);
    EXPECT_EQ(app.world().get<engine::mesh::MeshMaterial3d>(lamp)->material, kit.lamp_dark);
    app.state().couriers[0].dark = false;
    app.frame({}, dt);
    EXPECT_EQ(*app.world().get<Visibility>(parcel), Visibility::Inherited);
    EXPECT_EQ(app.world().get<engine::mesh::MeshMaterial3d>(lamp)->material, kit.lamp);
}

// A small move is smoothed, while a large one puts the model straight at its new place. The cases
// bracket the limit for each kind: between 15 and 25 m for couriers, between 25 and 31 m for
// police. The same 25 m jump therefore snaps a courier and blends a police drone.
TEST(Drones, SnapOrBlend) {
    struct Case {
        const char* name;
        bool police;
        float jump;
        bool snaps;
    };
    const std::vector<Case> cases = {
        {"a courier 25 m", false, 25.0F, true},
        {"a courier 15 m", false, 15.0F, false},
        {"a police drone 25 m", true, 25.0F, false},
        {"a police drone 31 m", true, 31.0F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DroneApp app;
        if (c.police)
            app.police(7, {0, 20, 0});
        else
            app.courier(7, {0, 20, 0});
        // The model has to exist at the old place first; a new one would simply appear at the new
        // position.
        app.frame();
        if (c.police)
            app.state().police[0].position.x = c.jump;
        else
            app.state().couriers[0].position.x = c.jump;
        app.frame({}, 1.0 / 60);
        const Transform pose =
            c.police ? app.root_pose<chv::PoliceDrone>() : app.root_pose<chv::Drone>();
        // The share of the gap closed in one frame is 1 - exp(-0.2), about 0.181, so a 15 m jump
        // has moved the model about 2.72 m.
        const float k = 1.0F - std::exp(-12.0F / 60.0F);
        EXPECT_NEAR(pose.translation.x, c.snaps ? c.jump : c.jump * k, 1e-3F);
    }
}

// Each frame leaves exp(-12 dt) of the gap, and those factors multiply to exp(-1.2) over 0.1 s
// however the time is divided. A fixed share per frame would move the model further in 14 frames
// than in 3.
TEST(Drones, BlendIsTheSameAtAnyFrameRate) {
    std::vector<float> reached;
    // 0.1 s in 3 frames (30 a second) and in 14 (about 144 a second).
    for (int frames : {3, 14}) {
        SCOPED_TRACE(frames);
        DroneApp app;
        app.courier(7, {0, 20, 0});
        const glm::quat turn = glm::angleAxis(1.0F, glm::vec3{0, 1, 0});
        app.frame();
        // A 10 m move stays below the courier's snap distance, so the whole way is blended.
        app.state().couriers[0].position.x = 10;
        app.state().couriers[0].rotation = turn;
        for (int i = 0; i < frames; ++i)
            app.frame({}, 0.1 / frames);
        const Transform pose = app.root_pose<chv::Drone>();
        reached.push_back(pose.translation.x);
        // About 70 % of the gap closes in 0.1 s.
        EXPECT_NEAR(pose.translation.x, 10.0F * (1.0F - std::exp(-1.2F)), 1e-3F);
        // The turn of 1 radian closes at the same rate as the position and reaches about 0.699.
        EXPECT_NEAR(glm::angle(pose.rotation), 1.0F - std::exp(-1.2F), 1e-3F);
    }
    // Compares the two runs with each other more tightly than either is compared with the formula.
    EXPECT_NEAR(reached[0], reached[1], 1e-4F);
}

// Two records with one id must not spawn two models or make one jump between them: root_pose
// checks that there is a single model, and the last record in the list decides its place.
TEST(Drones, RepeatedIdsGiveOneModelFollowingTheLater) {
    DroneApp app;
    app.courier(7, {0, 20, 0});
    app.courier(7, {100, 20, 0});
    app.police(8, {0, 30, 0});
    app.police(8, {0, 30, 100});
    app.frame();
    EXPECT_EQ(app.root_pose<chv::Drone>().translation, glm::vec3(100, 20, 0));
    EXPECT_EQ(app.root_pose<chv::PoliceDrone>().translation, glm::vec3(0, 30, 100));
}

TEST(Drones, RecordsGoneOrDisconnectRemoveEverything) {
    for (bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "records gone");
        DroneApp app;
        // Taken before any record exists, so it holds whatever the app itself spawned.
        const std::size_t before = app.entities();
        app.courier(7, {0, 20, 0});
        app.police(8, {0, 30, 0}).hack = kovali::DroneHack{{0, 0, 0}, 0.5F};
        app.frame();
        // The first frame spawns the models and the second the beam, so both kinds are present
        // before the removal.
        app.frame();
        ASSERT_EQ(app.beams().size(), 1U);
        if (disconnect) {
            app.state().world_ready = false;  // the lists may still hold records
        } else {
            app.state().couriers.clear();
            app.state().police.clear();
        }
        app.frame();
        EXPECT_EQ(app.entities(), before) << "models, their parts and the beam are gone";
        // A second frame catches models that come back, which matters in the disconnect case,
        // where the records are still listed.
        app.frame();
        EXPECT_EQ(app.entities(), before) << "and nothing is spawned again";
    }
}

TEST(PoliceDrones, LightsBlinkUntilJammed) {
    DroneApp app;
    app.police(8, {0, 30, 0});
    app.frame();
    const Entity red = app.parts<chv::PoliceDrone>(chv::PolicePart::RedLight).front();
    const Entity blue = app.parts<chv::PoliceDrone>(chv::PolicePart::BlueLight).front();
    // The blink's phase: on while frac(3.2 t) < 0.5; elapsed 0 now.
    struct Step {
        double dt;
        Visibility red, blue;
    };
    // The steps add up, and the phase is the fraction of 3.2 t: 0.16 lights red, 0.64 lights blue,
    // and 1.12 wraps to 0.12, which is red again.
    const std::vector<Step> steps = {
        {0.05, Visibility::Inherited, Visibility::Hidden},  // t 0.05: 0.16
        {0.15, Visibility::Hidden, Visibility::Inherited},  // t 0.2: 0.64
        {0.15, Visibility::Inherited, Visibility::Hidden},  // t 0.35: 1.12
    };
    for (const Step& s : steps) {
        app.frame({}, s.dt);
        EXPECT_EQ(*app.world().get<Visibility>(red), s.red);
        EXPECT_EQ(*app.world().get<Visibility>(blue), s.blue);
    }
    app.state().police[0].jammed = true;
    const double dt = 1.0 / 60;
    EXPECT_NEAR(rotor_step<chv::PoliceDrone>(app, chv::PolicePart::Rotor, dt), 9.0 * dt, 1e-3);
    // Two seconds cover more than six blink periods of 0.3125 s, so a light that still blinked
    // while jammed would be caught. The wobble is checked over the same frames and may tilt the
    // drone by at most 0.35 radians.
    for (int i = 0; i < 120; ++i) {
        app.frame({}, dt);
        EXPECT_EQ(*app.world().get<Visibility>(red), Visibility::Hidden);
        EXPECT_EQ(*app.world().get<Visibility>(blue), Visibility::Hidden);
        const glm::quat r = app.root_pose<chv::PoliceDrone>().rotation;
        EXPECT_LE(glm::angle(r), 0.35F + 1e-4F);
        // A roll about the drone's own z axis only.
        EXPECT_NEAR(std::abs(r.z) * std::abs(r.z) + r.w * r.w, 1.0F, 1e-5F);
    }
    app.state().police[0].jammed = false;
    // Once the jam ends, the rotor is back at 44 radians a second within one frame.
    EXPECT_NEAR(rotor_step<chv::PoliceDrone>(app, chv::PolicePart::Rotor, dt), 44.0 * dt, 1e-3);
}

TEST(PoliceDrones, ScanBeamBoundsAndWidth) {
    struct Case {
        const char* name;
        glm::vec3 target;  // the drone at (0, 30, 0)
        float level;
        bool beam;
        float width;
    };
    // The width grows linearly with the level, 0.05 + 0.13 * level, so 0.5 gives 0.115. Both
    // distance limits are exclusive: with the drone at height 30, targets at 29.5 and -50 are
    // exactly 0.5 and 80 m away and get no beam, while 79.9 m still does.
    const std::vector<Case> cases = {
        {"level 1", {0, 0, 0}, 1.0F, true, 0.18F},
        {"level 0", {0, 0, 0}, 0.0F, true, 0.05F},
        {"0.5 m", {0, 29.5F, 0}, 0.5F, false, 0},
        {"80 m", {0, -50, 0}, 0.5F, false, 0},
        {"just inside", {0, -49.9F, 0}, 0.5F, true, 0.115F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DroneApp app;
        // Every case starts from a beam that is already drawn, so the cases without one prove that
        // an existing beam is removed, not merely that none is spawned.
        app.police(8, {0, 30, 0}).hack = kovali::DroneHack{{0, 0, 0}, 0.5F};
        app.frame();
        EXPECT_TRUE(app.beams().empty()) << "a new drone's beam waits a frame";
        app.frame();
        ASSERT_EQ(app.beams().size(), 1U) << "then it is there";
        app.state().police[0].hack = kovali::DroneHack{c.target, c.level};
        app.frame();
        const std::vector<Transform> beams = app.beams();
        ASSERT_EQ(beams.size(), c.beam ? 1U : 0U);
        if (!c.beam)
            continue;
        const float length = glm::distance(glm::vec3{0, 30, 0}, c.target);
        EXPECT_NEAR(beams[0].scale.x, c.width, 1e-5F);
        EXPECT_NEAR(beams[0].scale.y, c.width, 1e-5F);
        EXPECT_NEAR(beams[0].scale.z, length, 1e-3F);
        // The beam is centred halfway to the target: for a target on the ground its length is 30
        // and its middle is at height 15.
        EXPECT_NEAR(beams[0].translation.y, 30.0F - length / 2, 1e-3F);
    }
    DroneApp app;
    app.police(8, {0, 30, 0}).hack = kovali::DroneHack{{0, 0, 0}, 0.5F};
    app.frame();
    app.frame();
    // Here the hack record itself goes while the drone stays, and the beam must be gone after one
    // frame.
    app.state().police[0].hack.reset();
    app.frame();
    EXPECT_TRUE(app.beams().empty()) << "the scan ended";
}

}  // namespace
