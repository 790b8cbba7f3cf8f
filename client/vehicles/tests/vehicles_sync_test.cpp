// The car catalogue and the mirror of the snapshot's cars: what is spawned, refreshed,
// despawned and printed for the snapshots a server may send.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/log/capture.hpp>
#include <engine/scene/scene_spawner.hpp>

#include "kovali/assetgen/world_files.hpp"
#include "kovali/vehicles/vehicles_systems.hpp"
#include "support/vehicle_app.hpp"

namespace {

using namespace vehicle_app;
using kovali::Car;
using Json = kovali::assetgen::Json;

// Feeds catalogues and snapshots to the vehicle systems and checks the cars they leave in the
// world. The catalogue text comes from the asset generator, is written into the app's own asset
// folder and is read back by `load_catalog` or `setup`. The `Mirror` fixture stores the result in
// `specs` before any frame runs, since `sync` shows only cars whose model is listed there. Each
// test then alternates `app.snapshot` and `app.frame`, and looks at the `cars` map, the `Car`
// component and the captured output.
std::string generated_catalog() {
    for (const auto& file : kovali::assetgen::vehicle_files())
        if (file.path == "vehicles/catalog.v1.json")
            return {file.bytes.begin(), file.bytes.end()};
    return {};
}

// An app whose catalogue holds the generated sedan and van, with the mirror in Update.
class Mirror : public ::testing::Test {
  protected:
    Mirror() {
        app.write("vehicles/catalog.v1.json", generated_catalog());
        const auto specs = kovali::vehicles::load_catalog(app.root());
        // The result has two layers, an optional around a value or an error, so both must hold
        // before the double dereference below.
        EXPECT_TRUE(specs && *specs);
        app.vehicles().specs = **specs;
        app.app().add_systems(engine::app::Update, ecs::system<&kovali::vehicles::sync>());
    }

    // Throws if the id is not mirrored. Look the car up again after each frame, because a frame
    // may despawn or respawn it.
    const Car& car(std::uint32_t id) { return *app.world().get<Car>(app.vehicles().cars.at(id)); }

    VehicleApp app;
};

TEST(VehicleCatalog, MissingUnreadableAndDuplicateCatalogues) {
    VehicleApp app;
    // A missing file is an empty optional, which is different from the inner error that the
    // cut-off JSON below produces.
    EXPECT_FALSE(kovali::vehicles::load_catalog(app.root()).has_value());

    app.write("vehicles/catalog.v1.json", "{\"schema_version\": 1,");
    const auto broken = kovali::vehicles::load_catalog(app.root());
    ASSERT_TRUE(broken.has_value());
    EXPECT_FALSE(broken->has_value());

    Json doc = Json::parse(generated_catalog());
    Json twin = doc["vehicles"][0];
    // The copy has its own id but keeps the sedan's model path. Since the catalogue is keyed by
    // model path, three entries load as two and the later sedan wins.
    twin["id"] = "sedan_two";
    twin["name"] = "Second sedan";
    doc["vehicles"].push_back(twin);
    app.write("vehicles/catalog.v1.json", doc.dump());
    const auto loaded = kovali::vehicles::load_catalog(app.root());
    ASSERT_TRUE(loaded && *loaded) << (loaded && !*loaded ? loaded->error() : "");
    EXPECT_EQ((*loaded)->size(), 2U);
    EXPECT_EQ((*loaded)->at("vehicles/sedan.glb").name, "Second sedan");
    EXPECT_EQ((*loaded)->at("vehicles/van.glb").name, "Delivery van");
}

TEST(VehicleCatalog, SetUpPrintsTheVariantsOrLogsTheFault) {
    {
        kovali::Config config;
        VehicleApp app(config);
        app.write("vehicles/catalog.v1.json", generated_catalog());
        // `setup` takes the asset folder from the settings, so this must be set before the first
        // frame runs the start-up schedule.
        app.world().resource_mut<kovali::Settings>().config.assets = app.root();
        app.app().add_systems(engine::app::Startup, ecs::system<&kovali::vehicles::setup>());
        testing::internal::CaptureStdout();
        app.frame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "VEHICLE_LIBRARY variants=2\n");
        EXPECT_EQ(app.vehicles().specs.size(), 2U);
    }
    {
        VehicleApp app;
        // Valid JSON of the wrong shape: an array is reported as a fault just like text that does
        // not parse, and no variants line is printed.
        app.write("vehicles/catalog.v1.json", "[]");
        app.world().resource_mut<kovali::Settings>().config.assets = app.root();
        app.app().add_systems(engine::app::Startup, ecs::system<&kovali::vehicles::setup>());
        // Has to exist before the frame, or the error logged during start-up would be missed.
        engine::log::Capture capture;
        testing::internal::CaptureStdout();
        app.frame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(
            capture.contains(engine::log::Level::Error, "kovali::vehicles", "Vehicle catalog: "));
        EXPECT_TRUE(app.vehicles().specs.empty());
    }
}

TEST(VehicleMirror, WithoutACatalogueNoCarIsShownOrPrinted) {
    VehicleApp app;
    app.app().add_systems(engine::app::Update, ecs::system<&kovali::vehicles::sync>());
    app.snapshot({vehicle(3'000'000, "vehicles/sedan.glb", {1, 0, 2}, driven(0))}, 60);
    testing::internal::CaptureStdout();
    app.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(app.with<Car>().empty());
    EXPECT_TRUE(app.vehicles().cars.empty());
}

TEST_F(Mirror, ACarIsSpawnedWithItsModelAndRefreshedFromLaterSnapshots) {
    // Car 8 names a model that the catalogue does not list, so it is passed over without output
    // and without disturbing car 7.
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {4, 0, -2}, driven(1), 1.0F),
                  vehicle(8, "vehicles/tram.glb", {0, 0, 0}, driven(0))},
                 600);
    testing::internal::CaptureStdout();
    app.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VEHICLE_READY id=7 name=vehicle-7\n");
    ASSERT_EQ(app.with<Car>().size(), 1U);
    const ecs::Entity entity = app.vehicles().cars.at(7);
    EXPECT_EQ(car(7).spec.name, "Sedan");
    EXPECT_EQ(car(7).state.phase, "Driving");
    // Poses are stamped in seconds at 60 ticks a second: tick 600 gives 10.0, and tick 606 below
    // gives 10.1.
    EXPECT_DOUBLE_EQ(car(7).playback.poses.newest().at, 10.0);
    EXPECT_EQ(app.world().get<engine::transform::Transform>(entity)->translation,
              glm::vec3(4, 0, -2));
    EXPECT_NE(app.world().get<engine::scene::SceneRoot>(entity), nullptr);

    protocol::VehicleState parked = driven(0, "Parked");
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {4.5F, 0, -2}, parked, 1.0F)}, 606);
    testing::internal::CaptureStdout();
    app.frame();
    // The ready line belongs to spawning, so a refresh prints nothing. The entity stays the same,
    // the state is replaced and the pose is added to the history.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(app.vehicles().cars.at(7), entity);
    EXPECT_EQ(car(7).state.phase, "Parked");
    EXPECT_EQ(car(7).playback.poses.size(), 2U);
    EXPECT_DOUBLE_EQ(car(7).playback.poses.newest().at, 10.1);
}

TEST_F(Mirror, AnUnchangedCounterKeepsTheLastState) {
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0, 0, 0}, driven(1))}, 60);
    app.frame();
    // Editing the state in place skips `app.snapshot`, so the counter that `sync` compares with
    // its `revision` does not move.
    app.state().vehicles[0].vehicle->phase = "Exiting";  // same counter: not read again
    app.frame();
    EXPECT_EQ(car(7).state.phase, "Driving");
    // Rereading would have stored the same pose again; the history still holds one.
    EXPECT_EQ(car(7).playback.poses.size(), 1U);
}

TEST_F(Mirror, AnInvalidPoseDespawnsAndTheNextValidOneRespawnsWithAFreshHistory) {
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0, 0, 0}, driven(1))}, 60);
    app.frame();
    const ecs::Entity first = app.vehicles().cars.at(7);
    protocol::EntityState squashed = vehicle(7, "vehicles/sedan.glb", {0.1F, 0, 0}, driven(1));
    // A rotation must have a length close to 1. With only `rw` = 0.3 left it is far too short, and
    // the car is removed instead of being drawn squashed.
    squashed.transform->rw = 0.3F;  // squared length 0.09
    app.snapshot({squashed}, 66);
    app.frame();
    EXPECT_TRUE(app.vehicles().cars.empty());
    // The entity itself has to go as well as its map entry, otherwise the old model would stay in
    // the scene with nothing updating it.
    EXPECT_FALSE(app.world().contains(first));

    testing::internal::CaptureStdout();
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0.2F, 0, 0}, driven(1))}, 72);
    app.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VEHICLE_READY id=7 name=vehicle-7\n");
    EXPECT_NE(app.vehicles().cars.at(7), first);
    // Only the pose of tick 72 is present, so playback cannot blend from where the car stood
    // before it vanished.
    EXPECT_EQ(car(7).playback.poses.size(), 1U);

    protocol::EntityState lost = vehicle(7, "vehicles/sedan.glb", {0.3F, 0, 0}, driven(1));
    // One coordinate that is not a number is enough to make the whole pose invalid.
    lost.transform->x = std::numeric_limits<float>::quiet_NaN();
    app.snapshot({lost}, 78);
    app.frame();
    EXPECT_TRUE(app.vehicles().cars.empty());
}

TEST_F(Mirror, ACarWhoseModelIsNoLongerListedIsDespawned) {
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0, 0, 0}, driven(1))}, 60);
    app.frame();
    const ecs::Entity shown = app.vehicles().cars.at(7);
    // The id is unchanged and still being sent, but its new model is not in the catalogue, so the
    // sedan must not linger in its place.
    app.snapshot({vehicle(7, "vehicles/hover.glb", {0, 0, 0}, driven(1))}, 66);
    app.frame();
    EXPECT_TRUE(app.vehicles().cars.empty());
    EXPECT_FALSE(app.world().contains(shown));
}

TEST_F(Mirror, TickZeroStampsPosesWithTheFrameClock) {
    // The argument advances the frame clock by that many seconds: 2.5 here and 0.5 below give the
    // expected stamp of 3.0. Dividing tick 0 by 60 would give 0 instead.
    app.frame(2.5);
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0, 0, 0}, driven(1))}, 0);
    app.frame(0.5);
    EXPECT_DOUBLE_EQ(car(7).playback.poses.newest().at, 3.0);
}

TEST_F(Mirror, WhileTheWorldIsNotReadyEveryFrameRereadsTheSnapshot) {
    app.snapshot({vehicle(7, "vehicles/sedan.glb", {0, 0, 0}, driven(1))}, 60);
    app.frame();
    app.state().world_ready = false;
    // The list is emptied without a new snapshot. With a ready world the unchanged counter would
    // hide this, but while `world_ready` is false the list is read anyway and the car goes.
    app.state().vehicles.clear();
    app.frame();
    EXPECT_TRUE(app.vehicles().cars.empty());
    // The stored revision still matches the snapshot counter after such a frame.
    EXPECT_EQ(app.vehicles().revision, app.state().snapshot_count);
}

}  // namespace
