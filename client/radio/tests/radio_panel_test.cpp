// The radio panel one frame at a time, with a worker stand-in (its job slot and event channel
// without a thread) and the manual mixer pulling the samples.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/radio/audio_source.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/radio_panel_driver.hpp"

namespace {

using namespace engine;
using engine::input::KeyCode;
using kovali::RadioUiState;
using kovali::radio_panel::Control;
using kovali::radio_panel::Playback;
namespace radio = kovali::radio;

// Holds the app and plays the worker's part: a test takes jobs from the slot, sends events and
// pushes samples by hand, so no timing or network is involved.
struct RadioApp : testing::Test {
    ScratchFolder folder;
    app::App app;
    ecs::World& world = app.world();
    // The null thread means nothing else empties the slot. The copy placed in the panel's state
    // shares the same slot and channel, so both sides see each other's changes.
    radio::Worker worker{std::make_shared<radio::JobSlot>(),
                         std::make_shared<radio::EventChannel>(), nullptr};

    std::filesystem::path preferences() const { return folder.path() / "radio-preferences.json"; }

    // The panel with a connection whose worker is the stand-in.
    void start(std::optional<std::string> saved = std::nullopt) {
        if (saved)
            std::ofstream(preferences()) << *saved;
        app.insert_resource(audio::AudioOutput::manual(44'100));
        app.insert_resource(input::ButtonInput<KeyCode>{});
        asset::AssetPlugin assets;
        assets.file_path = folder.path().string();
        app.add_plugins(assets, transform::TransformPlugin{}, audio::AudioPlugin{});
        RadioUiState state;
        state.worker = worker;
        // Mirrors a start with a saved station: the preferences go into the state and a track is
        // requested before the first frame. Text that cannot be read leaves the defaults.
        if (saved) {
            if (auto read = radio::read_preferences(*saved))
                state.preferences = *read;
            state.request();
        }
        app.insert_resource(std::move(state));
        app.add_plugins(kovali::CityRadioPlugin{});
        radio::register_audio_source(app);
        connection_ = kovali::RadioConnection{"https://city.example", preferences(), std::nullopt};
        app.insert_resource(*connection_);
        // The buttons are looked up right after this, so the panel must have had a frame to create
        // them. With no window here, the fixture gives them their interaction itself.
        frame();
        for (ecs::Entity button : ecs::Query<ecs::Entity, ecs::With<ui::Button>>(world))
            world.insert(button, ui::Interaction::none);
    }

    RadioUiState& state() { return world.resource_mut<RadioUiState>(); }
    // Takes the job out of the slot, so a later call finds only a newer request. The tests rely on
    // this to show that an action asked for nothing.
    std::optional<radio::Job> job() {
        std::lock_guard guard(worker.jobs->lock);
        return std::exchange(worker.jobs->job, std::nullopt);
    }

    // One frame with the key or the button (by its label's control) pressed.
    void frame(std::optional<KeyCode> key = std::nullopt,
               std::optional<Control> click = std::nullopt) {
        radio_panel_driver::frame(app, key, click);
    }

    std::string status() { return radio_panel_driver::status(world); }
    std::size_t playbacks() {
        std::size_t n = 0;
        for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<Playback>>(world)) {
            (void)e;
            ++n;
        }
        return n;
    }
    // Empty while no playback has a sink, which is why tests run a frame after pushing samples
    // before they read it.
    std::optional<float> sink_volume() {
        for (const audio::AudioSink& sink :
             ecs::Query<const audio::AudioSink&, ecs::With<Playback>>(world))
            return sink.volume();
        return std::nullopt;
    }
    std::string saved() {
        std::ifstream in(preferences(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The output is interleaved stereo, two floats for each frame, so 100 frames return 200
    // values.
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(2 * frames);
        world.get_resource<audio::AudioOutput>()->mixer()->mix(out);
        return out;
    }

    std::optional<kovali::RadioConnection> connection_;
};

Control station(std::uint32_t n) {
    return Control{Control::Kind::station, n};
}
const Control kOff{Control::Kind::off};
const Control kNext{Control::Kind::next};
const Control kVolumeDown{Control::Kind::volume, 0, -0.05f};
// The last field is the seek step in seconds, signed for direction; the third is the volume step
// and is unused here.
const Control kBack{Control::Kind::seek, 0, 0.0f, -15.0};
const Control kForward{Control::Kind::seek, 0, 0.0f, 15.0};

// Times drop their fractions: 204.7 seconds is 3 * 60 + 24, shown as 03:24, and 65.2 is 01:05. A
// negative position shows as zero, and minutes run past 59 without an hour field, so 6000 seconds
// is 100:00.
TEST(RadioStatusText, PositionDurationAndVolume) {
    RadioUiState state;
    state.status = "Neon Rain";
    state.duration_seconds = 204.7;
    state.start_seconds = 65.2;
    EXPECT_EQ(kovali::radio_panel::status_text(state),
              "Neon Rain\n01:05 / 03:24   \u2022   Volume 35%");
    state.start_seconds = -3.0;
    state.duration_seconds = 6000.0;
    state.preferences.volume = 0.0f;
    EXPECT_EQ(kovali::radio_panel::status_text(state),
              "Neon Rain\n00:00 / 100:00   \u2022   Volume 0%");
}

TEST_F(RadioApp, SavedStationTunesInAtOnceAndShowsTheTitle) {
    start(R"({"station":"pop","volume":0.5})");
    EXPECT_TRUE(status().starts_with("Tuning in...\n")) << status();
    EXPECT_FALSE(state().open);
    // The request was made during start, so its job is already waiting.
    auto asked = job();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->station, "pop");
    EXPECT_EQ(asked->track_index, 0u);
    EXPECT_EQ(playbacks(), 1u);
    // The event must carry the job's generation, or the panel would treat it as belonging to an
    // older request.
    worker.events->send(radio::Playing{"Neon Rain", asked->generation, 204.7});
    frame();
    EXPECT_EQ(status(), "Neon Rain\n00:00 / 03:24   \u2022   Volume 50%");

    // The samples reach the mixer at the chosen volume.
    ASSERT_FALSE(asked->pcm.push(radio::SampleBlock(4410, 16384)));
    frame();
    ASSERT_EQ(sink_volume(), 0.5f);
    // The 16-bit sample 16384 is half of full scale, and the saved volume halves it again: 16384 /
    // 32768 * 0.5 = 0.25.
    std::vector<float> out = mix(100);
    EXPECT_NEAR(out[50], 0.25f, 1e-4);
}

TEST_F(RadioApp, OffStopsAtOnceAndSavesNoStation) {
    start(R"({"station":"trap","volume":0.35})");
    // Emptying the slot here gives the last check its meaning: a job found there could only come
    // from pressing OFF.
    auto asked = job();
    worker.events->send(radio::Playing{"Chrome", asked->generation, 100.0});
    frame();
    frame(std::nullopt, kOff);
    EXPECT_TRUE(status().starts_with("Radio off\n")) << status();
    EXPECT_NE(status().find("/ 01:40"), std::string::npos);  // the last duration stays
    EXPECT_EQ(playbacks(), 0u);
    // The job's buffer is shared with the panel, so the worker side sees the cancel and can stop
    // decoding.
    EXPECT_TRUE(asked->pcm.cancelled());
    EXPECT_EQ(saved(), R"({"station":null,"volume":0.35})");
    EXPECT_FALSE(job());
}

// The track index moves from 0 to 1 even with the radio off, but without a station there is no
// request and no playback.
TEST_F(RadioApp, NextWithoutStationCountsButPlaysNothing) {
    start();
    frame(std::nullopt, kNext);
    EXPECT_TRUE(status().starts_with("Radio off")) << status();
    EXPECT_EQ(state().track_index, 1u);
    EXPECT_FALSE(job());
    EXPECT_EQ(playbacks(), 0u);
}

// Follows three requests in a row: a station press, NEXT, and the advance when a track ends. Each
// one has its own generation and buffer.
TEST_F(RadioApp, StationPressesStartFromTheFirstTrackAndNextAdvances) {
    start();
    frame(KeyCode::F6);
    EXPECT_TRUE(state().open);
    frame(std::nullopt, station(3));
    auto first = job();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->station, "pop");
    EXPECT_EQ(saved(), R"({"station":"pop","volume":0.35})");
    frame(std::nullopt, kNext);
    auto second = job();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->track_index, 1u);
    // Asking for the next track cancels the old buffer, so two tracks are not fed at once.
    EXPECT_TRUE(first->pcm.cancelled());
    // A failure of the older request changes nothing.
    worker.events->send(radio::Failed{"Radio catalog unavailable", first->generation});
    frame();
    EXPECT_TRUE(status().starts_with("Tuning in...")) << status();
    // The track plays out: the next one is asked for by itself.
    worker.events->send(radio::Playing{"Two", second->generation, 30.0});
    // No samples were pushed, so the finished buffer is already empty and the track counts as
    // played out on the next frame.
    second->pcm.finish();
    frame();
    auto third = job();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->track_index, 2u);
    // The current request's failure shows and stays.
    worker.events->send(radio::Failed{"Radio catalog unavailable", third->generation});
    frame();
    EXPECT_TRUE(status().starts_with("Radio catalog unavailable\n00:00 / 00:00 ")) << status();
    // The panel lets go of the buffer after a failure, so it cannot mistake the failed track for
    // one that ended and move on by itself.
    EXPECT_FALSE(state().pcm);
    frame(KeyCode::F6);
    EXPECT_FALSE(state().open);
}

// A seek is a new request with another start time. Nothing is mixed in this test, so the position
// the seek starts from is the start time set by hand.
TEST_F(RadioApp, SeeksStayInsideTheTrack) {
    start(R"({"station":"pop","volume":0.35})");
    auto asked = job();
    // No duration yet: any seek restarts at 0.
    frame(std::nullopt, kForward);
    ASSERT_TRUE(asked);
    EXPECT_EQ(job()->start_seconds, 0.0);
    frame();  // released
    // 200 + 15 would be past the end at 210, so the seek stops one second before it, at 209. Going
    // back from 10 gives -5, which becomes 0.
    state().duration_seconds = 210.0;
    state().start_seconds = 200.0;
    frame(std::nullopt, kForward);
    EXPECT_EQ(job()->start_seconds, 209.0);
    state().start_seconds = 10.0;
    frame(std::nullopt, kBack);
    EXPECT_EQ(job()->start_seconds, 0.0);
    frame(std::nullopt, kOff);
    // With the radio off a seek has nothing to act on: it asks for no job and leaves the start at
    // zero.
    frame(std::nullopt, kForward);
    EXPECT_FALSE(job());
    EXPECT_EQ(state().start_seconds, 0.0);
}

TEST_F(RadioApp, VolumeStepsAndDuckingChangeTheSinkOnly) {
    // The volume is below one step, so lowering it by 0.05 must stop at 0 and not reach -0.03.
    start(R"({"station":"pop","volume":0.02})");
    auto asked = job();
    ASSERT_FALSE(asked->pcm.push(radio::SampleBlock(44'100, 100)));
    frame();
    // Each request changes the generation, so an equal value afterwards shows that the track was
    // not restarted.
    const std::uint64_t generation = state().generation;
    frame(std::nullopt, kVolumeDown);
    EXPECT_EQ(state().generation, generation);  // no new request
    EXPECT_EQ(sink_volume(), 0.0f);
    EXPECT_NE(status().find("Volume 0%"), std::string::npos) << status();
    EXPECT_EQ(saved(), R"({"station":"pop","volume":0})");

    state().preferences.volume = 0.5f;
    // Ducking multiplies the sink's volume and leaves the preference alone, which is why the
    // volume is back at exactly 0.5 once speaking ends.
    world.insert_resource(kovali::RadioDuck{true});
    frame();
    EXPECT_FLOAT_EQ(*sink_volume(), 0.5f * kovali::radio_panel::kDuck);
    world.resource_mut<kovali::RadioDuck>().speaking = false;
    frame();
    EXPECT_FLOAT_EQ(*sink_volume(), 0.5f);
}

}  // namespace
