// The portal path of a connection against the devserver on loopback, through the real Bridge
// and run loop: device linking with its prompts as status lines, the game join, the documents,
// the game WebSocket with the join's session token and the account's avatar fetched with the
// game access token; then every way the join can refuse, and origins the portal rules refuse.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "avatar_builder.hpp"
#include "devserver/portal.hpp"
#include "devserver/server.hpp"
#include "event_log.hpp"
#include "fixtures.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/custom_avatar.hpp"
#include "kovali/network/game_connection.hpp"
#include "kovali/platform/credential_store.hpp"
#include "kovali/portal/digest.hpp"
#include "kovali/portal/joined.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "portal_login.hpp"
#include "tls_fixture.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using kovali::network::Bridge;
using kovali::network::Command;
using kovali::network::Event;

// Each token is 64 lower-case hex digits, the form the join reply must have: rows further down
// show 63 characters or upper-case letters being refused. Each has its own letter, so a token used
// in the wrong place makes a comparison fail.
const std::string kAccess(64, 'a');
const std::string kRefresh(64, 'b');
const std::string kSession(64, 'c');
const std::string kGame(64, 'd');

// Polls and link deadlines without waiting.
class FakeClock final : public portal_client::LoginClock {
  public:
    rt::SteadyTime now() const override { return rt::SteadyTime{} + elapsed; }
    // Moves the clock forward and returns without suspending, so a five-second sleep takes now()
    // from 1000 to 1005 seconds in no real time. Link deadlines still see time pass.
    asio::awaitable<void> sleep(std::chrono::seconds duration) override {
        elapsed += duration;
        co_return;
    }
    std::chrono::seconds elapsed{1000};
};

// An in-memory store that counts its calls; reads can be made to fail.
class CountingStore final : public kovali::platform::CredentialStore {
  public:
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        // Counted before the failure check, so a refused read is a call too; a count of 0 then
        // proves that the store was never touched.
        ++calls;
        if (fail_read)
            return std::unexpected(std::string("no Secret Service"));
        return inner->read(service, user);
    }
    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        ++calls;
        return inner->write(service, user, secret);
    }
    std::expected<void, std::string> remove(std::string_view service,
                                            std::string_view user) override {
        ++calls;
        return inner->remove(service, user);
    }
    // Atomic because a test reads it while the bridge is still running.
    std::atomic<int> calls = 0;
    bool fail_read = false;
    std::unique_ptr<kovali::platform::CredentialStore> inner =
        kovali::platform::memory_credential_store();
};

// The values go in without JSON escaping, which is fine for hex tokens. Doubled braces are fmt's
// way to write one literal brace.
std::string tokens_body(const std::string& access, const std::string& refresh) {
    return fmt::format(R"({{"access_token":"{}","refresh_token":"{}","expires_in":60}})", access,
                       refresh);
}

// The quotes belong to the value, so a missing asset becomes a bare JSON null and not the string
// "null".
std::string text_or_null(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "null";
}

// Builds a join reply, with both assets null unless given. The closing run of braces is one
// placeholder followed by two literal braces, which end the account and then the whole object.
std::string joined_body(const std::string& session, const std::string& game,
                        const std::optional<std::string>& player = {},
                        const std::optional<std::string>& yuvo = {}) {
    return fmt::format(R"({{"sessionToken":"{}","gameAccess":"{}","account":{{"id":"acct-7",)"
                       R"("display_name":"Ana","player_asset":{},"yuvo_asset":{}}}}})",
                       session, game, text_or_null(player), text_or_null(yuvo));
}

using Seen = net_test::EventLog;
using net_test::has_line;
using net_test::wait_for;

bool disconnected(const Seen& seen) {
    return has_line(seen, "<disconnected>");
}

// Sets up a scratch folder, a scripted portal, a counting store and a devserver for each test. The
// usual order is to prepare files, call start_server, script the portal's replies, and then start
// a bridge from settings(). The bridge is a local of the test body, so it is gone before TearDown
// and before the members its callbacks use.
class PortalJoin : public testing::Test {
  protected:
    void SetUp() override {
        // The per-origin data folder is made below this path, which keeps account files inside the
        // scratch folder. It is set before any server or bridge starts, since changing the
        // environment while other threads read it is not safe.
        setenv("LOCALAPPDATA", (scratch.path() / "local").c_str(), 1);
        std::ofstream(scratch.path() / "catalog.json") << fixtures::to_json(fixtures::catalog());
        std::ofstream(scratch.path() / "city.json") << fixtures::to_json(fixtures::manifest());
    }
    void TearDown() override { unsetenv("LOCALAPPDATA"); }

    // A regional world instead of the single city.
    void regional() {
        // The atlas takes the place of the city document, so a test calls this before
        // start_server; its status lines then show "atlas" where others show "city".
        std::filesystem::remove(scratch.path() / "city.json");
        std::ofstream(scratch.path() / "atlas.json") << fixtures::to_json(world.atlas);
    }

    // An avatar file the server offers; its id.
    std::string offer_avatar() {
        std::filesystem::create_directories(scratch.path() / "avatars");
        auto file = kovali::avatar_testing::minimal_avatar().glb();
        std::string id = portal_client::hash_bytes(
            std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
        // Binary mode keeps the bytes as they were hashed. The stream is a temporary, so the file
        // is closed and complete when the statement ends.
        std::ofstream(scratch.path() / "avatars" / (id + ".vrm"), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return id;
    }

    void start_server() {
        devserver::Options options;
        options.content = scratch.path();
        options.avatars = scratch.path() / "avatars";
        // This identity is for the portal host name, which the resolver linked into the program
        // sends to loopback.
        options.tls = net_test::pki().portal_host;
        options.portal = portal;
        // Short, so that tests waiting for updates finish quickly.
        options.snapshot_period = 20ms;
        auto started = devserver::Server::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
        server = std::move(*started);
        // The origin comes from the running server, so the link and the scripted start reply that
        // quotes it can only be made from here on.
        origin = server->origin("playtest.kovali.dev");
        link = origin + "/connect?code=AB-12";
        portal->script("start", {200, fmt::format(R"({{"device_code":"dc-1","user_code":"AB-12",)"
                                                  R"("expires_in":600,"interval":5,)"
                                                  R"("verification_uri_complete":"{}"}})",
                                                  link)});
    }

    // Needs start_server to have run, since origin is empty before that. Tests change single
    // fields of the result to get their variant.
    kovali::network::GameConnection settings() {
        kovali::network::GameConnection s;
        s.origin = origin;
        // Dropping the five characters of "https" leaves "://host:port", which becomes a wss
        // address on the same host and port.
        s.websocket_url = "wss" + origin.substr(5) + "/ws";
        s.ca = net_test::ca_file();
        s.name = "Tester";
        s.avatar_path = "/assets/vrms/default_female.vrm";
        // The .invalid domain never resolves, so a login sent to this server instead of the portal
        // origin would fail.
        s.login.server = "https://other.invalid";
        s.login.login_dir = scratch.path() / "logins";
        s.portal = true;
        s.credentials = store;
        s.login_clock = std::make_shared<FakeClock>();
        // Holds a pointer to the fixture and may run while the test body does, hence the lock
        // around opened.
        s.open_browser = [this](const std::string& url) {
            std::lock_guard lock(mutex);
            opened.push_back(url);
        };
        s.request_deadline = 5s;
        return s;
    }

    // Portal mode is set here for the bridge and in settings() for the connection. An empty result
    // means that the bridge did not start.
    std::optional<Bridge> start_bridge(kovali::network::GameConnection s) {
        kovali::network::ThreadSetup setup;
        setup.portal = true;
        setup.connector = kovali::network::game_connector(std::move(s));
        auto bridge = Bridge::start(std::move(setup));
        if (!bridge)
            return std::nullopt;
        return std::move(*bridge);
    }

    std::vector<std::string> portal_paths() const {
        std::vector<std::string> out;
        for (const auto& r : portal->requests())
            out.push_back(r.path);
        return out;
    }

    // No status or printed line shows a token or the WebSocket address.
    void expect_no_secrets(const std::vector<std::string>& lines) const {
        // Searching for "session=" and "/ws" also catches an address that carries some other token
        // than the four constants.
        for (const auto& line : lines) {
            EXPECT_EQ(line.find("session="), std::string::npos) << line;
            EXPECT_EQ(line.find("/ws"), std::string::npos) << line;
            for (const auto* token : {&kAccess, &kRefresh, &kSession, &kGame}) {
                EXPECT_EQ(line.find(*token), std::string::npos) << line;
            }
        }
    }

    // Members are destroyed in reverse order, so the server goes before the folder it reads its
    // content from.
    ScratchFolder scratch;
    fixtures::GeneratedAtlas world = fixtures::atlas_3x3();
    std::shared_ptr<devserver::Portal> portal =
        std::make_shared<devserver::Portal>("https://playtest.kovali.dev");
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    std::unique_ptr<devserver::Server> server;
    std::string origin;
    std::string link;
    std::mutex mutex;
    std::vector<std::string> opened;
};

// Only text ended by a newline counts: "a\nb\nc" gives "a" and "b", and the unfinished "c" is
// dropped.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST_F(PortalJoin, LinksJoinsAndOpensTheSessionWithTheJoinedTokens) {
    regional();
    // With this file the server reports a dialogue mode, which gives the line "dialogue scripted";
    // tests without it see "dialogue unavailable".
    std::ofstream(scratch.path() / "status.json") << R"({"dialogue_mode":"scripted"})";
    const std::string avatar = offer_avatar();
    start_server();
    store->fail_read = true;  // a second prompt, before the link's
    // Replies under one name are used in order, so the first poll is told to wait and the second
    // gets the tokens. That is why two polls appear in the paths below.
    portal->script("poll", {400, R"({"error":"authorization_pending"})"});
    portal->script("poll", {200, tokens_body(kAccess, kRefresh)});
    portal->script("join", {200, joined_body(kSession, kGame, avatar)});

    // Capture starts before the bridge, so that nothing it prints is missed.
    testing::internal::CaptureStdout();
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    // The avatar and the world updates arrive independently, so the wait ends only when both are
    // there.
    const bool ready =
        wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1 && !s.avatars.empty(); });
    // The bridge ends first, so that the captured text is complete and opened can be read without
    // its lock. Checking ready only after that also means a failed wait does not leave stdout
    // captured for the next test.
    bridge.reset();
    const auto printed = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(ready) << testing::PrintToString(seen.lines);

    // Only the first eight lines have a fixed order; what follows depends on timing. The storage
    // warning comes before the link prompt, and the world document only after the account is
    // linked.
    EXPECT_EQ(std::vector<std::string>(seen.lines.begin(), seen.lines.begin() + 8),
              (std::vector<std::string>{
                  "Connecting...", "session 1", "dialogue scripted",
                  "Secure storage unavailable: this login lasts for this session only.",
                  "Connect your account: " + link + " \u00b7 code AB-12", "atlas",
                  "Connected - waiting for world", "ack"}));
    EXPECT_EQ(opened, std::vector<std::string>{link});

    // Every request went to the portal origin; the join carried the access token.
    EXPECT_EQ(portal_paths(), (std::vector<std::string>{"/api/device/start", "/api/device/poll",
                                                        "/api/device/poll", "/api/game/join"}));
    EXPECT_EQ(portal->requests().back().authorization, "Bearer " + kAccess);
    auto observed = server->observations();
    EXPECT_EQ(observed.ws_targets,
              (std::vector<std::string>{"/ws?world=mvp-city&session=" + kSession}));
    // No login went through the server's other login route.
    EXPECT_TRUE(observed.login_bodies.empty());

    // The account's avatar was fetched with the game access token and delivered.
    EXPECT_EQ(seen.avatars, std::vector<std::string>{avatar});
    // The avatar request carries the game access token, not the access token used for the join.
    EXPECT_EQ(observed.avatar_authorizations, std::vector<std::string>{"Bearer " + kGame});
    const std::string validated = "CUSTOM_AVATAR_VALIDATED hash=" + avatar + " bones=";
    // Exactly one printed line may start this way; the bone count after the prefix is left open.
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [&](const std::string& l) { return l.starts_with(validated); }),
              1)
        << testing::PrintToString(printed);

    // The account record went to the origin's account file.
    EXPECT_TRUE(
        std::filesystem::exists(*portal_client::origin_data_folder(origin) / "account.dat"));
    expect_no_secrets(seen.lines);
    expect_no_secrets(printed);
}

TEST_F(PortalJoin, SessionOnlyReconnectRefreshesWithTheTokensOfTheLastLogin) {
    start_server();
    // New letters that are still hex digits keep the second set of tokens valid and distinct from
    // the first.
    const std::string access2(64, 'e');
    const std::string refresh2(64, 'f');
    const std::string session2(64, '1');
    portal->script("poll", {200, tokens_body(kAccess, kRefresh)});
    // Of the two join replies, the first serves the initial login and the second the reconnect.
    portal->script("join", {200, joined_body(kSession, kGame)});
    portal->script("refresh", {200, tokens_body(access2, refresh2)});
    portal->script("join", {200, joined_body(session2, kGame)});
    auto s = settings();
    s.session_only = true;
    auto bridge = start_bridge(s);
    ASSERT_TRUE(bridge);
    Seen seen;
    // The first session has to be live before the reconnect, or there would be no earlier login to
    // refresh from.
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; }))
        << testing::PrintToString(seen.lines);
    ASSERT_TRUE(bridge->send(Command::Reconnect{}));
    // Waits on the server's side, where a second WebSocket target proves that the whole reconnect
    // went through.
    ASSERT_TRUE(server->wait_until(
        [](const devserver::Observations& o) { return o.ws_targets.size() >= 2; }, 15s))
        << testing::PrintToString(portal_paths());

    // The reconnect refreshes and joins again without a second start or poll, so the user is not
    // asked to link twice.
    EXPECT_EQ(portal_paths(),
              (std::vector<std::string>{"/api/device/start", "/api/device/poll", "/api/game/join",
                                        "/api/device/refresh", "/api/game/join"}));
    const auto requests = portal->requests();
    // Index 3 is the refresh, which must send the first login's refresh token; index 4 is the
    // second join, which must carry the new access token.
    EXPECT_EQ(requests[3].body, R"({"refresh_token":")" + kRefresh + R"("})");
    EXPECT_EQ(requests[4].authorization, "Bearer " + access2);
    EXPECT_EQ(server->observations().ws_targets[1], "/ws?world=mvp-city&session=" + session2);
    EXPECT_EQ(store->calls.load(), 0);  // memory only: the store is never asked
    expect_no_secrets(seen.lines);
}

TEST_F(PortalJoin, AccountWithoutAvatarsIsAcceptedAndFetchesNone) {
    start_server();
    portal->script("poll", {200, tokens_body(kAccess, kRefresh)});
    portal->script("join", {200, joined_body(kSession, kGame)});
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    // Three updates and not one, so the session has run on for a while before the absence of
    // avatar requests is checked.
    ASSERT_TRUE(wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 3; }))
        << testing::PrintToString(seen.lines);
    EXPECT_TRUE(has_line(seen, "Connected - waiting for world"));
    EXPECT_TRUE(has_line(seen, "city"));
    EXPECT_EQ(server->observations().avatar_requests, 0u);
}

TEST_F(PortalJoin, AccountFileThatCannotBeWrittenIsReportedAndTheSessionGoesOn) {
    // The origin data folder cannot be made: a file stands where its parent should be.
    std::filesystem::create_directories(scratch.path() / "local" / "kovali");
    // Must be in place before the bridge starts, since the account record is written during the
    // connection.
    std::ofstream(scratch.path() / "local" / "kovali" / "origins") << "in the way";
    start_server();
    portal->script("poll", {200, tokens_body(kAccess, kRefresh)});
    portal->script("join", {200, joined_body(kSession, kGame)});
    testing::internal::CaptureStdout();
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    const bool ready = wait_for(*bridge, seen, [](const Seen& s) { return s.updates >= 1; });
    bridge.reset();
    const auto printed = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(ready) << testing::PrintToString(seen.lines);
    // The message goes to standard output and not to the status lines, and must appear once only.
    EXPECT_EQ(std::count(printed.begin(), printed.end(),
                         "Account preferences could not be saved; credentials remain in the OS "
                         "store or session memory."),
              1)
        << testing::PrintToString(printed);
    EXPECT_TRUE(has_line(seen, "Connected - waiting for world"));
}

TEST_F(PortalJoin, LinkingThatFailsShowsItsPromptThenItsError) {
    start_server();
    portal->script("poll", {400, R"({"error":"expired_token"})"});
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, disconnected)) << testing::PrintToString(seen.lines);
    // The whole list is compared, so a document or session line after the failed link would break
    // the test. "F5 retries" appears twice because the portal's message already ends with it and
    // the connection adds its own.
    EXPECT_EQ(seen.lines,
              (std::vector<std::string>{
                  "Connecting...", "session 1", "dialogue unavailable",
                  "Connect your account: " + link + " \u00b7 code AB-12",
                  "Connection error: Computer linking expired or unavailable; F5 retries - F5 "
                  "retries",
                  "<disconnected>"}));
    EXPECT_EQ(portal_paths(), (std::vector<std::string>{"/api/device/start", "/api/device/poll"}));
}

// One row per way the join refuses; each ends the attempt with its line, before any socket.
struct JoinCase {
    const char* name;
    devserver::PortalReply reply;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JoinCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const JoinCase& row, std::ostream* out) {
    *out << row.name;
}

// Asks the JSON reader itself for its message, so the expected text follows the reader's wording.
// The body must be one the reader refuses, since error() is taken without a check.
std::string reader_text(const std::string& body) {
    return kovali::json::read<portal_client::Joined>(body).error().text();
}

// Built from kSession and kGame, so it must stay below them: constants in one source file are
// initialized in the order they are defined.
const std::string kNoAccount =
    R"({"sessionToken":")" + kSession + R"(","gameAccess":")" + kGame + R"("})";
const std::string kUnavailable = "Account verified, but game service is unavailable; F5 retries";
const std::string kInvalid = "Invalid game account response";

class JoinRefusal : public PortalJoin, public testing::WithParamInterface<JoinCase> {};

TEST_P(JoinRefusal, EndsTheAttemptWithItsTextAndNoSocket) {
    const auto& row = GetParam();
    start_server();
    portal->script("poll", {200, tokens_body(kAccess, kRefresh)});
    portal->script("join", row.reply);
    auto bridge = start_bridge(settings());
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, disconnected)) << testing::PrintToString(seen.lines);
    EXPECT_EQ(seen.lines.back(), "<disconnected>");
    // The reason is the line just before "<disconnected>".
    EXPECT_EQ(seen.lines[seen.lines.size() - 2], "Connection error: " + row.text + " - F5 retries")
        << testing::PrintToString(seen.lines);
    EXPECT_FALSE(has_line(seen, "city"));
    // Neither a world document nor a WebSocket may follow a refused join, and the portal gets no
    // further request after it.
    EXPECT_TRUE(server->observations().ws_targets.empty());
    EXPECT_EQ(portal_paths().back(), "/api/game/join");
    expect_no_secrets(seen.lines);
}

// The kInvalid rows are well-formed JSON whose token or asset has the wrong form. 131073 is 128
// KiB plus one byte, so the reply fails on size before its blanks matter as JSON. Only a 403 with
// a known code gets its own text: the same visa_revoked code under 401 ends in the general
// message, as do an unknown code, a numeric code and an empty body.
INSTANTIATE_TEST_SUITE_P(
    Rows, JoinRefusal,
    testing::Values(
        JoinCase{"gateway_hangs_up", {0, "", true}, "Cannot reach game gateway"},
        JoinCase{
            "upper_case_game_access", {200, joined_body(kSession, std::string(64, 'D'))}, kInvalid},
        JoinCase{"short_session_token", {200, joined_body(std::string(63, 'c'), kGame)}, kInvalid},
        JoinCase{"upper_case_player_asset",
                 {200, joined_body(kSession, kGame, std::string(64, 'E'))},
                 kInvalid},
        JoinCase{"yuvo_asset_no_digest",
                 {200, joined_body(kSession, kGame, std::nullopt, "portal-vrm:x.vrm")},
                 kInvalid},
        JoinCase{"no_account", {200, kNoAccount}, reader_text(kNoAccount)},
        JoinCase{"reply_too_large", {200, std::string(131073, ' ')}, "Portal response too large"},
        JoinCase{"visa_revoked",
                 {403, R"({"code":"visa_revoked"})"},
                 "This persona's visa has been revoked: it can no longer enter the city. "
                 "Choose or create another persona in your wardrobe on the website."},
        JoinCase{"pilot_approval_required",
                 {403, R"({"code":"pilot_approval_required"})"},
                 "Waiting for approval. An admin must approve your account; F5 retries."},
        JoinCase{"other_code", {403, R"({"code":"banned"})"}, kUnavailable},
        JoinCase{"code_not_text", {403, R"({"code":5})"}, kUnavailable},
        JoinCase{"empty_403", {403, ""}, kUnavailable},
        JoinCase{"unauthorized_401", {401, R"({"code":"visa_revoked"})"}, kUnavailable},
        JoinCase{"server_error_500", {500, "oops"}, kUnavailable}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// Origins the portal rules refuse end the attempt before any request.
struct OriginCase {
    const char* name;
    std::string (*origin)(std::uint16_t port);
};

void PrintTo(const OriginCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedOrigin : public PortalJoin, public testing::WithParamInterface<OriginCase> {};

TEST_P(RefusedOrigin, IsInvalidBeforeAnyDocumentIsRequested) {
    start_server();
    auto s = settings();
    // Only the origin is replaced. The WebSocket address still points to the valid host, so the
    // refusal comes from the origin alone.
    s.origin = GetParam().origin(server->port());
    auto bridge = start_bridge(s);
    ASSERT_TRUE(bridge);
    Seen seen;
    ASSERT_TRUE(wait_for(*bridge, seen, disconnected)) << testing::PrintToString(seen.lines);
    // There is no dialogue line here, unlike in the other failures: the origin is checked before
    // the server is asked for its status.
    EXPECT_EQ(seen.lines, (std::vector<std::string>{
                              "Connecting...", "session 1",
                              "Connection error: Invalid HTTPS account portal - F5 retries",
                              "<disconnected>"}));
    auto observed = server->observations();
    EXPECT_EQ(observed.requests, 0u);
    EXPECT_EQ(observed.document_hits, 0u);
    EXPECT_TRUE(portal->requests().empty());
}

// Each row differs from the accepted origin in one respect: host, scheme, an added path or an
// added user name. The port is the running server's, so a request that slipped through could be
// counted there.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedOrigin,
    testing::Values(OriginCase{"other_host",
                               [](std::uint16_t port) {
                                   return fmt::format("https://localhost:{}", port);
                               }},
                    OriginCase{"plain_http",
                               [](std::uint16_t port) {
                                   return fmt::format("http://playtest.kovali.dev:{}", port);
                               }},
                    OriginCase{"with_path",
                               [](std::uint16_t port) {
                                   return fmt::format("https://playtest.kovali.dev:{}/game", port);
                               }},
                    OriginCase{"with_user",
                               [](std::uint16_t port) {
                                   return fmt::format("https://ana@playtest.kovali.dev:{}", port);
                               }}),
    [](const testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

}  // namespace
