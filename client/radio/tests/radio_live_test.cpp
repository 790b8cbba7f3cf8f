// The radio panel with its real worker against the devserver over HTTPS: a station chosen on the
// panel is heard, moves on to its next track when one ends, stops on OFF, and a restart tunes in
// again to the saved station at the saved volume. The MP3 files are made with sox and lame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "devserver/server.hpp"
#include "kovali/radio/audio_source.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/radio_panel_driver.hpp"
#include "tls_fixture.hpp"

namespace {

using namespace engine;
using namespace std::chrono_literals;
using engine::input::KeyCode;
using kovali::RadioUiState;
using kovali::radio_panel::Control;
using kovali::radio_panel::Playback;

const std::string kFirst(64, 'a');
const std::string kSecond(64, 'b');

// Four seconds of 44.1 kHz stereo: short enough for a test to play a whole track out.
void make_mp3(const std::filesystem::path& folder, const std::string& hash, const char* tone) {
    const auto wav = folder / (hash + ".wav");
    const std::string command = "sox -q -n -r 44100 -c 2 -b 16 '" + wav.string() +
                                "' synth 4 sine " + tone +
                                " && lame --quiet --cbr -b 96 --resample 44.1 '" + wav.string() +
                                "' '" + (folder / hash).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One process of the game: its own app, panel and worker, sharing the preference file.
struct Game {
    app::App app;
    ecs::World& world = app.world();

    Game(const kovali::RadioConnection& connection, const std::filesystem::path& assets) {
        app.insert_resource(audio::AudioOutput::manual(44'100));
        app.insert_resource(input::ButtonInput<KeyCode>{});
        asset::AssetPlugin asset_plugin;
        asset_plugin.file_path = assets.string();
        app.add_plugins(asset_plugin, transform::TransformPlugin{}, audio::AudioPlugin{});
        app.insert_resource(RadioUiState{});
        app.insert_resource(connection);
        app.add_plugins(kovali::CityRadioPlugin{});
        kovali::radio::register_audio_source(app);
        frame();
        // No window here: the buttons get the interaction the UI would keep on them.
        for (ecs::Entity button : ecs::Query<ecs::Entity, ecs::With<ui::Button>>(world))
            world.insert(button, ui::Interaction::none);
    }

    void frame(std::optional<KeyCode> key = std::nullopt,
               std::optional<Control> click = std::nullopt) {
        radio_panel_driver::frame(app, key, click);
    }

    std::string status() { return radio_panel_driver::status(world); }

    // Frames until the status begins with `title` and a line break, at most `limit`.
    bool wait_for(const std::string& title, std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (status().starts_with(title + "\n"))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::size_t playbacks() {
        std::size_t n = 0;
        for (ecs::Entity e : ecs::Query<ecs::Entity, ecs::With<Playback>>(world)) {
            (void)e;
            ++n;
        }
        return n;
    }

    // Pulls `seconds` of output through the mixer as the audio device would, a frame of the
    // game between blocks; returns the loudest sample heard.
    float listen(double seconds) {
        float loudest = 0.0f;
        std::vector<float> block(2 * 4410);
        const auto blocks = static_cast<int>(seconds * 10.0);
        for (int i = 0; i < blocks; ++i) {
            world.get_resource<audio::AudioOutput>()->mixer()->mix(block);
            for (float sample : block)
                loudest = std::max(loudest, std::abs(sample));
            frame();
            std::this_thread::sleep_for(5ms);
        }
        return loudest;
    }
};

class RadioWithServer : public ::testing::Test {
  protected:
    void SetUp() override {
        music_ = folder_.path() / "music";
        std::filesystem::create_directories(music_);
        make_mp3(music_, kFirst, "440");
        make_mp3(music_, kSecond, "660");
        std::ofstream(music_ / "catalog.json")
            << R"({"tracks":[)"
            << R"({"id":"one","title":"Harbour Lights","station_id":"pop","sha256":")" << kFirst
            << R"(","duration_seconds":30},)"
            << R"({"id":"two","title":"Night Ferry","station_id":"pop","sha256":")" << kSecond
            << R"(","duration_seconds":30}]})";
        devserver::Options options;
        options.tls = net_test::pki().localhost;
        options.music = music_;
        auto started = devserver::Server::start(options);
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
        connection_ =
            kovali::RadioConnection{server_->origin("localhost"),
                                    folder_.path() / "radio-preferences.json", net_test::ca_file()};
    }

    std::string saved() const {
        std::ifstream in(connection_.preference_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    ScratchFolder folder_;
    std::filesystem::path music_;
    std::unique_ptr<devserver::Server> server_;
    kovali::RadioConnection connection_;
};

const Control kPop{Control::Kind::station, 3};
const Control kOff{Control::Kind::off};
const Control kVolumeDown{Control::Kind::volume, 0, -0.05f};

TEST_F(RadioWithServer, AStationPlaysMovesOnStopsAndReturnsAfterARestart) {
    {
        Game game(connection_, folder_.path());
        EXPECT_TRUE(game.status().starts_with("Radio off")) << game.status();
        game.frame(KeyCode::F6);
        game.frame(std::nullopt, kPop);
        game.frame(std::nullopt, kVolumeDown);
        ASSERT_TRUE(game.wait_for("Harbour Lights")) << game.status();
        EXPECT_EQ(game.playbacks(), 1u);
        // The tone is heard, then the four-second track ends and the next one follows.
        EXPECT_GT(game.listen(1.0), 0.05f);
        game.listen(4.0);
        ASSERT_TRUE(game.wait_for("Night Ferry")) << game.status();
        EXPECT_GT(game.listen(1.0), 0.05f);
        // 0.35 - 0.05 in single precision, written in its shortest exact digits.
        EXPECT_EQ(saved(), R"({"station":"pop","volume":0.29999998})");
    }
    {
        // A restart tunes in to the saved station at once, at the saved volume.
        Game game(connection_, folder_.path());
        EXPECT_NE(game.status().find("Volume 30%"), std::string::npos) << game.status();
        ASSERT_TRUE(game.wait_for("Harbour Lights")) << game.status();
        EXPECT_GT(game.listen(1.0), 0.05f);
        // OFF: silence at once, nothing playing, no station saved.
        game.frame(std::nullopt, kOff);
        EXPECT_TRUE(game.status().starts_with("Radio off\n")) << game.status();
        EXPECT_EQ(game.playbacks(), 0u);
        EXPECT_EQ(game.listen(0.5), 0.0f);
        EXPECT_EQ(saved(), R"({"station":null,"volume":0.29999998})");
    }
}

}  // namespace
