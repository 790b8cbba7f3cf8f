// The car and air-taxi voices: who is heard, the player's own vehicle first and without
// placement, the levels of each voice, and the fades.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/playback.hpp>

#include "kovali/vehicles/vehicle_audio.hpp"
#include "support/air_app.hpp"

namespace {

using namespace vehicle_app;
using engine::transform::Transform;
using kovali::Car;
using kovali::CarSound;
using kovali::CraftSound;
namespace va = kovali::vehicle_audio;

// Runs the audio systems in small test worlds, and checks the level functions directly with
// hand-computed numbers. The `Voices` fixture puts a camera at the origin and chains the car and
// air-taxi updates; its tests then place cars by distance, step frames and look at the `CarSound`
// entities that appear, fade or vanish. Driver 1 is the local player, 0 is nobody, and other ids
// are strangers. Several tests capture standard output, because the systems announce new and
// started voices there, so the capture has to begin before the frame that prints.
kovali::Config with_volume(float v) {
    kovali::Config c;
    c.vehicle_volume = v;
    return c;
}

class Voices : public ::testing::Test {
  protected:
    explicit Voices(float volume = 0.5F) : app(with_volume(volume)) {
        engine::asset::init_asset<engine::audio::AudioClip>(app.app());
        app.world().spawn(engine::render::Camera{}, Transform{});
        app.app().add_systems(engine::app::Startup, ecs::system<&va::setup>());
        app.app().add_systems(engine::app::Update, ecs::chain(ecs::system<&va::update>(),
                                                              ecs::system<&va::air_update>()));
        // One frame runs the startup system, so the sound bank exists before a test adds its first
        // car.
        app.frame();
    }

    // With the camera at the origin, `z` is the car's distance. Ids count up from 100, so a test's
    // first car is the one printed as id=100.
    ecs::Entity car(float z, std::uint32_t driver, std::string id = "sedan") {
        Car c;
        c.id = next_id++;
        c.spec.id = std::move(id);
        c.spec.max_speed_mps = 40.0F;
        c.state = driven(driver);
        return app.world().spawn(std::move(c), Transform::from_xyz(0, 0, z));
    }

    // The pointers lead into the world's own storage, so fetch them anew after a frame instead of
    // keeping them.
    std::vector<const CarSound*> voices_of(ecs::Entity vehicle) {
        std::vector<const CarSound*> out;
        for (const CarSound& sound : ecs::Query<const CarSound&>(app.world()))
            if (sound.car == vehicle)
                out.push_back(&sound);
        return out;
    }
    std::size_t count() { return ecs::Query<const CarSound&>(app.world()).count(); }

    VehicleApp app;
    std::uint32_t next_id = 100;
};

TEST_F(Voices, ADrivenCarWithinSixtyFiveMetresIsHeardAndTheOwnCarAlways) {
    const ecs::Entity near = car(64.0F, 7);
    const ecs::Entity far = car(66.0F, 8);
    const ecs::Entity parked = car(5.0F, 0);
    testing::internal::CaptureStdout();
    app.frame();
    // Three voices start but a single line is printed, for the one car in range that has a driver.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VEHICLE_AUDIO_READY id=100 local=false\n");
    EXPECT_EQ(voices_of(near).size(), 3U);
    EXPECT_TRUE(voices_of(far).empty());
    EXPECT_TRUE(voices_of(parked).empty());
    for (auto [sound, settings, player, placed, parent, name] :
         ecs::Query<const CarSound&, const engine::audio::PlaybackSettings&,
                    const engine::audio::AudioPlayer&, const Transform&, const ecs::Parent&,
                    const ecs::Name&>(app.world())) {
        EXPECT_EQ(parent.get(), near);
        EXPECT_TRUE(settings.spatial);
        EXPECT_EQ(settings.mode, engine::audio::PlaybackMode::Loop);
        // A voice begins silent and is faded in, so it does not start with a jump in loudness.
        EXPECT_FLOAT_EQ(settings.volume, 0.0F);
        EXPECT_EQ(settings.spatial_scale, glm::vec3(0.12F));
        EXPECT_EQ(placed.translation, glm::vec3(0, 0.7F, 0));
        EXPECT_EQ(name.as_str(), "Vehicle engine/road audio");
        // Maps a voice's kind to its place in the bank: engine 0, road 3, brake 4. The engine's 0
        // holds for a sedan; other models take another engine sound.
        const std::array<std::size_t, 3> numbers{0, 3, 4};
        EXPECT_EQ(player.clip, app.world().resource<va::Bank>().sounds[numbers[sound.kind]]);
    }

    app.world().get_mut<Car>(far)->state.driver_id = 1;  // the local player
    app.frame();
    // The car still stands at 66 metres, past the range that silenced it a moment ago. Being the
    // player's own is what makes it heard.
    ASSERT_EQ(voices_of(far).size(), 3U);
    for (const CarSound* sound : voices_of(far))
        EXPECT_TRUE(sound->local);
}

TEST_F(Voices, OfFiveDrivenCarsTheFourNearestAreHeardWithTheOwnAmongThem) {
    std::vector<ecs::Entity> cars;
    for (float z : {10.0F, 20.0F, 30.0F, 40.0F})
        cars.push_back(car(z, 7));
    const ecs::Entity own = car(60.0F, 1);
    app.frame();
    // Four cars with three voices apiece. The own car is the farthest at 60 metres but takes a
    // place, which pushes out the stranger at 40.
    EXPECT_EQ(count(), 12U);
    EXPECT_EQ(voices_of(own).size(), 3U);
    EXPECT_TRUE(voices_of(cars[3]).empty());
    EXPECT_EQ(voices_of(cars[2]).size(), 3U);
}

TEST_F(Voices, AnOwnFlagFlipReplacesTheVoicesInTheSameFrame) {
    const ecs::Entity e = car(10.0F, 7);
    app.frame();
    std::set<const CarSound*> before;
    std::set<ecs::Entity> old_voices;
    for (auto [entity, sound] : ecs::Query<ecs::Entity, const CarSound&>(app.world()))
        old_voices.insert(entity);
    ASSERT_EQ(old_voices.size(), 3U);
    // Passing from a stranger to the player switches the voice from spatial to plain, and the test
    // wants new entities for that, not changed old ones.
    app.world().get_mut<Car>(e)->state.driver_id = 1;
    testing::internal::CaptureStdout();
    app.frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VEHICLE_AUDIO_READY id=100 local=true\n");
    // Counted because the checks inside the loop would pass unnoticed if no voice were left.
    std::size_t fresh = 0;
    for (auto [entity, sound, settings] :
         ecs::Query<ecs::Entity, const CarSound&, const engine::audio::PlaybackSettings&>(
             app.world())) {
        EXPECT_FALSE(old_voices.contains(entity));
        EXPECT_TRUE(sound.local);
        EXPECT_FALSE(settings.spatial);
        EXPECT_FLOAT_EQ(sound.volume, 0.0F);
        ++fresh;
    }
    EXPECT_EQ(fresh, 3U);
}

TEST_F(Voices, ALostWorldFadesTheVoicesOutAndRemovesThem) {
    car(10.0F, 7);
    // Lets the engine voice rise above zero first, since a voice that is still silent would be
    // removed at once and show no fade.
    for (int i = 0; i < 30; ++i)
        app.frame();
    ASSERT_EQ(count(), 3U);
    app.state().world_ready = false;
    app.frame();
    EXPECT_EQ(count(), 1U);  // the silent road and brake voices go at once, the engine fades
    for (int i = 0; i < 120; ++i)
        app.frame();
    EXPECT_EQ(count(), 0U);
}

TEST_F(Voices, ACarVoiceCoversSixtyThreePercentInATwelfthOfASecond) {
    const ecs::Entity e = car(10.0F, 1);
    // A frame of zero length creates the voices without using up any fade time.
    app.frame(0.0);
    // Four steps of 1/48 s make 1/12 s. At a rate of 12 per second each step leaves exp(-0.25) of
    // the gap, so exp(-1), about 37 %, remains. The target is 0.16 * 0.5 = 0.08, so the voice
    // should be near 0.051.
    for (int i = 0; i < 4; ++i)
        app.frame(1.0 / 48.0);
    const float target = va::car_level(0, *app.world().get<Car>(e), 0.5F).volume;
    for (const CarSound* sound : voices_of(e)) {
        // Road and brake are silent for a standing car, so the engine alone has a level to
        // compare.
        if (sound->kind == 0) {
            EXPECT_NEAR(sound->volume / target, 1.0F - std::exp(-1.0F), 1e-3F);
        }
    }
}

TEST_F(Voices, ASinkStartsTheVoiceAndTakesItsVolumeAndSpeed) {
    const ecs::Entity e = car(10.0F, 7);
    app.frame();
    ecs::Entity engine_voice;
    for (auto [entity, sound] : ecs::Query<ecs::Entity, const CarSound&>(app.world()))
        if (sound.kind == 0)
            engine_voice = entity;
    // The control is shared with the sink, so the test can read back what the update wrote to it.
    auto control = std::make_shared<engine::audio::SinkControl>();
    app.world().insert(engine_voice, engine::audio::SpatialAudioSink(control));
    app.world().get_mut<Car>(e)->state.speed_mps = 20.0F;
    testing::internal::CaptureStdout();
    app.frame();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The number printed here is the car's entity, not its id as in the READY line.
    EXPECT_EQ(printed, fmt::format("VEHICLE_AUDIO_STARTED car={} local=false\n", e));
    EXPECT_TRUE(app.world().get<CarSound>(engine_voice)->started);
    // 20 of 40 m/s is half speed, giving 1.5. The pitch gets there in one frame, while the volume
    // sent to the sink is the faded one.
    EXPECT_FLOAT_EQ(control->speed.load(), 0.9F + 1.2F * 0.5F);
    EXPECT_FLOAT_EQ(control->volume.load(), app.world().get<CarSound>(engine_voice)->volume);
}

class Silent : public Voices {
  protected:
    Silent() : Voices(0.0F) {}
};

// Even the player's own car gets no voices, rather than three silent ones.
TEST_F(Silent, AtVolumeZeroNoVoiceIsSpawned) {
    car(10.0F, 1);
    app.frame();
    EXPECT_EQ(count(), 0U);
}

TEST(VehicleLevels, EngineRoadAndBrakeFollowTheCar) {
    Car c;
    c.spec.max_speed_mps = 40.0F;
    c.state = driven(7);
    EXPECT_FLOAT_EQ(va::car_level(0, c, 0.5F).volume, 0.16F * 0.5F);
    c.state.phase = "Entering";
    // While the driver is entering, the idle engine is quieter: 0.072 against 0.16, at the same
    // base speed.
    EXPECT_FLOAT_EQ(va::car_level(0, c, 0.5F).volume, 0.072F * 0.5F);
    EXPECT_FLOAT_EQ(va::car_level(0, c, 0.5F).speed, 0.9F);
    c.state.phase = "Driving";
    c.state.braking = true;
    // Braking is silent at 8 m/s. Going backwards counts by magnitude, and 17.6 and 30 m/s give
    // the same 0.21, so the level has a ceiling.
    c.state.speed_mps = 8.0F;
    EXPECT_FLOAT_EQ(va::car_level(2, c, 1.0F).volume, 0.0F);
    c.state.speed_mps = -17.6F;
    EXPECT_NEAR(va::car_level(2, c, 1.0F).volume, 0.35F * 0.6F, 1e-6F);
    c.state.speed_mps = 30.0F;
    EXPECT_NEAR(va::car_level(2, c, 1.0F).volume, 0.35F * 0.6F, 1e-6F);
    c.state.braking = false;
    EXPECT_FLOAT_EQ(va::car_level(2, c, 1.0F).volume, 0.0F);
    c.state.speed_mps = 12.0F;
    c.state.throttle = -0.5F;
    // 12 of 40 m/s is a ratio of 0.3, and pedal pressure adds to it even when negative: volume
    // 0.16 + 0.102 + 0.05 = 0.312, speed 0.9 + 0.36 + 0.15 = 1.41.
    EXPECT_FLOAT_EQ(va::car_level(0, c, 1.0F).volume, 0.16F + 0.34F * 0.3F + 0.05F);
    EXPECT_FLOAT_EQ(va::car_level(0, c, 1.0F).speed, 0.9F + 1.2F * 0.3F + 0.15F);
    EXPECT_FLOAT_EQ(va::car_level(1, c, 1.0F).volume, 0.65F * 0.5F);
    EXPECT_FLOAT_EQ(va::car_level(1, c, 1.0F).speed, 0.8F + 0.3F);
    EXPECT_EQ(va::engine_sound("coupe"), 1U);
    EXPECT_EQ(va::engine_sound("delivery"), 2U);
    EXPECT_EQ(va::engine_sound("sedan"), 0U);
}

TEST(VehicleLevels, RotorAndAirflowFollowTheTaxisPhase) {
    protocol::VehicleState s = air_app::taxi_state("parked");
    // Levels are compared exactly, hence the expected values written as products. The rotor is
    // louder from outside: parked gives 0.16 there and 0.07 aboard.
    EXPECT_EQ(va::craft_level(0, s, false, 1.0F), (va::Level{0.1F * 1.6F, 0.55F}));
    EXPECT_EQ(va::craft_level(0, s, true, 1.0F), (va::Level{0.1F * 0.7F, 0.55F}));
    s.phase = "climbing";
    EXPECT_EQ(va::craft_level(0, s, true, 1.0F), (va::Level{0.5F * 0.7F, 1.12F}));
    s.phase = "flying";
    s.speed_mps = 29.0F;
    EXPECT_FLOAT_EQ(va::craft_level(0, s, false, 1.0F).speed, 1.08F);
    EXPECT_FLOAT_EQ(va::craft_level(1, s, true, 1.0F).volume, 0.225F);
    s.speed_mps = -200.0F;
    EXPECT_FLOAT_EQ(va::craft_level(1, s, true, 1.0F).speed, 1.3F);
}

TEST(CraftVoices, EveryTaxiIsHeardAndOnlyTheOwnHasAirflow) {
    air_app::AirApp app(with_volume(0.5F));
    engine::asset::init_asset<engine::audio::AudioClip>(app.app());
    app.world().spawn(engine::render::Camera{}, Transform{});
    app.app().add_systems(engine::app::Startup, ecs::system<&va::setup>());
    app.app().add_systems(engine::app::Update, ecs::system<&va::air_update>());
    // Taxis stand at 139, 141 and 400 metres. The first is heard and the second is not, while the
    // third is heard despite its distance because player 1 is aboard.
    app.snapshot(
        {vehicle(60, "vehicles/airtaxi.glb", {0, 0, 139}, air_app::taxi_state("parked")),
         vehicle(61, "vehicles/airtaxi.glb", {0, 0, 141}, air_app::taxi_state("parked")),
         vehicle(62, "vehicles/airtaxi.glb", {0, 0, 400}, air_app::taxi_state("flying", {1}))},
        60);
    testing::internal::CaptureStdout();
    app.frame();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("AIR_TAXI_AUDIO_READY id=62 aboard=true\n"), std::string::npos);
    EXPECT_NE(printed.find("AIR_TAXI_AUDIO_READY id=60 aboard=false\n"), std::string::npos);
    // The shortened text would also catch a car's READY line for 61, not just an air taxi's.
    EXPECT_EQ(printed.find("AUDIO_READY id=61"), std::string::npos);
    // A multiset keeps duplicates, so a voice spawned twice for one taxi would fail the
    // comparison.
    std::multiset<std::pair<std::uint32_t, int>> heard;
    for (const CraftSound& sound : ecs::Query<const CraftSound&>(app.world()))
        heard.insert({app.world().get<kovali::Craft>(sound.craft)->id, sound.kind});
    EXPECT_EQ(heard, (std::multiset<std::pair<std::uint32_t, int>>{{60, 0}, {62, 0}, {62, 1}}));
    // Fading towards the target: 63 % of the way in 0.2 s.
    for (int i = 0; i < 12; ++i)
        app.frame(0.2 / 12.0);
    for (const CraftSound& sound : ecs::Query<const CraftSound&>(app.world())) {
        // The flying rotor heard from aboard aims at 0.42 * 0.5 * 0.7 = 0.147, so it should have
        // reached about 0.093.
        if (sound.kind == 0 && sound.aboard) {
            EXPECT_NEAR(sound.volume / (0.42F * 0.5F * 0.7F), 1.0F - std::exp(-1.0F), 1e-3F);
        }
    }
}

}  // namespace
