/*
 * Runs portal_client::login over TLS against a devserver started by the fixture, and checks what
 * comes out: tokens, printed lines, waits, request order and credential store calls. A test first
 * scripts the portal's replies and seeds the store, then calls run_login, which drives the login
 * coroutine to its end on a private io_context. Time comes from a fake clock, so long polling
 * sequences take no real waiting. The store handed to the login is a counting wrapper, while tests
 * seed and inspect the store behind it directly, so their own accesses leave the counts alone.
 */
#include "portal_login.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "devserver/portal.hpp"
#include "devserver/server.hpp"
#include "kovali/portal/credentials.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "portal_json.hpp"
#include "run_async.hpp"
#include "tls_fixture.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using portal_client::Tokens;

// The login acts for this origin, which selects the stored key, the lock file and the accepted
// link host. The requests themselves go to the local devserver.
constexpr const char* kOrigin = "https://playtest.kovali.dev";
// 64 lower-case characters pass the login's token check. The second value differs so that a test
// can tell which of two tokens was sent or stored.
const std::string kToken(64, 'a');
const std::string kOtherToken(64, 'b');

class FakeClock final : public portal_client::LoginClock {
  public:
    // Time moves only when sleep() is called: after waits of 5, 5 and 10 s from the starting 1000
    // s, this returns 1020 s past the clock's epoch.
    rt::SteadyTime now() const override { return rt::SteadyTime{} + elapsed; }
    // Finishes without suspending. The wait is recorded and added to elapsed at once, so a
    // ten-minute deadline is reached immediately.
    asio::awaitable<void> sleep(std::chrono::seconds duration) override {
        sleeps.push_back(duration);
        elapsed += duration;
        co_return;
    }
    std::chrono::seconds elapsed{1000};
    std::vector<std::chrono::seconds> sleeps;
};

// A store that counts its calls and can be made to fail.
class RecordingStore final : public kovali::platform::CredentialStore {
  public:
    // Keeps a pointer without owning the store, so the inner store must outlive its use here.
    explicit RecordingStore(kovali::platform::CredentialStore& inner) : inner(&inner) {}
    std::expected<std::optional<std::string>, std::string> read(std::string_view service,
                                                                std::string_view user) override {
        // Counted before the failure switch is looked at, so a refused read still shows up in
        // reads. write() counts the same way.
        ++reads;
        if (fail_read)
            return std::unexpected(std::string("no Secret Service"));
        return inner->read(service, user);
    }
    std::expected<void, std::string> write(std::string_view service, std::string_view user,
                                           std::string_view secret) override {
        ++writes;
        if (fail_write)
            return std::unexpected(std::string("locked"));
        return inner->write(service, user, secret);
    }
    // Has no failure switch, so an entry can still be deleted while fail_write is set.
    std::expected<void, std::string> remove(std::string_view service,
                                            std::string_view user) override {
        ++removes;
        return inner->remove(service, user);
    }
    int reads = 0, writes = 0, removes = 0;
    bool fail_read = false, fail_write = false;
    // A pointer rather than a reference, because the Secret Service test redirects it to another
    // store.
    kovali::platform::CredentialStore* inner;
};

std::string grant(std::string_view link, std::uint64_t interval, std::uint64_t expires = 600) {
    // Doubled braces are fmt's escape for literal ones. The arguments follow the JSON order,
    // expires before interval, which is the reverse of the parameters. The link goes in unescaped,
    // so it must hold no quote or backslash.
    return fmt::format(R"({{"device_code":"dc-1","user_code":"AB-12","expires_in":{},)"
                       R"("interval":{},"verification_uri_complete":"{}"}})",
                       expires, interval, link);
}
// Serves both as a poll or refresh reply and as the session copy passed to run_login.
std::string tokens_body(const std::string& access, const std::string& refresh) {
    return fmt::format(R"({{"access_token":"{}","refresh_token":"{}","expires_in":60}})", access,
                       refresh);
}
// Both carry status 400, like the refusals in the LoginFailure table. The error text alone makes
// the login keep polling instead of giving up.
const devserver::PortalReply kPending{400, R"({"error":"authorization_pending"})"};
const devserver::PortalReply kSlowDown{400, R"({"error":"slow_down"})"};

class PortalLogin : public testing::Test {
  protected:
    void SetUp() override {
        // The origin's data folder, which holds the refresh lock, is made below this path, so it
        // has to be set before a login runs.
        setenv("LOCALAPPDATA", scratch.path().c_str(), 1);
        devserver::Options options;
        options.tls = net_test::pki().localhost;
        // The portal is shared with the server, so tests can add replies and read the received
        // requests while it runs.
        options.portal = portal;
        auto started = devserver::Server::start(std::move(options));
        ASSERT_TRUE(started) << started.error();
        server = std::move(*started);
        // The client is given the test CA to verify the server's localhost certificate, which is
        // why requests address the server as "localhost".
        auto made = portal_client::http(net_test::ca_file(), std::nullopt);
        ASSERT_TRUE(made);
        client.emplace(std::move(*made));
    }
    // The environment belongs to the whole process, so the path must not leak into later tests.
    // This also clears the value that the refresh lock test puts in its place.
    void TearDown() override { unsetenv("LOCALAPPDATA"); }

    // Runs one login to its end and returns its result. Calling it again in the same test keeps
    // the portal, store and clock, so a second call acts as the next connection.
    std::expected<Tokens, std::string> run_login(bool session_only = false,
                                                 std::optional<std::string> copy = {}) {
        const portal_client::HttpPortal to(*client, server->origin("localhost"));
        portal_client::LoginRequest request{
            kOrigin, [this](std::string line) { lines.push_back(std::move(line)); },
            std::move(copy), session_only};
        asio::io_context io(1);
        std::optional<std::expected<Tokens, std::string>> result;
        {
            // Joined before the io_context goes: the browser start finishes on it.
            rt::BlockingPool pool(2);
            portal_client::LoginServices services{pool, clock, store,
                                                  [this](const std::string& url) {
                                                      // The opener may run on a pool thread, hence the
                                                      // lock. Tests read opened without it, because the
                                                      // pool has been joined by the time run_login
                                                      // returns.
                                                      std::lock_guard lock(mutex);
                                                      opened.push_back(url);
                                                  }};
            asio::co_spawn(
                io,
                net_test::optional_result(
                    portal_client::login(to, std::move(request), std::move(services))),
                [&](std::exception_ptr, std::optional<std::expected<Tokens, std::string>> value) {
                    // An exception is not rethrown: value is then empty, and the run is reported
                    // as "login did not finish".
                    result = std::move(value);
                    // Ends run_for as soon as the login is done, without waiting for the rest of
                    // the limit.
                    io.stop();
                });
            // This limit is real time, unrelated to FakeClock, and keeps a stuck login from
            // hanging the test run.
            io.run_for(60s);
        }
        if (!result)
            return std::unexpected(std::string("login did not finish"));
        return std::move(*result);
    }

    // Reads behind the recording wrapper, so the check neither raises the read count nor meets
    // fail_read.
    std::optional<std::string> stored() { return *portal_client::load_key(memory_ref(), kOrigin); }
    kovali::platform::CredentialStore& memory_ref() { return *memory; }
    // Paths in the order received, accumulated over all logins of the test.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : portal->requests())
            out.push_back(r.path);
        return out;
    }

    // Declared first and so destroyed last, after the server, client and stores.
    ScratchFolder scratch;
    std::shared_ptr<devserver::Portal> portal = std::make_shared<devserver::Portal>(kOrigin);
    std::unique_ptr<devserver::Server> server;
    std::optional<http::Client> client;
    FakeClock clock;
    std::unique_ptr<kovali::platform::CredentialStore> memory =
        kovali::platform::memory_credential_store();
    // Built from *memory, so it must stay declared after it.
    RecordingStore store{*memory};
    std::vector<std::string> lines;
    std::mutex mutex;
    std::vector<std::string> opened;
};

TEST_F(PortalLogin, LinksThroughPendingAndSlowDownToTokens) {
    // The raw link holds a space: the browser gets the parser's serialization.
    portal->script("start", {200, grant("https://PLAYTEST.kovali.dev:443/connect?code=AB 12", 0)});
    portal->script("poll", kPending);
    portal->script("poll", kSlowDown);
    portal->script("poll", {200, tokens_body(kOtherToken, kToken)});

    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    EXPECT_EQ(tokens->access_token, kOtherToken);
    EXPECT_EQ(tokens->refresh_token, kToken);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Connect your account: https://PLAYTEST.kovali.dev:443/connect?code=AB 12 "
                         "\u00b7 code AB-12"}));
    // The granted interval 0 becomes 5 s. Pending leaves it at 5 s and slow_down adds 5 s, giving
    // 10 s. Each poll is preceded by a wait, so three polls make three sleeps.
    EXPECT_EQ(clock.sleeps, (std::vector<std::chrono::seconds>{5s, 5s, 10s}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/device/start", "/api/device/poll",
                                                 "/api/device/poll", "/api/device/poll"}));
    const auto requests = portal->requests();
    EXPECT_EQ(requests[0].body, R"({"label":"Kovali on linux"})");
    EXPECT_EQ(requests[1].body, R"({"device_code":"dc-1"})");
    EXPECT_EQ(stored(), kToken);
    // Compared with the printed line, the host is lower-cased, the default port 443 is gone and
    // the space is %20.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://playtest.kovali.dev/connect?code=AB%2012"}));
    // The lock file of the origin was taken.
    EXPECT_TRUE(std::filesystem::exists(*portal_client::refresh_lock_path(kOrigin)));
}

struct IntervalCase {
    const char* name;
    std::uint64_t interval;
    int slow_downs;
    // Holds one entry more than slow_downs, since the final, successful poll is also preceded by a
    // wait.
    std::vector<std::chrono::seconds> sleeps;
};

class PollInterval : public PortalLogin, public testing::WithParamInterface<IntervalCase> {};

TEST_P(PollInterval, FollowsTheGrantAndSlowDowns) {
    const auto& c = GetParam();
    portal->script("start", {200, grant("https://playtest.kovali.dev/connect", c.interval)});
    for (int i = 0; i < c.slow_downs; ++i)
        portal->script("poll", kSlowDown);
    portal->script("poll", {200, tokens_body(kOtherToken, kToken)});
    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    EXPECT_EQ(clock.sleeps, c.sleeps);
}

// The granted interval is capped at 30 s, but slow_down may push it on in steps of 5 s up to 60 s.
// In the last row 45 starts as 30, six replies raise it to 60, and the seventh leaves it there.
INSTANTIATE_TEST_SUITE_P(Table, PollInterval,
                         testing::Values(IntervalCase{"zero_becomes_5", 0, 0, {5s}},
                                         IntervalCase{"five_stays", 5, 0, {5s}},
                                         IntervalCase{"six_stays", 6, 0, {6s}},
                                         IntervalCase{"forty_five_becomes_30", 45, 0, {30s}},
                                         IntervalCase{"slow_down_past_30_up_to_60",
                                                      45,
                                                      7,
                                                      {30s, 35s, 40s, 45s, 50s, 55s, 60s, 60s}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalLogin, GivesUpAtTheDeadlineWithoutAnotherPoll) {
    // The grant claims 3600 s, yet the login stops after 600 s. With 30 s waits that allows 20
    // polls, and the one falling exactly on the deadline is still sent.
    portal->script("start", {200, grant("https://playtest.kovali.dev/connect", 30, 3600)});
    // More replies than the 20 polls that fit, so the script cannot run out before the deadline
    // does.
    for (int i = 0; i < 30; ++i)
        portal->script("poll", kPending);
    auto tokens = run_login();
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(), "Computer linking timed out; F5 creates a new code");
    // Polls at 30 .. 600 s; the sleep to 630 s passes the capped deadline.
    EXPECT_EQ(clock.sleeps.size(), 21u);
    EXPECT_EQ(paths().size(), 1u + 20u);
    EXPECT_FALSE(stored());
}

// A 500 says nothing about the token's validity, so the login must end there: no removal and no
// fall back to linking, which would replace a token that may still work.
TEST_F(PortalLogin, ServerErrorOnRefreshKeepsTheStoredToken) {
    ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kToken));
    portal->script("refresh", {500, "oops"});
    auto tokens = run_login();
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(), "Account service temporarily unavailable; F5 retries.");
    EXPECT_EQ(stored(), kToken);
    EXPECT_EQ(store.removes, 0);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/device/refresh"}));
    EXPECT_EQ(portal->requests()[0].body, R"({"refresh_token":")" + kToken + R"("})");
}

TEST_F(PortalLogin, RejectedRefreshForgetsTheTokenAndLinksAgain) {
    ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kToken));
    portal->script("refresh", {401, "{}"});
    // Start and poll are not scripted here; the portal answers them itself with tokens of its own,
    // which is why the last check compares against kToken.
    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Device login expired or revoked. Connect this computer again.");
    EXPECT_TRUE(lines[1].starts_with("Connect your account: https://playtest.kovali.dev/connect"));
    EXPECT_EQ(store.removes, 1);
    EXPECT_EQ(stored(), tokens->refresh_token);
    EXPECT_NE(tokens->refresh_token, kToken);
}

// The stored token and the session copy differ, so the request body shows which one was used.
// After the 401 the login links anew, and the stored token still stays as it was.
TEST_F(PortalLogin, SessionOnlyRefreshesTheSessionCopyAndTouchesNoStore) {
    ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kOtherToken));
    portal->script("refresh", {401, "{}"});
    auto tokens = run_login(true, tokens_body(kToken, kToken));
    ASSERT_TRUE(tokens) << tokens.error();
    EXPECT_EQ(portal->requests()[0].body, R"({"refresh_token":")" + kToken + R"("})");
    // The counters only go up, so a zero sum means that none of the three calls was made.
    EXPECT_EQ(store.reads + store.writes + store.removes, 0);
    EXPECT_EQ(stored(), kOtherToken);
    // The missing folder also shows that no lock file was created.
    EXPECT_FALSE(std::filesystem::exists(*portal_client::origin_data_folder(kOrigin)));
}

TEST_F(PortalLogin, WithoutTheRefreshLockTheLoginKeepsToMemorySilently) {
    // The data folder cannot be made below a plain file, so the lock cannot be taken.
    const auto blocker = scratch.path() / "file";
    std::ofstream(blocker) << "x";
    // Replaces the path from SetUp before the login looks for its data folder.
    setenv("LOCALAPPDATA", blocker.c_str(), 1);
    ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kToken));
    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    // Although a token is stored, the login goes straight to linking: without the lock it neither
    // reads nor refreshes the shared entry.
    EXPECT_EQ(paths().front(), "/api/device/start");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Connect your account: "));
    EXPECT_EQ(store.reads + store.writes + store.removes, 0);
    EXPECT_EQ(stored(), kToken);
}

TEST_F(PortalLogin, TheNextConnectionRefreshesTheStoredToken) {
    auto first = run_login();
    ASSERT_TRUE(first) << first.error();
    auto second = run_login();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/device/start", "/api/device/poll",
                                                 "/api/device/refresh"}));
    // Index 2 is the first request of the second login, after the start and poll of the first. It
    // must carry the token that the first login saved.
    EXPECT_EQ(portal->requests()[2].body, R"({"refresh_token":")" + first->refresh_token + R"("})");
    EXPECT_EQ(stored(), second->refresh_token);
}

TEST_F(PortalLogin, UnreadableStoreLinksForThisSessionAndStillSaves) {
    store.fail_read = true;
    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Secure storage unavailable: this login lasts for this session only.");
    // The failed read does not rule out writing: the new token is still saved, whatever the
    // printed line says.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(stored(), tokens->refresh_token);
}

// The refresh has already exchanged the old token when the write fails. Deleting the entry keeps
// the outdated token from being offered at the next connection.
TEST_F(PortalLogin, UnwritableStoreDeletesTheEntryAndSaysSo) {
    ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kToken));
    store.fail_write = true;
    portal->script("refresh", {200, tokens_body(kOtherToken, kOtherToken)});
    auto tokens = run_login();
    ASSERT_TRUE(tokens) << tokens.error();
    EXPECT_EQ(lines, (std::vector<std::string>{"Login ready. Secure storage unavailable; "
                                               "credentials will stay in memory for this "
                                               "session."}));
    EXPECT_EQ(store.removes, 1);
    EXPECT_FALSE(stored());
}

struct FailureCase {
    const char* name;
    // Names the endpoint to script, and also decides whether a token is stored beforehand.
    const char* endpoint;
    devserver::PortalReply reply;
    const char* error;
};

class LoginFailure : public PortalLogin, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailure, EndsWithTheText) {
    const auto& c = GetParam();
    // Without a stored token the login would begin at start and never reach the refresh reply.
    if (std::string_view(c.endpoint) == "refresh") {
        ASSERT_TRUE(portal_client::save_key(*memory, kOrigin, kToken));
    }
    portal->script(c.endpoint, c.reply);
    auto tokens = run_login();
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(), c.error);
    // Only the poll rows get past the link check, so in the others no browser may have been
    // opened.
    EXPECT_TRUE(opened.empty() || std::string_view(c.endpoint) == "poll");
}

// The kovali.city row fails although that host is a valid portal, because the link must belong to
// the login's own origin. An error that is not a string counts as a refusal. One malformed token
// spoils the pair. The all-space reply is not valid JSON either, but its size is reported first.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginFailure,
    testing::Values(
        FailureCase{"start_refused", "start", {503, "{}"}, "Account linking unavailable"},
        FailureCase{"link_on_another_host",
                    "start",
                    {200, grant("https://kovali.city/connect?code=1", 5)},
                    "Invalid account verification URL"},
        FailureCase{"link_with_fragment",
                    "start",
                    {200, grant("https://playtest.kovali.dev/connect#x", 5)},
                    "Invalid account verification URL"},
        FailureCase{"poll_refused",
                    "poll",
                    {400, R"({"error":"access_denied"})"},
                    "Computer linking expired or unavailable; F5 retries"},
        FailureCase{"poll_without_error_text",
                    "poll",
                    {400, R"({"error":5})"},
                    "Computer linking expired or unavailable; F5 retries"},
        FailureCase{"upper_case_tokens",
                    "poll",
                    {200, tokens_body(std::string(64, 'A'), std::string(64, 'a'))},
                    "Invalid account credential response"},
        FailureCase{"refresh_reply_too_large",
                    "refresh",
                    {200, std::string(131073, ' ')},
                    "Portal response too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls login directly, since run_login always uses kOrigin. The server is reachable at this
// origin, so the empty request list shows that the refusal comes before any traffic.
TEST_F(PortalLogin, RefusesAnOriginOffThePortalHosts) {
    const portal_client::HttpPortal to(*client, server->origin("localhost"));
    rt::BlockingPool pool(1);
    portal_client::LoginRequest request{server->origin("localhost"), {}, std::nullopt, false};
    // The browser callback is left empty, like the line callback above, because the login ends
    // before needing either.
    portal_client::LoginServices services{pool, clock, store, {}};
    auto tokens =
        net_test::run_async(portal_client::login(to, std::move(request), std::move(services)));
    ASSERT_FALSE(tokens);
    EXPECT_EQ(tokens.error(),
              "Account portal must be an HTTPS kovali.city or playtest.kovali.dev origin");
    EXPECT_TRUE(portal->requests().empty());
}

// The size-capped reply reader, through the portal's scripted answers.
class PortalReply : public PortalLogin {
  protected:
    // Scripts one reply, posts for it and parses it. Transport and parser errors both come back as
    // plain text; success returns the raw text of the root value.
    std::expected<std::string, std::string> read_reply(std::string body) {
        portal->script("refresh", {200, std::move(body)});
        const portal_client::HttpPortal to(*client, server->origin("localhost"));
        // The coroutine uses the lambda's captured reference, so both the lambda and to must live
        // until run_async returns. As locals of this function they do.
        auto read = [&to]() -> asio::awaitable<std::expected<std::string, std::string>> {
            std::string empty = "{}";
            auto response = co_await to.post("/api/device/refresh", std::move(empty));
            if (!response)
                co_return std::unexpected(response.error().text);
            auto value = co_await portal_client::json(std::move(*response));
            if (!value)
                co_return std::unexpected(std::move(value.error()));
            // Copied into a string because value is destroyed when the coroutine ends.
            co_return std::string(value->root().raw());
        };
        return net_test::run_async(read());
    }
};

TEST_F(PortalReply, TakesExactlyTheLimitAndNoMore) {
    // Two braces plus kReplyLimit - 2 spaces make exactly kReplyLimit bytes, so the single space
    // added below is the first byte too many. The padding is not part of the root value, hence the
    // plain "{}".
    const std::string padded = "{}" + std::string(portal_client::kReplyLimit - 2, ' ');
    EXPECT_EQ(read_reply(padded), std::string("{}"));
    EXPECT_EQ(read_reply(padded + " "), std::unexpected(std::string("Portal response too large")));
}

TEST_F(PortalReply, TextAfterTheValueIsTheParsersError) {
    auto value = read_reply("{} x");
    ASSERT_FALSE(value);
    // The position in the message shows that the parser's own error is passed on rather than
    // replaced by a general one.
    EXPECT_NE(value.error().find("line 1"), std::string::npos) << value.error();
}

// Runs inside a private D-Bus session with gnome-keyring (see secret_service.sh): this computer
// links, the token lands in the real Secret Service and is refreshed on the next connection.
TEST_F(PortalLogin, RealSecretServiceKeepsTheTokenBetweenConnections) {
    if (std::getenv("KOVALI_SECRET_SERVICE") == nullptr)
        GTEST_SKIP() << "needs the Secret Service session of secret_service.sh";
    auto real = kovali::platform::system_credential_store();
    // Clears what an earlier run may have left, so that the first login has to link.
    ASSERT_TRUE(portal_client::save_key(*real, kOrigin, std::nullopt));
    memory = std::move(real);
    // The assignment above destroyed the in-memory store that inner pointed to, so it must be
    // redirected before the next login.
    store.inner = memory.get();

    auto first = run_login();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(stored(), first->refresh_token);
    auto second = run_login();
    ASSERT_TRUE(second) << second.error();
    // Ending on refresh means the second login found the token in the Secret Service and did not
    // link again.
    EXPECT_EQ(paths().back(), "/api/device/refresh");
    EXPECT_EQ(stored(), second->refresh_token);
    // Leaves no test token behind in the real store.
    EXPECT_TRUE(portal_client::save_key(*memory, kOrigin, std::nullopt));
}

}  // namespace
