// The rules voice and the announcer in a headless app: a driven real-time clock, a stand-in
// network bridge, manifests and small WAV clips in a scratch asset folder, and no audio device
// (playbacks stay entities). Then the mute choice's file and the panel.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_clip_loader.hpp>
#include <engine/audio/playback.hpp>
#include <engine/ecs/query.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/interaction.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/shows/game_narration.hpp"
#include "kovali/shows/show_sounds.hpp"
#include "support/feature_mirrors.hpp"

namespace {

namespace gn = kovali::game_narration;
namespace network = kovali::network;
using kovali_gameplay::Kind;

// Drives the spoken rules, the announcer and their small panel through a whole headless app built
// in a scratch folder. A test sets the round in the mirror, moves the clock with frame(), and
// reads back the voice's state, the printed lines and the commands that reached the far end of the
// bridge. Time moves only by what a test passes to frame(), so waits of several seconds are
// checked at once and exactly, while clips load on real threads and are waited for in settle().
// The panel tests then press buttons and read the saved choice and the shown texts.
const std::string game{Kind(Kind::MeteorStorm).spec().id};
// The manifest written below has a rules clip for the first game only, so this one stands for a
// game that has none.
const std::string other_game{Kind(Kind::Rally).spec().id};
// 64 characters, the length of a SHA-256 in hexadecimal. Each manifest entry written here carries
// it.
const std::string sha(64, 'a');

// Uses a cue generated by the program itself, so no sound files have to be kept beside the tests.
// The same bytes serve as clip files and as downloaded audio.
std::vector<std::uint8_t> wav() {
    return kovali::show_visuals::cue_wav(kovali::show_visuals::Cue::Tick);
}

// Creates missing folders first, so callers can name a nested path at once. Binary mode keeps line
// endings from being changed on the way out.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Each field takes away one thing the voice relies on; the defaults describe a complete set-up.
// Tests name only the field they change.
struct Options {
    bool manifests = true;
    bool radio = true;
    bool count_1 = true;
    bool rules_wav = true;
    std::string preference{};  // written before start-up when not empty
};

// Holds one app with its own asset folder, clock and bridge. Everything on disk is written before
// the first frame, because the manifests and the saved preference are read at start-up; a file
// added later would not be seen. A test may hold several of these at a time.
class Voice {
  public:
    explicit Voice(Options options = {}) {
        // The object's address keeps two voices in one test apart and the test's name keeps tests
        // apart. An address can come round again in a later run, so leftovers are removed before
        // the folder is created.
        root_ = std::filesystem::temp_directory_path() /
                ("narration-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        if (options.manifests) {
            nlohmann::json rules = {{"schema_version", 1}, {"model", "m"}};
            rules["clips"][game] = {{"text", kovali_gameplay::spoken_text(Kind::MeteorStorm)},
                                    {"duration_ms", 4000},
                                    {"sha256", sha},
                                    {"bytes", 100}};
            write_file(root_ / "audio/game-rules/manifest.json", rules.dump());
            if (options.rules_wav)
                write_bytes(root_ / ("audio/game-rules/" + game + ".wav"), wav());
            nlohmann::json announcer = {{"schema_version", 1}, {"model", "m"}};
            for (const char* key :
                 {"attention", "count_5", "count_4", "count_3", "count_2", "count_1", "begin",
                  "ten_seconds", "eliminated", "ended", "winner", "no_winner"}) {
                // Leaves out both the manifest entry and the sound file, so the announcer sees
                // eleven complete lines and not twelve with one broken.
                if (!options.count_1 && std::string_view(key) == "count_1")
                    continue;
                // The text is taken from the game's own table, so a manifest cannot drift from the
                // words the program expects. The result is dereferenced unchecked, so a key added
                // to this list must exist in that table.
                announcer["clips"][key] = {{"text", *kovali_gameplay::announcer_text(key)},
                                           {"duration_ms", 1000},
                                           {"sha256", sha},
                                           {"bytes", 100}};
                write_bytes(root_ / (std::string("audio/announcer/") + key + ".wav"), wav());
            }
            write_file(root_ / "audio/announcer/manifest.json", announcer.dump());
        }
        if (!options.preference.empty())
            write_file(root_ / gn::preferences_file, options.preference);

        engine::asset::AssetPlugin assets;
        assets.file_path = root_.string();
        app_.add_plugins(assets);
        engine::asset::init_asset<engine::audio::AudioClip>(app_);
        app_.world().resource_mut<engine::asset::AssetServer>().register_loader(
            std::make_shared<engine::audio::AudioClipLoader>());
        // Put in by hand and with no plugin to move it, so the clock stands still between calls to
        // frame().
        app_.insert_resource(engine::time::RealTime{});
        kovali::WorldState world;
        world.world_ready = true;
        app_.insert_resource(std::move(world));
        support::insert_feature_mirrors(app_);
        kovali::Config config;
        config.assets = root_;
        app_.insert_resource(kovali::Settings{config});
        // The narration keeps its preference file beside the radio's, so the radio's path decides
        // where that is. Without this resource there is no path, and the choice is neither read
        // nor written.
        if (options.radio) {
            kovali::RadioConnection radio;
            radio.preference_path = root_ / "radio-preferences.json";
            app_.insert_resource(std::move(radio));
        }
        // The two ends of one bridge: the app gets the first and the test keeps the other, to see
        // the commands sent and to refuse them.
        auto [bridge, remote] = network::BridgeDouble::make();
        remote_ = std::make_unique<network::BridgeDouble>(remote);
        app_.insert_resource(std::move(bridge));
        app_.add_plugins(kovali::GameNarrationPlugin{});
        // The first frame is captured by itself, since the start-up line is printed there. Loading
        // the clips comes afterwards and does not mix into that text.
        testing::internal::CaptureStdout();
        frame();
        startup_ = testing::internal::GetCapturedStdout();
        settle();
    }
    ~Voice() { std::filesystem::remove_all(root_); }

    // One frame `seconds` of real time after the last.
    void frame(double seconds = 0.0) {
        // The clock is moved before the update, so the systems already see the new time in this
        // frame. A test that wants an exact remaining time has to allow for that step.
        app_.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app_.update());
    }
    // Frames without time passing until every requested clip has loaded.
    void settle() {
        // Loading happens on other threads and takes real time, so the loop sleeps between frames:
        // at most 400 times 5 ms, about 2 seconds. The narration's clock does not move meanwhile,
        // so none of its own waits can run out here.
        for (int i = 0; i < 400; ++i) {
            frame();
            if (app_.world().resource<engine::asset::AssetServer>().loads_in_flight() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One more frame after the last load, so the systems can react to a clip that has just
        // arrived, for instance by starting a waiting line.
        frame();
    }
    // Captures exactly one frame. GoogleTest allows a single capture of standard output at a time,
    // so calls to this must not be nested.
    std::string printed(double seconds = 0.0) {
        testing::internal::CaptureStdout();
        frame(seconds);
        return testing::internal::GetCapturedStdout();
    }

    kovali::WorldState& world() { return app_.world().resource_mut<kovali::WorldState>(); }
    kovali::ArcadeState& arcade() { return app_.world().resource_mut<kovali::ArcadeState>(); }
    kovali::AnnouncementQueue& announcements() {
        return app_.world().resource_mut<kovali::AnnouncementQueue>();
    }
    kovali::RulesVoice& voice() { return app_.world().resource_mut<kovali::RulesVoice>(); }
    bool ducked() { return app_.world().resource<kovali::RadioDuck>().speaking; }
    double now() { return app_.world().resource<engine::time::RealTime>().elapsed_secs_f64(); }
    // Writes the round as if it had just arrived from the server, with the local player joined. A
    // test that needs someone who has not joined must clear that afterwards, as each call sets it
    // again.
    void round(std::int32_t phase, std::uint64_t remaining_ms = 0, std::string id = "round-1",
               std::string game_id = game) {
        kovali::ArcadeState& arcade = this->arcade();
        arcade.round.round_id = std::move(id);
        arcade.round.game_id = std::move(game_id);
        arcade.round.phase = phase;
        arcade.round.phase_remaining_ms = remaining_ms;
        // The remaining time counts from this moment, so it must be the narration's clock. An old
        // value here would make the round look further on than meant.
        arcade.observed_at = now();
        arcade.joined = true;
        arcade.local_player = 1;
    }
    // Counts the entities that are playing. With no audio device they do not end by themselves, so
    // a playback that goes away was removed by the narration.
    std::size_t playbacks() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& p :
             engine::ecs::Query<const gn::RulesPlayback&>(app_.world()))
            ++n;
        return n;
    }
    const std::string& startup() const { return startup_; }
    const std::filesystem::path& root() const { return root_; }
    network::BridgeDouble& remote() { return *remote_; }
    engine::app::App& app() { return app_; }

  private:
    std::filesystem::path root_;
    engine::app::App app_;
    std::unique_ptr<network::BridgeDouble> remote_;
    std::string startup_;
};

TEST(GameNarration, StartupCountsManifests) {
    Voice with;
    EXPECT_EQ(with.startup(), "ANNOUNCER_READY rules=1 lines=12\n");
    EXPECT_TRUE(with.voice().counts_aloud());
    with.voice().narration.muted = true;
    // Muting alone turns the spoken count off, although all clips are still there.
    EXPECT_FALSE(with.voice().counts_aloud());
    Voice without({.manifests = false});
    EXPECT_EQ(without.startup(), "ANNOUNCER_READY rules=0 lines=0\n");
    EXPECT_FALSE(without.voice().counts_aloud());
    Voice no_count({.count_1 = false});
    EXPECT_EQ(no_count.startup(), "ANNOUNCER_READY rules=1 lines=11\n");
    // One missing number is enough: with count_1 gone the voice does not claim to count aloud at
    // all, even though the other four are present.
    EXPECT_FALSE(no_count.voice().counts_aloud());
}

TEST(GameNarration, RulesQueuedInCountdownThenSpoken) {
    Voice v;
    v.round(2, 9000);
    v.frame(0.016);
    // Only this frame's output is captured, so the queued line has to come from the step into
    // phase 3 and not from the frame in phase 2.
    v.round(3, 9000);
    const std::string out = v.printed(0.016);
    EXPECT_NE(out.find("GAME_RULES_QUEUED game=" + game + " round=round-1\n"), std::string::npos)
        << out;
    // Queued and not yet loaded is already waiting its turn: the radio plays quieter.
    EXPECT_TRUE(v.ducked());
    // The clip is asked for only now: it starts once loaded.
    v.settle();
    EXPECT_EQ(v.voice().status, "ANNOUNCER");
    EXPECT_EQ(v.voice().caption, kovali_gameplay::spoken_text(Kind::MeteorStorm));
    EXPECT_TRUE(v.voice().playing);
    EXPECT_EQ(v.playbacks(), 1U);
    // The handle is kept under the game's id. It can only be there because the rules were asked
    // for, as rules clips are not loaded at start-up.
    EXPECT_TRUE(v.voice().rule_handles.contains(game));
    EXPECT_TRUE(v.ducked());
}

TEST(GameNarration, ACountCutsTheRules) {
    Voice v;
    v.round(3, 9000);
    v.frame(0.016);
    v.settle();
    ASSERT_TRUE(v.voice().playing);
    // A line sits in current while it waits for its clip and leaves it on starting. Playing with
    // nothing in current therefore means that the rules are being spoken.
    EXPECT_EQ(v.voice().current, std::nullopt);
    // Five seconds left: the count stops the rules and plays at once (its clip is loaded).
    v.arcade().round.phase_remaining_ms = 5000;
    // The next frame moves the clock by 0.016 s before anything looks at it. Dating the
    // observation that far ahead leaves exactly 5000 ms in that frame, where now() alone would
    // leave 4984.
    v.arcade().observed_at = v.now() + 0.016;
    const std::string out = v.printed(0.016);
    EXPECT_NE(out.find("ANNOUNCER_SAYS count_5 / Five.\n"), std::string::npos) << out;
    EXPECT_EQ(v.voice().caption, "Five.");
    // The extra frame lets the removal of the rules' playback take effect. One entity is then
    // left, the count's; two would mean both voices speaking over each other.
    v.frame();
    EXPECT_EQ(v.playbacks(), 1U);
}

TEST(GameNarration, TenSecondsDroppedWhileSomethingPlays) {
    Voice v;
    v.round(4, 30000);
    v.arcade().round.participants = {{1, 1, "", 0, 0}};
    v.frame(0.016);
    // Playing, the start time and the longest wait are set by hand. With 100 seconds to go the
    // voice counts as busy through the frames below, without any clip.
    v.voice().playing = true;  // a line is being spoken
    v.voice().started = v.now();
    v.voice().wait = 100.0;
    v.arcade().round.phase_remaining_ms = 10000;
    v.arcade().observed_at = v.now();
    v.frame(0.016);
    EXPECT_TRUE(v.voice().queue.empty());
    // The flag is set although nothing was queued, so the announcement is lost and not put off.
    // Said later, it would no longer be true.
    EXPECT_TRUE(v.voice().announcer.ten_seconds_done);
}

TEST(GameNarration, EndedThenWinnerFromTheServer) {
    Voice v;
    v.round(4, 30000);
    v.frame(0.016);
    // Going from phase 4 to 6 brings the ended line, and the announcement set below brings the
    // winner. Both fall into the same frame, which checks that they are kept in order.
    v.round(6);
    v.arcade().round.announcement = 1;
    v.arcade().round.announcement_text = "Ana wins";
    v.arcade().round.announcement_audio_url = "https://voice.example/a.wav";
    const std::string out = v.printed(0.016);
    EXPECT_NE(out.find("ANNOUNCER_SAYS ended / The game has ended.\n"), std::string::npos) << out;
    // Taking the commands also empties the list, so the later check sees only what was sent after
    // this point.
    auto sent = v.remote().take_sent<network::Command::Announcement>();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].url, "https://voice.example/a.wav");
    // Frames later, the same request is not sent again.
    v.frame(0.5);
    v.frame(0.5);
    EXPECT_TRUE(v.remote().take_sent<network::Command::Announcement>().empty());
    ASSERT_TRUE(v.voice().awaited);
    EXPECT_EQ(v.voice().awaited->requested, "https://voice.example/a.wav");
    // The bytes are shared and constant, so the queue can pass the audio on without copying it.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(wav());
    (void)v.announcements().offer({"https://voice.example/a.wav", network::SharedBytes(bytes)});
    v.frame(0.1);
    EXPECT_FALSE(v.voice().awaited);
    // The ended line still plays; the spoken winner waits its turn.
    ASSERT_EQ(v.voice().queue.size(), 1U);
    EXPECT_EQ(v.voice().queue.front().key, "winner_named");
    EXPECT_EQ(v.voice().queue.front().text, "Ana wins");
    // The ended line is speaking, so the download has only been turned into a queued line. It has
    // the server's words and its own longest playing time.
    EXPECT_DOUBLE_EQ(v.voice().queue.front().wait, 3.0);
    // The ended line's playback entity is despawned by the engine at the clip's end; here it
    // lives on and is cut at its longest time.
    std::string said;
    // Up to ten frames of half a second, stopping at the first output. The exact comparison below
    // then shows that the winner is the next thing said, with nothing printed before it.
    for (int i = 0; i < 10 && said.empty(); ++i)
        said = v.printed(0.5);
    EXPECT_EQ(said, "ANNOUNCER_SAYS winner_named / Ana wins\n");
}

TEST(GameNarration, WinnerFallbackAfterTheWait) {
    struct Case {
        std::string url;
        bool refuse;
    };
    // The three rows are no address at all, an address whose audio does not come in time, and a
    // bridge that takes no commands at first. All three must end in the same general line.
    for (const Case& c : {Case{"", false}, Case{"https://voice.example/late.wav", false},
                          Case{"https://voice.example/full.wav", true}}) {
        Voice v;
        v.round(5, 0);
        v.arcade().round.announcement = 1;
        v.arcade().round.announcement_audio_url = c.url;
        // Set before the first frame, so the very first attempt to send is already refused in the
        // third row.
        v.remote().refuse(c.refuse);
        v.frame(0.016);
        EXPECT_TRUE(v.voice().awaited) << c.url;
        // The wait starts in the first frame. At 3.4 s it is still running, and after another 0.2
        // s, at about 3.6 s, it is over, so the limit lies between the two.
        v.frame(3.4);
        EXPECT_TRUE(v.voice().awaited) << c.url;
        if (c.refuse) {
            // A full queue is retried every frame; once it takes the command, exactly one goes.
            EXPECT_FALSE(v.voice().awaited->requested);
            v.remote().refuse(false);
            v.frame(0.01);
            v.frame(0.01);
            EXPECT_EQ(v.remote().take_sent<network::Command::Announcement>().size(), 1U);
        } else {
            // Without an address there is nothing to download and no command goes out, but the
            // wait still runs its full time.
            EXPECT_EQ(v.remote().take_sent<network::Command::Announcement>().size(),
                      c.url.empty() ? 0U : 1U);
        }
        v.frame(0.2);
        EXPECT_FALSE(v.voice().awaited) << c.url;
        // With nothing else speaking, the line may go from the queue to being spoken within the
        // same frame. Either state is accepted, since the test only asks that the fallback was
        // chosen.
        const bool queued_or_playing =
            (!v.voice().queue.empty() && v.voice().queue.back().key == "winner") ||
            v.voice().caption == "We have a winner.";
        EXPECT_TRUE(queued_or_playing) << c.url;
        // Audio arriving after the deadline is discarded at the next take-out.
        (void)v.announcements().offer(
            {c.url,
             network::SharedBytes(std::make_shared<const std::vector<std::uint8_t>>(wav()))});
        v.frame(0.016);
        // The queue is empty again although nobody waits for this audio. If it were left there, it
        // would stay until some later announcement.
        EXPECT_EQ(v.announcements().size(), 0U);
    }
}

TEST(GameNarration, FailedDownloadFallsBackAndARoundChangeDropsTheWait) {
    Voice v;
    v.round(5, 0);
    v.arcade().round.announcement = 1;
    v.arcade().round.announcement_audio_url = "https://voice.example/x.wav";
    v.frame(0.016);
    (void)v.announcements().offer(
        {"https://voice.example/x.wav", network::AudioResult(std::unexpected("invalid WAV"))});
    v.frame(0.016);
    // A reported failure ends the wait at once. Only 0.032 s have passed in all, so the time limit
    // has no part in this.
    EXPECT_FALSE(v.voice().awaited);
    EXPECT_EQ(v.voice().caption, "We have a winner.");

    Voice w;
    w.round(5, 0);
    w.arcade().round.announcement = 1;
    w.frame(0.016);
    ASSERT_TRUE(w.voice().awaited);
    // The new round has no announcement yet, so no new wait can begin and hide whether the old one
    // was dropped.
    w.arcade().round.round_id = "round-2";
    w.arcade().round.announcement = 0;
    w.frame(0.016);
    // Well past the time limit of the old wait. Had it outlived the round change, it would have
    // queued a winner for a round that has none.
    w.frame(4.0);
    EXPECT_FALSE(w.voice().awaited);
    for (const kovali::VoiceLine& line : w.voice().queue)
        EXPECT_NE(line.key, "winner");
}

TEST(GameNarration, ClipStillLoadingAfterEightSecondsIsDropped) {
    Voice v;
    // A minute is left, so the eight seconds below stay far away from the last numbers of the
    // countdown, which would cut in and replace the line.
    v.round(3, 60000);
    v.frame(0.016);
    // The line waits for its clip; here a clip that never arrives.
    ASSERT_TRUE(v.voice().current);
    // An empty handle does not become ready, so the line keeps waiting whatever the real file
    // does. At 7.9 s it is still there and at 8.1 s it is gone.
    v.voice().current->line.audio = kovali::AudioHandle{};
    v.frame(7.9);
    EXPECT_TRUE(v.voice().current);
    v.frame(0.2);
    EXPECT_FALSE(v.voice().current);
    EXPECT_EQ(v.voice().status, "Announcer audio unavailable / P shows instructions");
}

TEST(GameNarration, NoRulesClipSaysSo) {
    Voice v;
    v.round(3, 9000, "round-1", other_game);
    v.frame(0.016);
    EXPECT_EQ(v.voice().status, "Rules audio unavailable / P shows instructions");
    // The missing clip is reported in the status right away. Nothing is queued, so the player does
    // not sit through a loading wait first.
    EXPECT_TRUE(v.voice().queue.empty());
}

TEST(GameNarration, MuteStopsInTheFrame) {
    Voice v;
    v.round(3, 9000);
    v.frame(0.016);
    v.settle();
    ASSERT_EQ(v.playbacks(), 1U);
    // The choice and the mark that it changed are set together, by hand, in place of a press on
    // the panel's button.
    v.voice().narration.muted = true;
    v.voice().mute_changed = true;
    v.frame(0.016);
    EXPECT_FALSE(v.voice().playing);
    EXPECT_TRUE(v.voice().queue.empty());
    EXPECT_EQ(v.voice().status, "");
    // The radio is back to full volume in the same frame.
    EXPECT_FALSE(v.ducked());
    // The state is already clear in the muting frame. The playback entity is counted one frame
    // later, when its removal has taken effect.
    v.frame();
    EXPECT_EQ(v.playbacks(), 0U);
    // Replay while muted: nothing.
    v.voice().replay_requested = true;
    // The request is used up while muted. It is not remembered for later, which is why the test
    // asks again after turning the sound on.
    v.frame(0.016);
    EXPECT_TRUE(v.voice().queue.empty());
    EXPECT_FALSE(v.voice().current);
    // Unmuted, a replay speaks the tracked game again.
    v.voice().narration.muted = false;
    // The round has not changed and its rules were already spoken once. A replay is therefore not
    // held back by the rule that they are spoken once a round.
    v.voice().replay_requested = true;
    const std::string out = v.printed(0.016);
    EXPECT_NE(out.find("GAME_RULES_QUEUED"), std::string::npos);
    EXPECT_TRUE(v.ducked());
}

TEST(GameNarration, RoundIdIsPrintedOnOneLine) {
    Voice v;
    v.round(3, 9000, "r\n1\x1b");
    const std::string out = v.printed(0.016);
    EXPECT_NE(out.find("GAME_RULES_QUEUED game=" + game + " round=r\\n1\\u{1b}\n"),
              std::string::npos)
        << out;
}

TEST(GameNarration, PreferenceRead) {
    struct Case {
        std::string text;
        bool muted;
    };
    // Only a real boolean in readable JSON mutes. The string "true" and broken text count as not
    // muted, and so does the padded file, which is valid JSON saying true but more than 4096 bytes
    // long.
    for (const Case& c :
         {Case{R"({"muted":true,"schema_version":1})", true},
          Case{R"({"muted":"true","schema_version":1})", false}, Case{"not json", false},
          Case{R"({"muted":true,"pad":")" + std::string(4097, 'x') + "\"}", false},
          Case{R"({"muted":false})", false}}) {
        Voice v({.preference = c.text});
        EXPECT_EQ(v.voice().narration.muted, c.muted) << c.text.substr(0, 40);
        EXPECT_EQ(v.voice().preferences_path, v.root() / gn::preferences_file);
    }
    // The file is on disk and says muted, but without the radio's path it is not looked for, so
    // the default stands.
    Voice no_radio({.radio = false, .preference = R"({"muted":true})"});
    EXPECT_FALSE(no_radio.voice().narration.muted);
    EXPECT_FALSE(no_radio.voice().preferences_path);
}

// The engine's UI gives buttons their interaction; here there is no UI plugin.
void add_interactions(Voice& v) {
    // The entities are collected first and changed afterwards. Adding a component can move an
    // entity to other storage, which must not happen while the query is walking over it.
    std::vector<engine::ecs::Entity> buttons;
    for (auto [e, control] :
         engine::ecs::Query<engine::ecs::Entity, const gn::Control&>(v.app().world()))
        buttons.push_back(e);
    for (const engine::ecs::Entity e : buttons)
        v.app().world().insert(e, engine::ui::Interaction::none);
}

// Presses a panel button: its interaction turns pressed this frame, then back.
void press(Voice& v, gn::Control which) {
    // Only finds buttons that already have an interaction, so add_interactions() must have been
    // called for this app before.
    for (auto [interaction, control] :
         engine::ecs::Query<engine::ui::Interaction&, const gn::Control&>(v.app().world()))
        if (control == which)
            *interaction = engine::ui::Interaction::pressed;
    v.frame(0.016);
    for (auto [interaction, control] :
         engine::ecs::Query<engine::ui::Interaction&, const gn::Control&>(v.app().world()))
        if (control == which)
            *interaction = engine::ui::Interaction::none;
    // A frame with the button released, so that the next press is again a change from none to
    // pressed.
    v.frame(0.016);
}

// Returns the whole file byte for byte. A missing file reads as an empty string, which fails a
// comparison and does not throw.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(NarrationPanel, TogglesWriteTheLastState) {
    Voice v;
    add_interactions(v);
    v.frame();
    press(v, gn::Control::Mute);
    EXPECT_TRUE(v.voice().narration.muted);
    // Compared as exact text: no spaces, and the keys in alphabetical order. Each press writes the
    // whole file again, so the file holds the latest choice and not a history.
    EXPECT_EQ(read_file(v.root() / gn::preferences_file), R"({"muted":true,"schema_version":1})");
    press(v, gn::Control::Mute);
    EXPECT_FALSE(v.voice().narration.muted);
    EXPECT_EQ(read_file(v.root() / gn::preferences_file), R"({"muted":false,"schema_version":1})");
    // A failed write keeps the choice.
    std::filesystem::remove(v.root() / gn::preferences_file);
    // A folder with something in it now has the name of the preference file, so it can be neither
    // opened for writing nor replaced. The old file has to be removed first, or the folder could
    // not be created.
    std::filesystem::create_directories(v.root() / gn::preferences_file / "blocked");
    press(v, gn::Control::Mute);
    EXPECT_TRUE(v.voice().narration.muted);
}

TEST(NarrationPanel, NoRadioNoFile) {
    Voice v({.radio = false});
    add_interactions(v);
    v.frame();
    press(v, gn::Control::Mute);
    // The switch works for this session although there is nowhere to save it.
    EXPECT_TRUE(v.voice().narration.muted);
    EXPECT_FALSE(std::filesystem::exists(v.root() / gn::preferences_file));
}

// What a player would see of the panel at one moment, copied out of the UI entities so that a test
// can compare plain values.
struct Shown {
    engine::ui::Visibility panel;
    engine::ui::Display row;
    std::string line;
    std::string mute;
};

Shown shown(Voice& v) {
    // Starts from zeroed fields, and each query overwrites its own. If several entities matched,
    // the last one would win, so this relies on there being one panel and one row of controls.
    Shown s{};
    for (const auto& visibility :
         engine::ecs::Query<const engine::ui::UiVisibility&, engine::ecs::With<gn::Panel>>(
             v.app().world()))
        s.panel = visibility.value;
    for (const auto& node :
         engine::ecs::Query<const engine::ui::Node&, engine::ecs::With<gn::ControlRow>>(
             v.app().world()))
        s.row = node.display;
    for (auto [caption, text] :
         engine::ecs::Query<const gn::Caption&, const engine::ui::Text&>(v.app().world())) {
        // A text without spans is read as empty, because taking its first span would go out of
        // range.
        if (caption == gn::Caption::Line)
            s.line = text.spans.empty() ? "" : text.spans[0].text;
        if (caption == gn::Caption::MuteLabel)
            s.mute = text.spans.empty() ? "" : text.spans[0].text;
    }
    return s;
}

TEST(NarrationPanel, VisibilityAndDisplay) {
    using engine::ui::Display;
    using engine::ui::Visibility;
    Voice v;
    Shown s = shown(v);
    EXPECT_EQ(s.panel, Visibility::hidden);
    // Announced, not joined: both buttons.
    v.round(1, 30000);
    // Cleared after round(), which marks the player as joined. The buttons must show for someone
    // who is still deciding whether to play.
    v.arcade().joined = false;
    v.frame(0.016);
    s = shown(v);
    EXPECT_EQ(s.panel, Visibility::inherited);
    EXPECT_EQ(s.row, Display::flex);
    EXPECT_EQ(s.mute, "ANNOUNCER: ON");
    // Muted inside the window: still shown, the label says so.
    v.voice().narration.muted = true;
    v.frame(0.016);
    s = shown(v);
    EXPECT_EQ(s.panel, Visibility::inherited);
    EXPECT_EQ(s.mute, "ANNOUNCER: OFF");
    // Muted outside it: hidden.
    v.round(4, 30000);
    v.frame(0.016);
    EXPECT_EQ(shown(v).panel, Visibility::hidden);
    EXPECT_EQ(shown(v).row, Display::none);
    // Active, a line playing: visible without buttons, the words shown.
    v.voice().narration.muted = false;
    v.voice().playing = true;
    v.voice().started = v.now();
    v.voice().wait = 100.0;
    v.voice().caption = "Begin.";
    v.frame(0.016);
    s = shown(v);
    EXPECT_EQ(s.panel, Visibility::inherited);
    EXPECT_EQ(s.row, Display::none);
    EXPECT_EQ(s.line, "Begin.");
    // A game without a rules clip in the window: no buttons.
    v.round(2, 30000, "round-9", other_game);
    // Stops the faked line, so that it no longer keeps the voice busy in the new round.
    v.voice().playing = false;
    v.frame(0.016);
    EXPECT_EQ(shown(v).row, Display::none);
    // World not ready: hidden.
    v.round(2, 30000);
    v.world().world_ready = false;
    v.frame(0.016);
    EXPECT_EQ(shown(v).panel, Visibility::hidden);
    EXPECT_EQ(shown(v).row, Display::none);
}

}  // namespace
