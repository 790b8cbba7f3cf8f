/*
 * Runs a real devserver inside the test process and talks to it through the client's own HTTP and
 * WebSocket code. Each test starts a server over a small shared content folder, may set scripted
 * faults on it, then checks both what the client received and what the server says it observed.
 * Session tests connect, may send one input, and read frames up to a bound, so a silent change in
 * the message order or count shows up as a failure. The portal is tested apart from these, by
 * calling it directly without a socket.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devserver/server.hpp"
#include "http_client.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "run_async.hpp"
#include "ws_socket.hpp"

namespace {

namespace asio = boost::asio;
using net_test::run_async;
using Bytes = std::vector<std::uint8_t>;

// The folder is made on the first call and shared by the tests of this process. It holds a city
// but no atlas, which the 404 check relies on.
std::filesystem::path content_folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("kovali-devserver-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "city.json") << R"({"schema_version":1})";
        return dir;
    }();
    return folder;
}

// The status and body are kept apart because a response can start well and still fail while its
// body is read, by size or by time.
struct Reply {
    unsigned status = 0;
    std::expected<Bytes, net::Error> body = Bytes{};
};

// A new server is started for each test, so faults and observation counts never carry over from
// one to the next.
class Devserver : public testing::Test {
  protected:
    void SetUp() override {
        devserver::Options options;
        options.content = content_folder();
        // Snapshots come every 10 ms, so tests that read dozens of frames finish in well under a
        // second.
        options.snapshot_period = std::chrono::milliseconds(10);
        auto server = devserver::Server::start(std::move(options));
        ASSERT_TRUE(server.has_value()) << server.error();
        server_ = std::move(*server);
    }

    // Sends one request and waits for the whole reply. A failure before the response arrives fails
    // the test and returns a Reply with status 0; a failure while reading the body is left in
    // reply.body, because the fault tests expect it.
    Reply request(std::string method, std::string path, std::size_t limit = 1 << 20,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        http::Client client(http::ClientSettings{timeout, std::nullopt, nullptr});
        http::Request r{std::move(method), server_->origin() + path, {}, "{}"};
        auto outcome = run_async([&]() -> asio::awaitable<std::expected<Reply, net::Error>> {
            auto response = co_await client.send(std::move(r));
            if (!response) {
                co_return std::unexpected(response.error());
            }
            Reply reply;
            reply.status = response->status();
            reply.body = co_await http::read_limited(std::move(*response), limit);
            co_return reply;
        }());
        EXPECT_TRUE(outcome.has_value()) << outcome.error().text;
        return outcome ? *outcome : Reply{};
    }

    std::string ws_url() const { return "ws" + server_->origin().substr(4) + "/ws?world=mvp-city"; }

    std::unique_ptr<devserver::Server> server_;
};

// Gives the error's text when the body failed, so a mismatch prints the cause.
std::string text(const Reply& reply) {
    return reply.body ? std::string(reply.body->begin(), reply.body->end())
                      : reply.body.error().text;
}

TEST_F(Devserver, ServesDocumentsFromItsFolder) {
    auto city = request("GET", "/api/mvp/city");
    EXPECT_EQ(city.status, 200u);
    EXPECT_EQ(text(city), R"({"schema_version":1})");
    EXPECT_EQ(request("GET", "/api/mvp/atlas").status, 404u);
    EXPECT_EQ(request("GET", "/api/mvp/..%2Fetc").status, 404u);
    // The two requests answered with 404 count as hits too, which makes three.
    EXPECT_EQ(server_->observations().document_hits, 3u);
}

TEST_F(Devserver, TestLoginAnswersOrRefuses) {
    auto login = request("POST", "/api/auth/test");
    EXPECT_EQ(login.status, 200u);
    auto body = text(login);
    // The expected size is that of the JSON with an empty token plus a token of 64 characters.
    ASSERT_EQ(body.size(), std::string(R"({"sessionToken":""})").size() + 64) << body;
    EXPECT_TRUE(body.starts_with(R"({"sessionToken":")"));

    // Faults can be set while the server runs and apply to the requests that follow.
    server_->set_faults(devserver::Faults{.refuse_login = true});
    EXPECT_EQ(request("POST", "/api/auth/test").status, 401u);
}

TEST_F(Devserver, ScriptedDocumentFaults) {
    server_->set_faults(devserver::Faults{.redirect_documents = true});
    EXPECT_EQ(request("GET", "/api/mvp/city").status, 302u);

    server_->set_faults(devserver::Faults{.oversize_documents = 5000});
    auto padded = request("GET", "/api/mvp/city");
    ASSERT_TRUE(padded.body.has_value());
    EXPECT_EQ(padded.body->size(), 5000u);
    // The limit is one byte under the 5000 the server sends, so the read must end in overflow
    // rather than return a shortened body.
    auto over = request("GET", "/api/mvp/city", 4999);
    ASSERT_FALSE(over.body.has_value());
    EXPECT_EQ(over.body.error().kind, net::ErrorKind::overflow);

    server_->set_faults(devserver::Faults{.stall_documents = true});
    // The response itself still arrives, as request() expects one; it is the body that never
    // completes, so the 300 ms timeout shows up in the body's error.
    auto stalled = request("GET", "/api/mvp/city", 1 << 20, std::chrono::milliseconds(300));
    ASSERT_FALSE(stalled.body.has_value());
    EXPECT_EQ(stalled.body.error().kind, net::ErrorKind::timeout);
}

// The first `count` server messages of a session, after sending `input` once.
asio::awaitable<std::vector<protocol::ServerMessage>> session_messages(
    std::string url, std::size_t count, std::optional<protocol::ClientInput> input) {
    // The parameters are taken by value because the coroutine uses them after suspending, when a
    // caller's temporaries may be gone. A connection that fails or ends early gives fewer than
    // count messages, so callers must check the size before indexing.
    std::vector<protocol::ServerMessage> messages;
    auto socket = co_await ws::Socket::connect(url, nullptr, std::chrono::seconds(10));
    EXPECT_TRUE(socket.has_value());
    if (!socket) {
        co_return messages;
    }
    if (input) {
        auto frame = protocol::ClientMessage{*input}.encode_to_vec();
        co_await socket->send(frame);
    }
    // The input goes out before the first read, so the acknowledgement is still the first message
    // returned.
    while (messages.size() < count) {
        auto frame = co_await socket->next();
        if (!frame) {
            break;
        }
        auto message = protocol::ServerMessage::decode(frame->data);
        EXPECT_TRUE(message.has_value());
        if (!message) {
            break;
        }
        messages.push_back(std::move(*message));
    }
    co_return messages;
}

TEST_F(Devserver, GameSessionAcknowledgesThenStreamsSnapshotsFromInput) {
    protocol::ClientInput input;
    input.move_x = 1.0f;
    // Thirty messages are the acknowledgement, the chat settings and 28 snapshots.
    auto messages = run_async(session_messages(ws_url(), 30, input));
    ASSERT_EQ(messages.size(), 30u);
    ASSERT_TRUE(messages[0].payload);
    EXPECT_TRUE(std::holds_alternative<protocol::ConnectionAck>(*messages[0].payload));
    // The chat settings come once, before the first snapshot.
    ASSERT_TRUE(messages[1].payload);
    const auto* settings = std::get_if<protocol::SocialEvent>(&*messages[1].payload);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->kind, "settings");
    float last_x = 0;
    std::uint64_t last_tick = 0;
    for (std::size_t i = 2; i < messages.size(); ++i) {
        ASSERT_TRUE(messages[i].payload);
        auto* update = std::get_if<protocol::WorldUpdate>(&*messages[i].payload);
        ASSERT_NE(update, nullptr);
        // Ticks must rise strictly, and as last_tick starts at 0 the first snapshot needs a tick
        // of at least 1.
        EXPECT_GT(update->server_tick, last_tick);
        last_tick = update->server_tick;
        ASSERT_EQ(update->entities.size(), 2u) << "the player and the walker";
        EXPECT_EQ(update->entities[0].id, 1u);
        // Only the last position is kept: the first snapshots may be built before the input
        // reaches the server.
        last_x = update->entities[0].transform->x;
    }
    EXPECT_GT(last_x, 0.0f) << "the player moves along +x from its input";
    auto seen = server_->observations().ws_frames;
    // The server saw one frame, byte for byte what the client encoded, so the single input was
    // enough to keep the player moving.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], protocol::ClientMessage{input}.encode_to_vec());
}

// The assigned id of a session's acknowledgement.
std::uint32_t assigned(const std::expected<ws::Frame, net::Error>& frame) {
    // Zero stands for no usable acknowledgement, whether the frame is missing, undecodable or of
    // another kind; the test therefore requires nonzero ids.
    if (!frame)
        return 0;
    const auto message = protocol::ServerMessage::decode(frame->data);
    const auto* ack = message && message->payload
                          ? std::get_if<protocol::ConnectionAck>(&*message->payload)
                          : nullptr;
    return ack != nullptr ? ack->assigned_id : 0;
}

// What two logins' connections and a second connection of the first login were sent.
struct Meeting {
    std::uint32_t one = 0;            // the first login's player
    std::uint32_t two = 0;            // the second login's
    std::uint32_t again = 0;          // the first login's, connected again
    bool seen = false;                // the first saw the second's player in a snapshot
    std::optional<net::Error> ended;  // how the first connection ended once replaced
};

// Plays the meeting in a fixed order: both logins connect, the first watches for the second, then
// the first login connects again and its old socket is read until it ends. On an early failure the
// fields not yet reached keep their defaults, which the test's checks reject.
asio::awaitable<Meeting> meet(std::string url) {
    Meeting m;
    // The session parameter tells the logins apart; using "one" twice is what makes the third
    // connection a replacement.
    const auto open = [&](std::string session) {
        return ws::Socket::connect(url + "&session=" + session, nullptr, std::chrono::seconds(10));
    };
    auto first = co_await open("one");
    auto other = co_await open("two");
    if (!first || !other)
        co_return m;
    m.one = assigned(co_await first->next());
    m.two = assigned(co_await other->next());
    // The second player need not be in the first frames, since settings and earlier snapshots may
    // come before it; 50 frames bound the wait.
    for (int i = 0; i < 50 && !m.seen; ++i) {
        auto frame = co_await first->next();
        if (!frame)
            break;
        const auto message = protocol::ServerMessage::decode(frame->data);
        const auto* update = message && message->payload
                                 ? std::get_if<protocol::WorldUpdate>(&*message->payload)
                                 : nullptr;
        m.seen = update != nullptr &&
                 std::ranges::find(update->entities, m.two, &protocol::EntityState::id) !=
                     update->entities.end();
    }
    auto again = co_await open("one");
    if (!again)
        co_return m;
    m.again = assigned(co_await again->next());
    // Snapshots sent before the replacement may still be waiting on the old socket, so they are
    // read off until a read fails. The bound of 1000 keeps a connection that is never closed from
    // hanging the test.
    for (int i = 0; i < 1000 && !m.ended; ++i)
        if (auto frame = co_await first->next(); !frame)
            m.ended = frame.error();
    co_return m;
}

// Two logins are two players of one world who see each other; a second connection of one login
// is the same player again, and the first connection is closed by the server.
TEST_F(Devserver, LoginsArePlayersOfOneWorldAndASecondConnectionReplacesTheFirst) {
    const Meeting m = run_async(meet(ws_url()));
    EXPECT_NE(m.one, 0u);
    EXPECT_NE(m.two, 0u);
    EXPECT_NE(m.one, m.two);
    EXPECT_TRUE(m.seen) << "the other login's player is in the snapshots";
    EXPECT_EQ(m.again, m.one) << "a login keeps its player";
    ASSERT_TRUE(m.ended) << "the replaced connection is closed";
    EXPECT_EQ(m.ended->kind, net::ErrorKind::closed);
}

// The hour of the first world update of a session opened now.
float session_hour(const devserver::Server& server) {
    const std::string url = "ws" + server.origin().substr(4) + "/ws?world=mvp-city";
    // Four messages reach past the acknowledgement and settings to the first world updates.
    for (const protocol::ServerMessage& message :
         run_async(session_messages(url, 4, std::nullopt))) {
        const auto* update =
            message.payload ? std::get_if<protocol::WorldUpdate>(&*message.payload) : nullptr;
        if (update != nullptr && update->environment_presentation)
            return update->environment_presentation->time_of_day_hours;
    }
    ADD_FAILURE() << "no world update with the environment";
    // No hour of the day is negative, so the caller's range checks fail as well.
    return -1.0f;
}

// A reconnecting player finds the world's hour, not the server's starting hour again.
TEST(DevserverDay, EverySessionFindsTheHourTheServersDayHasReached) {
    devserver::Options options;
    options.content = content_folder();
    options.snapshot_period = std::chrono::milliseconds(10);
    devserver::Environment environment;
    environment.hour = 23.5f;
    // A day of 24 seconds passes one hour each second, so the 1.5 second sleep moves 23.5 to 25.0,
    // which wraps to 1.0.
    environment.day_length_seconds = 24.0f;  // an hour a second
    options.environment = environment;
    auto server = devserver::Server::start(std::move(options));
    ASSERT_TRUE(server.has_value()) << server.error();
    const float first = session_hour(**server);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const float second = session_hour(**server);
    // Past midnight: from about 23.5 to about 1.0.
    EXPECT_NEAR(first, 23.5f, 0.5f);
    EXPECT_GT(second, 0.7f);
    // The upper bound rejects a session that starts again at 23.5, while leaving about 1.5 seconds
    // for a slow machine.
    EXPECT_LT(second, 2.5f);
}

TEST_F(Devserver, MalformedFrameFault) {
    // The fault spares the acknowledgement: the first frame must decode and the second must not,
    // while both still arrive as whole WebSocket frames.
    server_->set_faults(devserver::Faults{.ws_malformed_frame = true});
    auto frames = run_async([this]() -> asio::awaitable<std::vector<Bytes>> {
        std::vector<Bytes> got;
        auto socket = co_await ws::Socket::connect(ws_url(), nullptr, std::chrono::seconds(10));
        for (int i = 0; socket && i < 2; ++i) {
            auto frame = co_await socket->next();
            if (frame) {
                got.push_back(frame->data);
            }
        }
        co_return got;
    }());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(protocol::ServerMessage::decode(frames[0]).has_value());
    EXPECT_FALSE(protocol::ServerMessage::decode(frames[1]).has_value());
}

TEST_F(Devserver, CloseMidFrameFaultEndsTheStream) {
    server_->set_faults(devserver::Faults{.ws_close_mid_frame = true});
    auto ended = run_async([this]() -> asio::awaitable<bool> {
        auto socket = co_await ws::Socket::connect(ws_url(), nullptr, std::chrono::seconds(10));
        if (!socket) {
            co_return false;
        }
        auto ack = co_await socket->next();
        EXPECT_TRUE(ack.has_value());
        auto cut = co_await socket->next();
        // The acknowledgement comes through whole, so the failed read here belongs to the frame
        // that was cut. A failed connection returns false above, so it cannot pass for the fault.
        co_return !cut.has_value();
    }());
    EXPECT_TRUE(ended);
}

TEST_F(Devserver, UndecodableClientFrameEndsTheSession) {
    auto error = run_async([this]() -> asio::awaitable<std::optional<net::Error>> {
        auto socket = co_await ws::Socket::connect(ws_url(), nullptr, std::chrono::seconds(10));
        if (!socket) {
            co_return std::nullopt;
        }
        Bytes garbage{0xFF, 0xFF};
        co_await socket->send(garbage);
        // Frames already on their way may arrive before the server closes, so reading goes on
        // until an error. If none comes in 1000 frames the result is empty and the test fails.
        for (int i = 0; i < 1000; ++i) {
            auto frame = co_await socket->next();
            if (!frame) {
                co_return frame.error();
            }
        }
        co_return std::nullopt;
    }());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, net::ErrorKind::closed);
}

}  // namespace

namespace {

TEST(DevserverPortal, JoinAdmitsIssuedAccessTokensAndPlaysScriptedReplies) {
    // The portal is asked directly, with no server or socket, so a scripted hang-up is seen as a
    // flag on the answer.
    devserver::Portal portal("https://playtest.kovali.dev");
    const std::string tokens = portal.issue_tokens();
    const std::string head = R"({"access_token":")";
    ASSERT_TRUE(tokens.starts_with(head)) << tokens;
    // The access token is the 64 characters right after the opening of the JSON.
    const std::string access = tokens.substr(head.size(), 64);

    auto joined = portal.answer("/api/game/join", "", "Bearer " + access);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->status, 200u);
    EXPECT_TRUE(joined->body.starts_with(R"({"sessionToken":")")) << joined->body;
    EXPECT_NE(joined->body.find(R"("account":{"id":"dev-account")"), std::string::npos);
    EXPECT_EQ(portal.answer("/api/game/join", "", "Bearer " + std::string(64, '0'))->status, 401u);
    EXPECT_EQ(portal.answer("/api/game/join", "", "")->status, 401u);

    // Scripted replies are used up one per join, in the order given, and take the place of the
    // normal answer even for a valid token: first the 403, then the hang-up.
    portal.script("join", {403, R"({"code":"visa_revoked"})"});
    portal.script("join", {0, "", true});
    EXPECT_EQ(portal.answer("/api/game/join", "", "Bearer " + access)->body,
              R"({"code":"visa_revoked"})");
    EXPECT_TRUE(portal.answer("/api/game/join", "", "Bearer " + access)->hang_up);
    // A path the portal does not know gets no answer, as distinct from a refusal with a status.
    EXPECT_FALSE(portal.answer("/api/game/other", "", ""));

    const auto requests = portal.requests();
    // Three plain joins and two scripted ones make five; refused joins are recorded, the unknown
    // path is not.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].path, "/api/game/join");
    EXPECT_EQ(requests[0].authorization, "Bearer " + access);
}

// A test server naming a mission hosts missions in a city that lists none: the session's
// mission feed carries a site for that mission; without it no feed is sent at all.
TEST(DevserverMissions, ATestMissionGetsASiteInTheFeed) {
    // The unnamed run is the control: it shows that the feed comes from the mission option and not
    // from the content folder, which is the same in both.
    for (const bool named : {true, false}) {
        devserver::Options options;
        options.content = content_folder();
        options.snapshot_period = std::chrono::milliseconds(10);
        options.mission = named ? "ghost_grid" : "";
        auto server = devserver::Server::start(std::move(options));
        ASSERT_TRUE(server.has_value()) << server.error();
        const std::string url = "ws" + (*server)->origin().substr(4) + "/ws?world=mvp-city";
        std::vector<protocol::MissionUpdate> feed;
        // Twelve messages are the window in which a feed must appear when a mission is named, and
        // must stay absent when none is.
        for (const protocol::ServerMessage& m : run_async(session_messages(url, 12, {})))
            if (const auto* u =
                    m.payload ? std::get_if<protocol::MissionUpdate>(&*m.payload) : nullptr)
                feed.push_back(*u);
        if (!named) {
            EXPECT_TRUE(feed.empty());
            continue;
        }
        ASSERT_FALSE(feed.empty());
        ASSERT_EQ(feed[0].sites.size(), 1u);
        EXPECT_EQ(feed[0].sites[0].mission_id, "ghost_grid");
        EXPECT_EQ(feed[0].sites[0].title, "Ghost Grid");
    }
}

}  // namespace
