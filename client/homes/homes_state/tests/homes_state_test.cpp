/*
 * Exercises the homes mirror without a window or network, passing the time in as plain numbers.
 * The helpers build up in steps: `connected` gives a state with a player, and `waiting` adds a
 * pending list request whose id the replies then match or miss. `view_json` writes the reply
 * documents that go through the real reader. The tests cover starting a request, expiry, replies
 * and disconnecting, with tables where many inputs share the same checks.
 */
#include "kovali/homes/homes_state.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using kovali::HomeAction;
using kovali::HomeActionKind;
using kovali::HomesState;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The default id is the one the reply tests answer; a second request passes its own id.
HomeAction list(std::string id = "home-1-100-1") {
    return {std::move(id), HomeActionKind::list, std::nullopt, 0};
}

// A valid view document of `world` at `revision`, padded with spaces to `bytes` when given.
std::string view_json(std::string_view world, std::uint64_t revision, std::string notice = "",
                      std::size_t bytes = 0) {
    // Doubled braces are fmt's escape for literal ones. The world and notice go in unescaped, so
    // they must not hold quotes or backslashes.
    std::string text = fmt::format(
        R"({{"worldId":"{}","balance":250,"walletRevision":{},"available":[],"owned":[],)"
        R"("notice":"{}"}})",
        world, revision, notice);
    // Trailing spaces are legal JSON whitespace, so padding changes the size of the document but
    // not its meaning.
    if (text.size() < bytes)
        text.append(bytes - text.size(), ' ');
    return text;
}

// Without a player id `begin` refuses and `feedback` ignores every reply.
HomesState connected() {
    HomesState s;
    s.player_id = 1;
    return s;
}

// With the default start of 10 the deadline is 30. The check is an EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
HomesState waiting(double at = 10.0) {
    HomesState s = connected();
    EXPECT_TRUE(s.begin(list(), at));
    return s;
}

TEST(HomesState, BeginRefusesWithoutChangingAnything) {
    struct Case {
        const char* name;
        std::function<HomesState()> given;
        HomeAction action;
        double now;
    };
    // Each row breaks one condition and keeps the others good. The last two have a player, a
    // finite time and nothing pending, so the refusal has to come from the action's own
    // validation.
    const Case cases[] = {
        {"a request is pending", [] { return waiting(); }, list("home-1-100-2"), 11.0},
        {"now is infinite", connected, list(), kInf},
        {"now is NaN", connected, list(), kNan},
        {"no player id", [] { return HomesState{}; }, list(), 1.0},
        {"list naming a parcel", connected, {"home-1-1-1", HomeActionKind::list, "p1", 0}, 1.0},
        {"97-byte id", connected, list(std::string(97, 'h')), 1.0},
    };
    for (const Case& c : cases) {
        // `given` is a factory, so each row gets a fresh state.
        HomesState s = c.given();
        const std::string status = s.status;
        const auto pending = s.pending;
        const auto last = s.last_request;
        const double deadline = s.deadline;
        EXPECT_FALSE(s.begin(c.action, c.now)) << c.name;
        EXPECT_EQ(s.status, status) << c.name;
        EXPECT_EQ(s.pending, pending) << c.name;
        EXPECT_EQ(s.last_request, last) << c.name;
        EXPECT_EQ(s.deadline, deadline) << c.name;
    }
}

TEST(HomesState, BeginShowsThePendingTextOfItsKind) {
    struct Case {
        HomeActionKind kind;
        std::optional<std::string> parcel;
        const char* text;
    };
    const Case cases[] = {
        {HomeActionKind::list, std::nullopt, "Refreshing confirmed wallet and homes\u2026"},
        {HomeActionKind::buy, "p1", "Recording your purchase\u2026"},
        {HomeActionKind::set_primary, "p1", "Updating your primary home\u2026"},
        {HomeActionKind::return_home, std::nullopt, "Checking your home entrance\u2026"},
    };
    // The parcel differs by kind because `begin` validates the action: the purchase and the change
    // of primary home name one, the other two do not.
    for (const Case& c : cases) {
        HomesState s = connected();
        const HomeAction a{"home-1-5-1", c.kind, c.parcel, 9};
        ASSERT_TRUE(s.begin(a, 3.0));
        EXPECT_EQ(s.status, c.text);
        EXPECT_TRUE(s.status.ends_with("\xe2\x80\xa6"));
        EXPECT_EQ(s.pending, a);
        EXPECT_EQ(s.last_request, a);
        // Begun at 3, plus the 20 seconds a reply may take.
        EXPECT_EQ(s.deadline, 23.0);
    }
}

TEST(HomesState, ExpiresAtTheDeadlineAndIgnoresALateReply) {
    HomesState s = waiting(10.0);
    s.tick(29.999);
    EXPECT_TRUE(s.pending);
    // A NaN time must neither expire the request nor disturb its deadline, as the next tick at
    // exactly 30 shows.
    s.tick(kNan);
    EXPECT_TRUE(s.pending);
    s.tick(30.0);
    EXPECT_FALSE(s.pending);
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(s.status,
              "The server has not replied. Retry the same request or refresh; your last confirmed "
              "balance is shown.");
    // The expired request stays available for a retry.
    EXPECT_TRUE(s.last_request);

    // A reply one frame after the deadline finds its request already expired.
    HomesState late = waiting(10.0);
    // No `tick` is called first: `feedback` expires the request itself, since 30.016 is past the
    // deadline of 30, and then drops a reply that would otherwise be good.
    EXPECT_FALSE(late.feedback(1, "home-1-100-1", true, "", "", view_json("w1", 1), 30.016));
    EXPECT_FALSE(late.view);
    EXPECT_TRUE(late.status.starts_with("The server has not replied."));

    // After an expiry a new request begins and `failed` stays until a view is taken.
    ASSERT_TRUE(s.begin(list("home-1-100-2"), 31.0));
    // `begin` does not touch `failed`, so the old failure shows until the reply below is taken.
    EXPECT_TRUE(s.failed);
    EXPECT_TRUE(s.feedback(1, "home-1-100-2", true, "", "", view_json("w1", 1), 32.0));
    EXPECT_FALSE(s.failed);
}

TEST(HomesState, FeedbackScenarios) {
    // 600 characters in 1,200 bytes. The expected cut keeps 512 characters, or 1,024 bytes;
    // counting bytes instead would keep just 256 characters.
    const std::string long_message = [] {
        std::string m;
        for (int i = 0; i < 600; ++i)
            m += "\xc3\xa9";  // é, two bytes
        return m;
    }();
    std::string first_512;
    for (int i = 0; i < 512; ++i)
        first_512 += "\xc3\xa9";
    const std::string unusable =
        "The housing reply was invalid or out of date. Refresh to check your records.";
    struct Case {
        const char* name;
        std::optional<std::string> held_world;  // a view held before, at revision 5
        std::string request_id;
        std::uint32_t player;
        bool accepted;
        std::string code;
        std::string message;
        std::string data;
        bool result;
        std::string status;
        bool failed;
        std::optional<std::uint64_t> revision;  // of the view held after
    };
    // The first two rows miss the pending request, so its status text stays. Rows with a held
    // world start at revision 5, and where the reply is refused or unusable they expect 5 again,
    // showing that the confirmed view survives. The two size rows sit on either side of the limit,
    // which is itself still read.
    const Case cases[] = {
        {"another player", std::nullopt, "home-1-100-1", 2, true, "", "", view_json("w1", 1), false,
         "Refreshing confirmed wallet and homes\u2026", false, std::nullopt},
        {"case-only id difference", std::nullopt, "HOME-1-100-1", 1, true, "", "",
         view_json("w1", 1), false, "Refreshing confirmed wallet and homes\u2026", false,
         std::nullopt},
        {"taken with the notice", std::nullopt, "home-1-100-1", 1, true, "", "",
         view_json("w1", 1, "Welcome home"), true, "Welcome home", false, 1},
        {"taken with empty message and notice", std::nullopt, "home-1-100-1", 1, true, "", "",
         view_json("w1", 1), true, "", false, 1},
        {"message wins over the notice", std::nullopt, "home-1-100-1", 1, true, "", "Bought!",
         view_json("w1", 1, "n"), true, "Bought!", false, 1},
        {"equal revision in the same world", "w1", "home-1-100-1", 1, true, "", "",
         view_json("w1", 5), true, "", false, 5},
        {"lower revision in the same world", "w1", "home-1-100-1", 1, true, "", "",
         view_json("w1", 4), false, unusable, true, 5},
        {"lower revision in another world", "w1", "home-1-100-1", 1, true, "", "",
         view_json("w2", 4), true, "", false, 4},
        {"131,072 bytes are read", std::nullopt, "home-1-100-1", 1, true, "", "",
         view_json("w1", 1, "", 131'072), true, "", false, 1},
        {"131,073 bytes are not", std::nullopt, "home-1-100-1", 1, true, "", "",
         view_json("w1", 1, "", 131'073), false, unusable, true, std::nullopt},
        {"unreadable view", "w1", "home-1-100-1", 1, true, "", "", "{", false, unusable, true, 5},
        {"invalid view", std::nullopt, "home-1-100-1", 1, true, "", "", view_json("w 1", 1), false,
         unusable, true, std::nullopt},
        {"refused, empty message and code", "w1", "home-1-100-1", 1, false, "", "", "", true,
         "Housing request failed: ", true, 5},
        {"refused with a code", std::nullopt, "home-1-100-1", 1, false, std::string(70, 'c'), "",
         "", true, "Housing request failed: " + std::string(64, 'c'), true, std::nullopt},
        {"refused, 600 characters cut to 512", std::nullopt, "home-1-100-1", 1, false, "x",
         long_message, "", true, first_512, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // Pending since 10 and answered at 11, well before the deadline, so expiry plays no part
        // in these rows.
        HomesState s = waiting(10.0);
        if (c.held_world) {
            auto held = kovali_gameplay::homes::read_view(view_json(*c.held_world, 5));
            ASSERT_TRUE(held) << c.name;
            // The held view is set directly, which leaves the request pending and the status as
            // `begin` wrote it.
            s.view = *held;
        }
        EXPECT_EQ(s.feedback(c.player, c.request_id, c.accepted, c.code, c.message, c.data, 11.0),
                  c.result)
            << c.name;
        EXPECT_EQ(s.status, c.status) << c.name;
        EXPECT_EQ(s.failed, c.failed) << c.name;
        EXPECT_EQ(s.view ? std::optional(s.view->wallet_revision) : std::nullopt, c.revision)
            << c.name;
        // A matching reply ends the request whatever its outcome, even when `feedback` returns
        // false for an unusable view.
        const bool matched = c.player == 1 && c.request_id == "home-1-100-1";
        EXPECT_EQ(s.pending.has_value(), !matched) << c.name;
    }
}

TEST(HomesState, DisconnectClearsEverythingIncludingTheLastRequest) {
    HomesState s = waiting(1.0);
    // Set by hand, as a newly begun request has neither a failure nor a view; otherwise the checks
    // below would pass without any clearing.
    s.failed = true;
    s.view = kovali::HomeView{};
    s.disconnect();
    EXPECT_EQ(s.status, "");
    EXPECT_FALSE(s.view);
    EXPECT_FALSE(s.pending);
    EXPECT_FALSE(s.last_request);
    EXPECT_FALSE(s.player_id);
    EXPECT_FALSE(s.failed);
    // The request itself is valid and nothing is pending, so the refusal comes from the cleared
    // player id.
    EXPECT_FALSE(s.begin(list(), 2.0)) << "no player id until one is set again";
}

}  // namespace
