// The invitation's models: whether the game can be joined, the round's headline, the pop-up's
// memory, the direction to a point and the typed code.
#include "kovali/games/game_invitation.hpp"

#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using namespace arcade_test;
using kovali::ArcadeState;
using kovali::InputMode;
using kovali::Invitation;
using kovali::PuzzleInput;
namespace invite = kovali::game_invitation;

// A mirror observed at time 0 with a venue for the round's game.
ArcadeState at_phase(std::int32_t phase, std::uint64_t remaining_ms,
                     std::optional<std::uint64_t> starts_in = std::nullopt) {
    // The round keeps the default game id, which is also venue()'s default, so the two belong
    // together until a test changes one.
    protocol::RoundState round = round_state("r1", "neon_signal", phase);
    round.phase_remaining_ms = remaining_ms;
    round.starts_in_ms = starts_in;
    const protocol::ArcadeVenue place = venue();
    ArcadeState arcade;
    // Observing at time 0 makes the `now` of every later call equal to the age of the message in
    // seconds.
    arcade.observe(&round, &place, 7U, 0.0);
    return arcade;
}

// Each row takes an open enrolment with 30 s left and makes one change, so a false result points
// to that change. Rows come in pairs around a limit where there is one.
TEST(GameInvitation, AvailableOnlyWhileTheGameCanStillBeJoined) {
    struct Case {
        std::string name;
        std::function<void(ArcadeState&)> change;
        double now;
        bool ready;
        bool want;
    };
    const auto nothing = [](ArcadeState&) {};
    // Time left is the sent value minus the message's age. At `now` 1.0, 2999 ms has become 1999
    // and joining is closed, while 3000 has become 2000 and it is still open. A message may be 1.5
    // s old but not 1.6 s. For starts_in_ms, 1000 is used up after one second and 1001 leaves 1
    // ms, which is enough.
    const std::vector<Case> cases = {
        {"open enrolment", nothing, 0.0, true, true},
        {"world not ready", nothing, 0.0, false, false},
        {"1.5 s old", nothing, 1.5, true, true},
        {"1.6 s old", nothing, 1.6, true, false},
        {"joined", [](ArcadeState& a) { a.joined = true; }, 0.0, true, false},
        {"no round id", [](ArcadeState& a) { a.round.round_id.clear(); }, 0.0, true, false},
        {"announced", [](ArcadeState& a) { a.round.phase = 1; }, 0.0, true, true},
        {"countdown", [](ArcadeState& a) { a.round.phase = 3; }, 0.0, true, false},
        {"1999 ms left", [](ArcadeState& a) { a.round.phase_remaining_ms = 2999; }, 1.0, true,
         false},
        {"2000 ms left", [](ArcadeState& a) { a.round.phase_remaining_ms = 3000; }, 1.0, true,
         true},
        {"announced with 1 ms left",
         [](ArcadeState& a) {
             // The two-second margin of enrolment does not apply to phase 1: a single millisecond
             // left is still enough.
             a.round.phase = 1;
             a.round.phase_remaining_ms = 1;
         },
         0.0, true, true},
        {"announced with nothing left",
         [](ArcadeState& a) {
             a.round.phase = 1;
             // 1000 ms sent less 1000 ms of age leaves exactly zero, which is refused even in
             // phase 1.
             a.round.phase_remaining_ms = 1000;
         },
         1.0, true, false},
        {"starts before the age", [](ArcadeState& a) { a.round.starts_in_ms = 1000; }, 1.0, true,
         false},
        {"starts after the age", [](ArcadeState& a) { a.round.starts_in_ms = 1001; }, 1.0, true,
         true},
        {"no venue", [](ArcadeState& a) { a.venue.reset(); }, 0.0, true, false},
        {"venue disabled", [](ArcadeState& a) { a.venue->enabled = false; }, 0.0, true, false},
        {"venue of another game", [](ArcadeState& a) { a.venue->game_id = "code_breaker"; }, 0.0,
         true, false},
        {"venue without a start", [](ArcadeState& a) { a.venue->start.reset(); }, 0.0, true, false},
        {"venue full", [](ArcadeState& a) { a.venue->joined_players = 8; }, 0.0, true, false},
        {"one place left", [](ArcadeState& a) { a.venue->joined_players = 7; }, 0.0, true, true},
    };
    for (const Case& c : cases) {
        // A new mirror for each row keeps one row's change from leaking into the next.
        ArcadeState arcade = at_phase(2, 30000);
        c.change(arcade);
        EXPECT_EQ(invite::available(arcade, c.ready, c.now), c.want) << c.name;
    }
}

// The expected texts fix an order of precedence. A world that is not ready wins over everything,
// then a stale message, then phases with a fixed headline, and last the timed phases, whose text
// has a timing part and a joining part split by a bar.
TEST(GameInvitation, StatusTellsTheRoundsState) {
    struct Case {
        std::string name;
        std::int32_t phase;
        std::uint64_t remaining;
        std::optional<std::uint64_t> starts_in;
        double now;
        std::function<void(ArcadeState&)> change;
        bool ready;
        std::string want;
    };
    const auto nothing = [](ArcadeState&) {};
    const auto enrolled = [](ArcadeState& a) { a.joined = true; };
    // Having a pending request at all is what matters here: the joining part then reports the
    // request instead of JOINING OPEN.
    const auto joining = [](ArcadeState& a) { a.pending = kovali::Pending{"g", 9.0, 1}; };
    // Taken from capacity, not written as 8, so the row stays full if the fixture's capacity
    // changes.
    const auto full = [](ArcadeState& a) { a.venue->joined_players = a.venue->capacity; };
    // Seconds are rounded up: 10001 ms reads as 11s, and a start in 4500 ms seen one second later
    // has 3500 ms left and reads as 4s. A known start time replaces the phase's own countdown in
    // the timing part. The joining part still follows the phase: with 1500 ms of enrolment left it
    // says JOINING CLOSED though the start is 9 s away.
    const std::vector<Case> cases = {
        {"disconnected", 2, 30000, {}, 0.0, nothing, false, "DISCONNECTED \u00b7 Guidance paused"},
        {"stale", 2, 30000, {}, 1.6, nothing, true, "AWAITING SERVER \u00b7 Timing paused"},
        {"idle", 0, 0, {}, 0.0, nothing, true, "NEXT EVENT \u00b7 Awaiting announcement"},
        {"unknown phase", 9, 0, {}, 0.0, nothing, true, "NEXT EVENT \u00b7 Awaiting announcement"},
        {"live and enrolled", 4, 0, {}, 0.0, enrolled, true, "LIVE \u00b7 You are enrolled"},
        {"live",
         4,
         0,
         {},
         0.0,
         nothing,
         true,
         "LIVE \u00b7 Joining closed \u00b7 Spectators welcome"},
        {"resolution", 5, 0, {}, 0.0, nothing, true, "ROUND COMPLETE"},
        {"reset", 7, 0, {}, 0.0, nothing, true, "ROUND COMPLETE"},
        {"cancelled", 8, 0, {}, 0.0, nothing, true, "ROUND CANCELLED"},
        {"nothing left",
         2,
         500,
         {},
         0.5,
         nothing,
         true,
         "AWAITING SERVER \u00b7 Confirming the next phase"},
        {"announced",
         1,
         10001,
         {},
         0.0,
         nothing,
         true,
         "ANNOUNCEMENT 11s \u00b7 Enrollment follows  |  ANNOUNCED \u00b7 Early joining open"},
        {"countdown", 3, 3000, {}, 0.0, nothing, true, "STARTS IN 3s  |  JOINING CLOSED"},
        {"enrolment closing",
         2,
         2999,
         {},
         1.0,
         nothing,
         true,
         "Start countdown follows  |  JOINING CLOSED"},
        {"enrolment open",
         2,
         3000,
         {},
         1.0,
         nothing,
         true,
         "JOINING CLOSES IN 2s \u00b7 Start countdown follows  |  JOINING OPEN"},
        {"enrolment with a start", 2, 30000, 4500, 1.0, nothing, true,
         "STARTS IN 4s  |  JOINING OPEN"},
        {"start due", 2, 30000, 1000, 1.0, nothing, true,
         "AWAITING SERVER \u00b7 Confirming start  |  JOINING OPEN"},
        {"closing with a start", 2, 1500, 9000, 0.0, nothing, true,
         "STARTS IN 9s  |  JOINING CLOSED"},
        {"enrolled",
         2,
         30000,
         {},
         0.0,
         enrolled,
         true,
         "JOINING CLOSES IN 30s \u00b7 Start countdown follows  |  ENROLLED"},
        {"join pending",
         2,
         30000,
         {},
         0.0,
         joining,
         true,
         "JOINING CLOSES IN 30s \u00b7 Start countdown follows  |  REQUESTING JOIN \u00b7 "
         "Awaiting server confirmation"},
        {"full venue",
         2,
         30000,
         {},
         0.0,
         full,
         true,
         "JOINING CLOSES IN 30s \u00b7 Start countdown follows  |  FULL \u00b7 Spectators "
         "welcome"},
        {"full venue while enrolled",
         2,
         30000,
         {},
         0.0,
         [&](ArcadeState& a) {
             // Both conditions hold at once, and enrolment must win: a player who already has a
             // place should not be told the venue is full.
             full(a);
             enrolled(a);
         },
         true,
         "JOINING CLOSES IN 30s \u00b7 Start countdown follows  |  ENROLLED"},
    };
    for (const Case& c : cases) {
        // Idle, live and finished rows pass zero time left and still get their own headline. It is
        // the enrolment row, with 500 ms sent and 0.5 s of age, that turns zero into a wait for
        // the next phase.
        ArcadeState arcade = at_phase(c.phase, c.remaining, c.starts_in);
        c.change(arcade);
        EXPECT_EQ(invite::status(arcade, c.ready, c.now), c.want) << c.name;
    }
}

TEST(GameInvitation, ThePopUpShowsOncePerRound) {
    ArcadeState arcade = at_phase(2, 30000);
    Invitation invitation;
    // The first observation of an available round does three things at once: it shows the pop-up,
    // marks the round as offered and remembers its id.
    invitation.observe(arcade, true, 0.0);
    EXPECT_TRUE(invitation.visible);
    EXPECT_TRUE(invitation.offered);
    EXPECT_EQ(invitation.round_id, "r1");

    // "LATER", then availability flickers: it stays hidden for this round.
    invitation.visible = false;
    invitation.observe(arcade, true, 2.0);  // stale: not available
    // The message is fresh again and the round can be joined, but `offered` is still set from the
    // first showing, and that keeps the pop-up closed.
    invitation.observe(arcade, true, 0.5);
    EXPECT_FALSE(invitation.visible);

    // Not available hides it even when shown.
    invitation.visible = true;
    // Eight is the capacity set by venue(), so no place is left and the game stops being
    // available.
    arcade.venue->joined_players = 8;
    invitation.observe(arcade, true, 0.5);
    EXPECT_FALSE(invitation.visible);

    // A new round starts afresh.
    ArcadeState next = at_phase(2, 30000);
    // The changed id alone marks the round as new; phase, venue and timing are the same as before.
    next.round.round_id = "r2";
    // Both flags are left over from the old round on purpose, to prove that the change of id drops
    // them.
    invitation.tracking = true;
    invitation.join_sent = true;
    invitation.observe(next, true, 0.0);
    // Comparing the whole value also covers the fields not named here: shown and offered again,
    // with tracking and join_sent back to false.
    EXPECT_EQ(invitation, (Invitation{"r2", true, false, true, false}));
}

TEST(GameInvitation, GuidanceOutlastsTheRoundsEndButNotTheWorld) {
    ArcadeState arcade = at_phase(2, 30000);
    Invitation invitation;
    invitation.observe(arcade, true, 0.0);
    // From here the pop-up is closed while guidance runs and a join has been sent, which is the
    // state the phase changes below act on.
    invitation.visible = false;
    invitation.tracking = true;
    invitation.join_sent = true;

    // Results still belong to the round, so guidance stays on. It ends at Idle, the next step.
    arcade.round.phase = protocol::RoundPhase::Results;
    invitation.observe(arcade, true, 0.0);
    EXPECT_TRUE(invitation.tracking);
    arcade.round.phase = protocol::RoundPhase::Idle;
    invitation.observe(arcade, true, 0.0);
    EXPECT_FALSE(invitation.tracking);

    invitation.tracking = true;
    invitation.visible = true;
    invitation.observe(arcade, false, 0.0);
    // The pop-up is hidden and tracking is off, but the round id, `offered` and `join_sent`
    // survive. Because `offered` is kept, the same round does not pop up a second time when the
    // world is ready again.
    EXPECT_EQ(invitation, (Invitation{"r1", false, false, true, true}));
    invitation.reset();
    EXPECT_EQ(invitation, Invitation{});
}

// The sign of the turn depends on the axes: facing +z, a point towards +x has a negative bearing
// and one towards -x a positive one.
TEST(GameInvitation, WaypointGivesDistanceAndTurn) {
    struct Case {
        glm::vec3 from;
        glm::vec3 to;
        glm::vec3 forward;
        std::optional<invite::Waypoint> want;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float half_pi = std::numbers::pi_v<float> / 2.0F;
    // Height is ignored: from the origin to (3, 9, 4) the distance is 5, from 3 and 4 alone, and
    // the turn is -atan2(3, 4), about -0.6435. The length of `forward` does not matter either, as
    // the row with length 2 shows. A forward that points straight up has no direction on the
    // ground and gives no waypoint, and neither does an infinite target. Standing on the point is
    // valid and gives zero for both values.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 5, 0}, {0, 0, 1}, invite::Waypoint{0.0F, 0.0F}},
        {{0, 0, 0}, {0, 5, 0}, {0, 1, 0}, std::nullopt},
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 2}, invite::Waypoint{10.0F, 0.0F}},
        {{0, 0, 0}, {3, 9, 4}, {0, 0, 1}, invite::Waypoint{5.0F, -0.6435011F}},
        {{1, 0, 1}, {1, 0, -9}, {0, 0, 1}, invite::Waypoint{10.0F, std::numbers::pi_v<float>}},
        {{0, 0, 0}, {-5, 0, 0}, {0, 0, 1}, invite::Waypoint{5.0F, half_pi}},
        {{0, 0, 0}, {inf, 0, 0}, {0, 0, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = invite::waypoint(c.from, c.to, c.forward);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // The assertion above has made both sides agree, so an empty result was wanted here; going
        // on would read an empty optional.
        if (!got)
            continue;
        EXPECT_NEAR(got->distance, c.want->distance, 1e-5F);
        // A point straight behind may come out as plus or minus pi, and both are right, so the
        // size is compared first without its sign.
        EXPECT_NEAR(std::fabs(got->bearing), std::fabs(c.want->bearing), 1e-5F);
        // 3.0 lies just under pi, so the sign is checked for all rows except the one straight
        // behind.
        if (std::fabs(c.want->bearing) < 3.0F) {
            EXPECT_NEAR(got->bearing, c.want->bearing, 1e-5F);
        }
    }
}

TEST(GameInvitation, DigitsFollowTheInputMode) {
    PuzzleInput input;
    // Digits run from 1 to 4, so 5 and 0 are refused, and a default mode takes none. The exact
    // list expected further down also proves that the 5 was not stored.
    EXPECT_FALSE(input.digit(InputMode::code(4), 5));
    EXPECT_FALSE(input.digit(InputMode::step(), 0));
    EXPECT_FALSE(input.digit({}, 1));
    // The fifth digit is dropped because a code of four is full after 1, 2, 3, 4. Even the fourth
    // returns nothing: filling the code does not hand it over.
    for (std::uint32_t d : {1U, 2U, 3U, 4U, 1U})
        EXPECT_FALSE(input.digit(InputMode::code(4), d));
    EXPECT_EQ(input.digits, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    input.digits.clear();
    // A mode asking for nine digits still stops at five. The return value is cast to void because
    // just the stored count matters here.
    for (std::uint32_t d : {4U, 4U, 4U, 4U, 4U, 4U})
        (void)input.digit(InputMode::code(9), d);
    EXPECT_EQ(input.digits.size(), 5U);

    PuzzleInput press;
    // A press takes 1 as its sole digit out of the two tried, and it hands the answer back at once
    // instead of storing it.
    EXPECT_FALSE(press.digit(InputMode::press(), 2));
    EXPECT_EQ(press.digit(InputMode::press(), 1), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(press.digit(InputMode::step(), 3), (std::vector<std::uint32_t>{3}));
    // Press and step answers bypass the stored code, so nothing may be left behind for a later
    // code entry.
    EXPECT_TRUE(press.digits.empty());
}

}  // namespace
