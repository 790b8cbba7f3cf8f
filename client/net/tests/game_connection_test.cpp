// The game connection against the devserver on loopback: documents, test login, the game
// WebSocket and the session loop, through the real Bridge and run loop; then every way an
// attempt fails, each ending in an F5 retry line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "avatar_builder.hpp"
#include "devserver/server.hpp"
#include "event_log.hpp"
#include "fixtures.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/command_message.hpp"
#include "kovali/network/custom_avatar.hpp"
#include "kovali/network/game_connection.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/testing/scoped_env.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

using namespace std::chrono_literals;
using kovali::network::Bridge;
using kovali::network::Command;
using kovali::network::Event;

// A demo world written into a folder the devserver serves.
struct Demo {
    // Each test writes its world here before it starts the server; which documents are present
    // decides whether the connection finds an atlas or falls back to a single city.
    ScratchFolder folder;
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();

    // The name is given without its extension. Binary mode keeps the bytes as generated, which the
    // sizes and hashes in the atlas depend on.
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder.path() / (name + ".json"), std::ios::binary) << text;
    }
    // The smallest valid speech WAV: 44 header bytes and one 16-bit sample.
    void speech_clip(const std::string& name) {
        const unsigned char header[44] = {'R', 'I', 'F',  'F',  38,  0,   0,    0,    'W', 'A', 'V',
                                          'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                          1,   0,   0xC0, 0x5D, 0,   0,   0x80, 0xBB, 0,   0,   2,
                                          0,   16,  0,    'd',  'a', 't', 'a',  2,    0,   0,   0};
        std::filesystem::create_directories(folder.path() / "audio");
        std::ofstream out(folder.path() / "audio" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        // The length is given because the sample consists of zero bytes, at which a text insertion
        // would stop. With the 44 header bytes the file has 46, the number the audio tests expect.
        out.write("\0\0", 2);
    }
    // A single city: catalog, city, presentation.
    void city() {
        // No atlas is written, which is what leads the connection to the city document.
        write("catalog", fixtures::to_json(fixtures::catalog()));
        write("city", fixtures::to_json(fixtures::manifest()));
        write("presentation", fixtures::to_json(fixtures::presentation()));
    }
    // A regional world: catalog, atlas and its chunks; no presentation.
    void regional() {
        write("catalog", fixtures::to_json(fixtures::catalog()));
        write("atlas", fixtures::to_json(world.atlas));
        // The chunk files are named by id with a "chunk_" prefix, and all bodies are written, so
        // any chunk of the atlas can be requested.
        for (const auto& [id, body] : world.bodies) {
            write("chunk_" + id, body);
        }
    }
};

using Seen = net_test::EventLog;
using net_test::has_line;
using net_test::wait_for;

// Tests write the demo, start the server, then start a bridge with settings(). The bridge is a
// local of the test and therefore ends before the server and folders, which are members.
class GameConnectionTest : public testing::Test {
  protected:
    // The server is stored in a member rather than returned, because ASSERT_TRUE can only be used
    // in a function returning void.
    void start_server(std::chrono::milliseconds snapshots = 20ms,
                      std::chrono::milliseconds audio_delay = 0ms,
                      std::function<void(devserver::Options&)> adjust = {}) {
        devserver::Options options;
        // The adjustment runs first, so the delay, folder and snapshot period set below win over
        // anything it puts in those fields. It is meant for the other options, such as avatars.
        if (adjust) {
            adjust(options);
        }
        options.audio_delay = audio_delay;
        options.content = demo.folder.path();
        options.snapshot_period = snapshots;
        auto started = devserver::Server::start(std::move(options));
        ASSERT_TRUE(started.has_value()) << started.error();
        server = std::move(*started);
    }

    // Needs a started server, since the addresses come from its origin. Each call builds a fresh
    // copy, so a test can change one field without affecting later calls.
    kovali::network::GameConnection settings() const {
        kovali::network::GameConnection s;
        s.origin = server->origin();
        s.websocket_url = "ws" + s.origin.substr(4) + "/ws";
        s.name = "Tester";
        s.avatar_path = "/assets/vrms/default_female.vrm";
        s.login.server = s.origin;
        s.login.name = s.name;
        // The folder lasts for the whole test, so a token saved by one bridge is found by the
        // next.
        s.login.login_dir = logins.path();
        s.request_deadline = 5s;
        return s;
    }

    std::optional<Bridge> start_bridge(kovali::network::GameConnection s) {
        kovali::network::ThreadSetup setup;
        // The login settings are copied into the callback before the next line moves `s` away; in
        // the opposite order the copy would be taken from a moved-from object.
        setup.load_login = [place = s.login] { return login::load(place); };
        setup.connector = kovali::network::game_connector(std::move(s));
        auto bridge = Bridge::start(std::move(setup));
        if (!bridge) {
            return std::nullopt;
        }
        return std::move(*bridge);
    }

    // A session that discovers custom avatars (test-avatar mode, the cache under `local`),
    // drained until an avatar has arrived and 20 world updates have passed.
    bool session_until_avatar(const std::filesystem::path& local, Seen& seen) {
        // Declared before the bridge and so destroyed after it: the variables stay set for as long
        // as the bridge exists.
        ScopedEnv env;
        env.set("LOCALAPPDATA", local.string());
        env.set("KOVALI_TEST_AVATARS", "");
        auto bridge = start_bridge(settings());
        // The 20 updates are there to give a repeated fetch or delivery time to show, since the
        // callers expect exactly one. The bridge ends on return, so what they check afterwards is
        // in `seen` and in the server's observations.
        return bridge && wait_for(*bridge, seen, [](const Seen& s) {
                   return !s.avatars.empty() && s.updates >= 20;
               });
    }

    // No status line ever shows a token or the WebSocket URL.
    void expect_no_secrets(const Seen& seen) const {
        auto observed = server->observations();
        // Only the status lines are searched. The log's own "session 1" does not trip the first
        // check, because that looks for an equals sign after the word.
        for (const auto& line : seen.lines) {
            EXPECT_EQ(line.find("session="), std::string::npos) << line;
            EXPECT_EQ(line.find("/ws"), std::string::npos) << line;
            for (const auto& token : observed.issued_tokens) {
                EXPECT_EQ(line.find(token), std::string::npos) << line;
            }
        }
    }

    // Destroyed from the bottom up, so the server stops before the folders it and the logins use
    // are gone.
    Demo demo;
    ScratchFolder logins;
    std::unique_ptr<devserver::Server> server;
};

// A frame that does not decode, has no payload or carries another kind gives no value. An empty
// optional never equals an input, so callers can compare every frame without sorting them first.
std::optional<protocol::ClientInput> input_of(const std::vector<std::uint8_t>& frame) {
    auto message = protocol::ClientMessage::decode(frame);
    if (!message || !message->payload) {
        return std::nullopt;
    }
    if (auto* input = std::get_if<protocol::ClientInput>(&*message->payload)) {
        return *input;
    }
    return std::nullopt;
}

// One session is walked through in order: documents and login, input, a command, chunks, then
// audio. Later steps rely on the session number, revision and token gathered by the earlier ones.
TEST_F(GameConnectionTest, FullSessionInputCommandsAndChunks) {
    demo.regional();
    demo.write("status", R"({"dialogue_mode":"scripted"})");
    demo.speech_clip("00000000-0000-0000-0000-000000000001.wav");
    start_server();
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);

    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 2; }))
        << testing::PrintToString(seen.lines);
    // Only the first six lines are compared, so anything logged later does not matter, but the
    // order of these six does.
    EXPECT_EQ(std::vector<std::string>(seen.lines.begin(), seen.lines.begin() + 6),
              (std::vector<std::string>{"Connecting...", "session 1", "dialogue scripted", "atlas",
                                        "Connected - waiting for world", "ack"}));

    // The test login carried no resume token; its token was saved and opened the socket.
    auto observed = server->observations();
    ASSERT_EQ(observed.login_bodies.size(), 1u);
    // The body is compared as text, so key order counts as well as content; the keys come in
    // alphabetical order, with null for values that are absent.
    EXPECT_EQ(observed.login_bodies[0],
              R"({"access_code":null,"avatar_id":"/assets/vrms/default_female.vrm",)"
              R"("display_name":"Tester","resume_token":null})");
    ASSERT_EQ(observed.issued_tokens.size(), 1u);
    const std::string token = observed.issued_tokens[0];
    EXPECT_EQ(observed.ws_targets,
              (std::vector<std::string>{"/ws?world=mvp-city&session=" + token}));
    // The token is read back from disk through the same settings, which is where a later bridge
    // would look for it.
    EXPECT_EQ(login::load(settings().login).value(), std::optional<std::string>(token));

    // Input published under the session's epoch reaches the server with its fields.
    bridge->set_input_epoch(seen.last_session);
    protocol::ClientInput input;
    input.move_x = 0.75f;
    input.run = true;
    // Passed to wait_for as its per-round step, so the same input is published again each round
    // until the server has seen it.
    auto publish = [&] { bridge->publish(input); };
    auto reached = [&](const Seen&) {
        auto o = server->observations();
        // The socket also carries other frames, so any one of them that decodes to exactly this
        // input is enough.
        return std::any_of(o.ws_frames.begin(), o.ws_frames.end(),
                           [&](const auto& f) { return input_of(f) == input; });
    };
    EXPECT_TRUE(wait_for(*bridge, seen, reached, publish));

    // A command goes out as its frame.
    ASSERT_TRUE(bridge->send(Command::Typing{true}));
    // The expected frame comes from the same encoder the connection uses, so this checks that the
    // command is delivered; its byte layout is the subject of the command table tests.
    auto expected = (*kovali::network::client_message(Command::Typing{true}))->encode_to_vec();
    // The wait is on the server because a typing command brings back no event that the log could
    // show.
    EXPECT_TRUE(server->wait_until(
        [&](const devserver::Observations& o) {
            return std::find(o.ws_frames.begin(), o.ws_frames.end(), expected) != o.ws_frames.end();
        },
        10s));

    // A chunk of the atlas is fetched and decoded; one of another revision is refused.
    const auto& revision = demo.world.atlas.revision;
    // Both requests are accepted by the bridge; the wrong revision is only refused further on, and
    // comes back as a chunk event carrying the error.
    ASSERT_TRUE(bridge->send(Command::RequestChunk{{"c_0_0", revision, 1, 1}}));
    ASSERT_TRUE(bridge->send(Command::RequestChunk{{"c_1_1", "other", 1, 2}}));
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.chunks.size() >= 2; }));
    // The refusal needs no download and may overtake the chunk that does, so the entries are
    // sorted before they are compared.
    std::sort(seen.chunks.begin(), seen.chunks.end());
    EXPECT_EQ(seen.chunks,
              (std::vector<std::string>{"c_0_0 ok",
                                        "c_1_1 Chunk request unavailable or download queue full"}));

    // Speech and announcement audio come back as their events, fetched with the session token.
    const std::string clip = "/public/audio/00000000-0000-0000-0000-000000000001.wav";
    ASSERT_TRUE(bridge->send(Command::SpeechAudio{clip, 42, 7, 0}));
    ASSERT_TRUE(bridge->send(Command::Announcement{clip}));
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.audio.size() >= 2; }));
    // The two clips are fetched independently and may arrive either way round. "speech 42 46" is
    // utterance 42 with 46 bytes; an announcement has no utterance.
    std::sort(seen.audio.begin(), seen.audio.end());
    EXPECT_EQ(seen.audio, (std::vector<std::string>{"announcement 46", "speech 42 46"}));
    auto audio_seen = server->observations();
    ASSERT_EQ(audio_seen.audio_authorizations.size(), 2u);
    EXPECT_EQ(audio_seen.audio_authorizations[0], "Bearer " + token);
    expect_no_secrets(seen);
}

TEST_F(GameConnectionTest, StopSpeechSilencesItsClipsAndOneUtteranceAtATime) {
    demo.city();
    demo.speech_clip("00000000-0000-0000-0000-000000000001.wav");
    // The 300 ms delay holds each clip at the server long enough for the stop to arrive while the
    // first is still on its way.
    start_server(20ms, 300ms);
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }));
    const std::string clip = "/public/audio/00000000-0000-0000-0000-000000000001.wav";
    ASSERT_TRUE(bridge->send(Command::SpeechAudio{clip, 1, 7, 0}));
    // Waiting for the request to reach the server makes the stop act on a running fetch; without
    // this it could overtake the fetch, and the count of two at the end would not hold.
    ASSERT_TRUE(server->wait_until(
        [](const devserver::Observations& o) { return o.audio_requests >= 1; }, 5s));
    ASSERT_TRUE(bridge->send(Command::StopSpeech{}));
    // Utterance 2 becomes the current one after the stop. While it is loading, utterance 3 is
    // turned away, and so is a second request for the same clip.
    ASSERT_TRUE(bridge->send(Command::SpeechAudio{clip, 2, 7, 0}));
    ASSERT_TRUE(bridge->send(Command::SpeechAudio{clip, 3, 7, 0}));  // another utterance: ignored
    ASSERT_TRUE(bridge->send(Command::SpeechAudio{clip, 2, 7, 0}));  // the same clip again: ignored
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return !s.audio.empty(); }));
    // The stopped clip was asked for first with the same server delay: it would be here too.
    drain_into(*bridge, seen);
    EXPECT_EQ(seen.audio, (std::vector<std::string>{"speech 2 46"}));
    // The two requests are those for utterances 1 and 2, so the ignored commands were dropped
    // before any request went out.
    EXPECT_EQ(server->observations().audio_requests, 2u);
}

// Every snapshot names the player's custom avatar: it is fetched once and delivered once.
TEST_F(GameConnectionTest, CustomAvatarOfTheSnapshotsIsFetchedOnceAndDelivered) {
    demo.city();
    // Scratch folders of one test share one path: use folders inside the demo's.
    const auto avatars = demo.folder.path() / "avatars";
    const auto local = demo.folder.path() / "local";
    std::filesystem::create_directories(avatars);
    auto file = kovali::avatar_testing::minimal_avatar().glb();
    // An avatar is named by the hash of its bytes. The same id serves as file name, as the name in
    // the snapshots and as the hash expected in the event.
    std::string id = portal_client::hash_bytes(
        std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    std::ofstream(avatars / (id + ".vrm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // The references captured here are only used while start_server runs, so the locals may be
    // captured without copies.
    start_server(20ms, 0ms, [&](devserver::Options& options) {
        options.avatars = avatars;
        options.player_render = "portal-vrm:" + id + ".vrm";
    });
    Seen seen;
    ASSERT_TRUE(session_until_avatar(local, seen)) << testing::PrintToString(seen.lines);
    // More than one snapshot names this avatar, so a single entry shows that repeats neither fetch
    // nor deliver it again.
    EXPECT_EQ(seen.avatars, std::vector<std::string>{id});
    EXPECT_EQ(server->observations().avatar_requests, 1u);
    // The test login gives no game access: avatars are fetched without credentials.
    EXPECT_EQ(server->observations().avatar_authorizations, std::vector<std::string>{""});
}

// The companion's profiles name portrait avatars: of an unusable profile, one without a
// portrait and one that names the generated default avatar, only the last is fetched, and it
// arrives with its face.
TEST_F(GameConnectionTest, CompanionProfilePortraitIsFetchedOnceWithItsFace) {
    demo.city();
    const auto avatars = demo.folder.path() / "avatars";
    const auto local = demo.folder.path() / "local";
    std::filesystem::create_directories(avatars);
    std::ifstream in(std::filesystem::path(KOVALI_DEFAULT_ASSETS) / "vrms" / "default_female.vrm",
                     std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // A missing asset reads as an empty string, so the test stops here rather than later with a
    // misleading avatar failure.
    ASSERT_FALSE(file.empty());
    const std::string id = portal_client::hash_bytes(file);
    std::ofstream(avatars / (id + ".vrm"), std::ios::binary) << file;
    // No file has this id. It belongs to the profile whose name is blank, so a client that took
    // that profile seriously would show up as an additional avatar request.
    const std::string other(64, 'b');
    start_server(20ms, 0ms, [&](devserver::Options& options) {
        options.avatars = avatars;
        // The last two profiles differ in revision but name the same portrait, so a new revision
        // alone must not cause a second fetch.
        options.muse_profiles = {
            R"({"name":"   ","portrait_asset":")" + other + R"("})",
            R"({"name":"Yuvo","revision":1})",
            R"({"name":"Yuvo","revision":2,"portrait_asset":")" + id + R"("})",
            R"({"name":"Yuvo","revision":3,"portrait_asset":")" + id + R"("})",
        };
    });
    Seen seen;
    ASSERT_TRUE(session_until_avatar(local, seen)) << testing::PrintToString(seen.lines);
    EXPECT_EQ(seen.avatars, std::vector<std::string>{id});
    // The size is asserted before the first face is read, as indexing an empty list would be
    // undefined.
    ASSERT_EQ(seen.faces.size(), 1u);
    EXPECT_EQ(seen.faces[0].head, "Head");
    EXPECT_EQ(seen.faces[0].blink, (std::vector<kovali::muse::FaceBind>{{"Body", 1, 1.0f}}));
    EXPECT_EQ(seen.faces[0].mouth.size(), 1u);
    EXPECT_EQ(seen.faces[0].joy.size(), 1u);
    EXPECT_EQ(server->observations().avatar_requests, 1u);
}

TEST_F(GameConnectionTest, CityWhenAtlasIsMissingAndNoDialogueWithoutJsonStatus) {
    demo.city();
    start_server();
    devserver::Faults faults;
    faults.status_not_json = true;
    // Faults are set before the bridge starts, because the status document is read during the
    // first attempt.
    server->set_faults(faults);
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }))
        << testing::PrintToString(seen.lines);
    // Compared with the regional session there is no dialogue line, and "city+presentation" stands
    // where "atlas" did: an unreadable status is passed over and does not end the attempt.
    EXPECT_EQ(std::vector<std::string>(seen.lines.begin(), seen.lines.begin() + 5),
              (std::vector<std::string>{"Connecting...", "session 1", "city+presentation",
                                        "Connected - waiting for world", "ack"}));
}

TEST_F(GameConnectionTest, SavedTokenIsReusedThenRefusedThenResumedAfterF5) {
    demo.city();
    start_server();
    const std::string saved(64, 'c');
    // Saved before any bridge exists, so the first attempt already finds it and has no need to log
    // in.
    ASSERT_TRUE(login::save(settings().login, saved));
    {
        // The block ends the first bridge before the observations are read and the second one
        // starts, so the single socket target belongs to this session alone.
        auto bridge = start_bridge(settings());
        ASSERT_TRUE(bridge);
        Seen seen;
        ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }));
    }
    // Reused: no test login, the saved token opened the socket.
    auto observed = server->observations();
    EXPECT_TRUE(observed.login_bodies.empty());
    ASSERT_EQ(observed.ws_targets.size(), 1u);
    EXPECT_EQ(observed.ws_targets[0], "/ws?world=mvp-city&session=" + saved);

    devserver::Faults faults;
    faults.ws_refuse = true;
    server->set_faults(faults);
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(
        wait_for(*bridge, seen, [](const Seen& s) { return has_line(s, "<disconnected>"); }));
    auto failure = std::find_if(seen.lines.begin(), seen.lines.end(), [](const std::string& l) {
        // Only the start and end of the line are fixed here; the reason in the middle is left
        // open.
        return l.starts_with("Connection error: ");
    });
    ASSERT_NE(failure, seen.lines.end());
    EXPECT_TRUE(failure->ends_with(" - F5 retries")) << *failure;

    // F5: a new test login carrying the saved token as the resume token.
    server->set_faults({});
    // After the refusal the saved token is no longer used to open the socket directly but is
    // handed to a new login. The log has no updates from the refused attempt, so the first one
    // shows that the reconnect worked.
    ASSERT_TRUE(bridge->send(Command::Reconnect{}));
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }))
        << testing::PrintToString(seen.lines);
    observed = server->observations();
    // One login in the whole test: the first session and the refused attempt both went straight to
    // the socket with the saved token.
    ASSERT_EQ(observed.login_bodies.size(), 1u);
    EXPECT_NE(observed.login_bodies[0].find(R"("resume_token":")" + saved + R"(")"),
              std::string::npos)
        << observed.login_bodies[0];
    expect_no_secrets(seen);
}

// One row per way an attempt ends; each ends with the line, then F5 reconnects once the
// fault is gone.
struct FailureCase {
    // Used as the test's name and as its printed form, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool regional;
    devserver::Faults faults;
    std::string line;
};

// GoogleTest finds this by argument type and prints the row's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

// Takes a plain function pointer, to which a lambda without captures converts. Each row starts
// from default faults and switches on just its own.
devserver::Faults with(void (*set)(devserver::Faults&)) {
    devserver::Faults f;
    set(f);
    return f;
}

// The decoder itself supplies the expected text, so the row follows its wording. Both bytes have
// the varint continuation bit set, so the first key never ends and decoding has to fail.
std::string malformed_text() {
    std::vector<std::uint8_t> bytes{0xFF, 0xFF};
    return protocol::ServerMessage::decode(bytes).error().text();
}

// The plain fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GameConnectionFailure : public GameConnectionTest,
                              public testing::WithParamInterface<FailureCase> {};

// The failed attempt and the F5 run on the same bridge, which shows that the thread survives each
// kind of failure and waits for the command.
TEST_P(GameConnectionFailure, EndsWithRetryLineAndF5Reconnects) {
    const auto& row = GetParam();
    row.regional ? demo.regional() : demo.city();
    start_server();
    server->set_faults(row.faults);
    auto s = settings();
    // Short limits let the stalled and silent rows end quickly, well inside the 15 s of wait_for.
    // Snapshots come every 20 ms, so a healthy session after the reconnect stays clear of the 300
    // ms timeout.
    s.request_deadline = 700ms;
    s.snapshot_timeout = 300ms;
    auto bridge = start_bridge(s);
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) {
        return has_line(s, "<disconnected>");
    })) << testing::PrintToString(seen.lines);
    EXPECT_TRUE(has_line(seen, "Connection error: " + row.line + " - F5 retries"))
        << testing::PrintToString(seen.lines);

    // The fault is lifted before F5 is sent, or the new attempt could still run into it.
    server->set_faults({});
    ASSERT_TRUE(bridge->send(Command::Reconnect{}));
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }))
        << testing::PrintToString(seen.lines);
    EXPECT_TRUE(has_line(seen, "Connected - waiting for world"));
    expect_no_secrets(seen);
}

// The rows go through an attempt stage by stage: a document, the login, opening the socket, a
// frame that cannot be decoded, and snapshots that stop coming. The text is the middle part of the
// status line, between "Connection error: " and " - F5 retries".
INSTANTIATE_TEST_SUITE_P(
    Paths, GameConnectionFailure,
    testing::Values(FailureCase{"presentation_500", false,
                                with([](devserver::Faults& f) { f.presentation_status = 500; }),
                                "HTTP status 500 from the server"},
                    FailureCase{"login_refused", false,
                                with([](devserver::Faults& f) { f.refuse_login = true; }),
                                "HTTP status 401 from the server"},
                    FailureCase{"stall_on_websocket_open", false,
                                with([](devserver::Faults& f) { f.ws_stall_open = true; }),
                                "WebSocket timed out"},
                    FailureCase{"malformed_frame", true,
                                with([](devserver::Faults& f) { f.ws_malformed_frame = true; }),
                                malformed_text()},
                    FailureCase{"silent_server", true,
                                with([](devserver::Faults& f) { f.ws_silent = true; }),
                                "server snapshot timeout"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(GameConnectionTest, AMalformedAddressFailsEveryAttemptBeforeAnyRequest) {
    start_server();
    auto s = settings();
    // The address field holds either a URL or an error, so a malformed address travels with the
    // settings and comes out in the status line of each attempt instead of preventing the bridge
    // from starting.
    s.websocket_url = std::unexpected(std::string("Invalid server scheme"));
    auto bridge = start_bridge(s);
    ASSERT_TRUE(bridge);
    Seen seen;
    // Counts instead of searching, because the log keeps the first failure: after F5 only a second
    // line proves that another attempt was made.
    const auto failures = [](const Seen& s) {
        return std::count(s.lines.begin(), s.lines.end(),
                          "Connection error: Invalid server scheme - F5 retries");
    };
    ASSERT_TRUE(wait_for(*bridge, seen, [&](const Seen& s) { return failures(s) >= 1; }))
        << testing::PrintToString(seen.lines);
    ASSERT_TRUE(bridge->send(Command::Reconnect{}));
    ASSERT_TRUE(wait_for(*bridge, seen, [&](const Seen& s) { return failures(s) >= 2; }))
        << "F5 tries again, and fails the same way: " << testing::PrintToString(seen.lines);
    EXPECT_EQ(seen.updates, 0u);
    // The server is running and reachable, so an empty list means the attempt stopped before the
    // login, not that the request failed.
    EXPECT_TRUE(server->observations().login_bodies.empty()) << "no request went out";
}

TEST_F(GameConnectionTest, PresentationMissingIsNoPresentation) {
    demo.city();
    start_server();
    devserver::Faults faults;
    // A 404 says that the city has no presentation and the session goes on, while the failure
    // table shows a 500 ending the attempt.
    faults.presentation_status = 404;
    server->set_faults(faults);
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }))
        << testing::PrintToString(seen.lines);
    // The log writes "city+presentation" when there is one, and lines are matched whole, so plain
    // "city" shows it was absent.
    EXPECT_TRUE(has_line(seen, "city"));
}

TEST_F(GameConnectionTest, DroppingTheBridgeEndsTheThreadWithoutReconnecting) {
    demo.city();
    start_server();
    {
        // The bridge lives only in this block. Leaving it drops the bridge in the middle of a
        // healthy session, with no fault that could explain an end.
        auto bridge = start_bridge(settings());
        ASSERT_TRUE(bridge);
        Seen seen;
        ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }));
    }
    // Gives an unwanted reconnect time to reach the server before the counts are read.
    std::this_thread::sleep_for(200ms);
    auto observed = server->observations();
    // One socket and one login are those of the session above; a second of either would mean that
    // the dropped bridge had tried again.
    EXPECT_EQ(observed.ws_targets.size(), 1u);
    EXPECT_EQ(observed.login_bodies.size(), 1u);
}

}  // namespace
