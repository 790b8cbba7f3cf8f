// The city games' keys, buttons and requests in a headless app, one frame at a time, with a
// recording network side and a clock the test moves.
#include "kovali/games/arcade_controls.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>

#include "support/games_app.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
namespace arcade = kovali::arcade;
using engine::input::KeyCode;
using games_test::GamesApp;
using games_test::local_id;
using games_test::start_zone;
using kovali::GamesUi;
using kovali::WorldState;
using kovali::network::BridgeDouble;
using kovali::network::Command;

// Wraps a braced list in a vector, because a bare {1, 2} cannot stand as an operand of EXPECT_EQ:
// the macro would split it at the comma and could deduce no type for it.
std::vector<std::uint32_t> digits(std::initializer_list<std::uint32_t> list) {
    return list;
}

// Calls send directly, without a key or button, to pin the id's three parts. 12.3456 s gives
// 12345, so the milliseconds are cut off and not rounded, and the last part comes from
// GamesUi::request_counter, which runs on from 1 to 2 across the two requests.
TEST(ArcadeSend, TheRequestIdNamesPlayerMillisecondsAndCounter) {
    GamesApp app;
    app.frame(1.0);
    WorldState& world = app.state();
    kovali::ArcadeState& mirror = app.arcade();
    GamesUi& games = app.games();
    const auto& bridge = app.world().resource<kovali::network::Bridge>();
    arcade::send(world, mirror, games, bridge, arcade::action::status, {}, 12.3456);
    // Without a local player the id carries 0 in the player's place, and the request still goes
    // out.
    world.local_player.reset();
    arcade::send(world, mirror, games, bridge, arcade::action::play, {1, 2}, 0.5);
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].request_id, "games-42-12345-1");
    EXPECT_EQ(sent[0].action, 3);
    EXPECT_EQ(sent[0].round_id, "");
    EXPECT_EQ(sent[1].request_id, "games-0-500-2");
    EXPECT_EQ(sent[1].input, digits({1, 2}));
    // The first request was still unanswered when the second was sent, and both went out: send
    // does not hold back for a pending request but replaces it. The deadline is the send time plus
    // 4 s, here 0.5 + 4 = 4.5.
    ASSERT_TRUE(mirror.pending);
    EXPECT_EQ(mirror.pending->request_id, "games-0-500-2");
    EXPECT_EQ(mirror.pending->deadline, 4.5);
}

// A refused request must not leave a pending entry, since no reply could ever clear it and the
// player would wait out the limit for nothing. The counter still moves to 1, so the refused id is
// not used again.
TEST(ArcadeSend, AFullQueueLeavesNoPendingRequest) {
    GamesApp app;
    app.frame(1.0);
    app.net().refuse(true);
    arcade::send(app.state(), app.arcade(), app.games(),
                 app.world().resource<kovali::network::Bridge>(), arcade::action::join, {}, 2.0);
    EXPECT_FALSE(app.arcade().pending);
    EXPECT_EQ(app.arcade().status, "Connection is busy. Try again shortly.");
    EXPECT_EQ(app.games().request_counter, 1U);
    EXPECT_TRUE(app.sent().empty());
}

// The structured binding follows the order and number of the bundle's components, so adding or
// moving a component in arcade::button has to be matched here or the test no longer compiles.
TEST(ArcadeButtons, TheBundleIsAButtonWithItsControl) {
    auto [node, button, radius, background, control, name] = arcade::button(8, 3, "Digit 3");
    (void)button;
    EXPECT_EQ(node.padding, ui::UiRect::px(12.0F, 12.0F, 9.0F, 9.0F));
    EXPECT_EQ(radius.top_left, ui::Val::Px(7.0F));
    EXPECT_EQ(radius.bottom_right, ui::Val::Px(7.0F));
    EXPECT_EQ(background.color, ui::Color::srgb(0.08F, 0.18F, 0.27F, 1.0F));
    EXPECT_EQ(control, (arcade::Control{8, 3}));
    EXPECT_EQ(name, "Digit 3");
}

// The key and the button ask for the same thing in one frame. The round is taken in and the panel
// opened before that frame, so both inputs count, yet a single request leaves with counter 1.
TEST(ArcadeControls, JByKeyAndButtonInOneFrameSendsOneJoin) {
    GamesApp app;
    app.frame(1.0);
    app.round("meteor_storm", protocol::RoundPhase::Enrollment);
    app.games().open = true;
    const ecs::Entity join = app.button(arcade::control::join);
    app.frame(1.1, {KeyCode::KeyJ}, {join});
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].action, 1);
    EXPECT_EQ(sent[0].round_id, "r1");
    EXPECT_EQ(sent[0].request_id, "games-42-1100-1");
    EXPECT_EQ(app.arcade().status, "Joining\u2026");
    EXPECT_TRUE(app.games().invitation.join_sent);

    // No reply within 4 seconds: given up with a message, and J works again.
    app.frame(5.099);
    EXPECT_TRUE(app.arcade().pending);
    app.frame(5.1);
    EXPECT_FALSE(app.arcade().pending);
    EXPECT_EQ(app.arcade().status, "The server did not reply. Refresh or try again.");
    // The round is fed again before the key is pressed, so that J meets a current round and not
    // one last updated four seconds ago.
    app.round("meteor_storm", protocol::RoundPhase::Enrollment);
    app.frame(5.2, {KeyCode::KeyJ});
    // One and not two, because sent() hands over what was sent since it was last called. Other
    // tests rely on this too when they expect it to be empty after an earlier request was read.
    EXPECT_EQ(app.sent().size(), 1U);
}

TEST(ArcadeControls, AVenueGameIsJoinedOnlyOnFootAtTheStart) {
    GamesApp app;
    app.frame(1.0);
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.1, {KeyCode::KeyJ});
    EXPECT_TRUE(app.sent().empty()) << "away from the venue";

    // The start zone is centred on (10, 20) with a half width of 3 m, and joining allows 2 m more,
    // so x = 15 lies exactly on the edge. The driving case and the walking case below use the same
    // spot, which leaves the way of moving as the one difference between them.
    app.move_player({10.0F + 3.0F + 2.0F, 1.0F, 20.0F}, "Driving");
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.2, {KeyCode::KeyJ});
    EXPECT_TRUE(app.sent().empty()) << "driving";

    app.move_player({10.0F + 3.0F + 2.0F, 1.0F, 20.0F});
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.3, {KeyCode::KeyJ});
    EXPECT_EQ(app.sent().size(), 1U) << "on foot at the edge of the widened zone";
}

TEST(ArcadeControls, AcceptingAShowJoinsAtOnce) {
    GamesApp app;
    app.frame(1.0);
    app.round("meteor_storm", protocol::RoundPhase::Announced);
    const ecs::Entity accept = app.button(arcade::control::accept);
    // This frame lets the controls raise the invitation from the round. The accept button counts
    // while the popup shows, so the click has to wait for the next frame.
    app.frame(1.1);
    ASSERT_TRUE(app.games().invitation.visible);
    app.round("meteor_storm", protocol::RoundPhase::Announced);
    app.frame(1.2, {}, {accept});
    EXPECT_EQ(app.sent().size(), 1U);
    const kovali::Invitation& invitation = app.games().invitation;
    EXPECT_FALSE(invitation.visible);
    // Accepting takes the popup away but keeps tracking on. For a show there is no place to reach,
    // so join_sent is set in the same frame, even though the round is still only announced.
    EXPECT_TRUE(invitation.tracking);
    EXPECT_TRUE(invitation.join_sent);
}

TEST(ArcadeControls, AcceptingAVenueGameJoinsOnArrival) {
    GamesApp app;
    app.frame(1.0);
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    const ecs::Entity accept = app.button(arcade::control::accept);
    app.frame(1.1);
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.2, {}, {accept});
    // Unlike a show, a venue game is not joined on acceptance: tracking is set and join_sent stays
    // false until the player stands at the start.
    EXPECT_TRUE(app.sent().empty());
    EXPECT_TRUE(app.games().invitation.tracking);
    EXPECT_FALSE(app.games().invitation.join_sent);

    // Just outside the start zone widened by 2 m: nothing; inside: one join, once.
    app.move_player({10.0F, 0.0F, 20.0F + 4.0F + 2.1F});
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.3);
    EXPECT_TRUE(app.sent().empty());
    // Along z the half depth is 4 m and the margin 2 m, which puts the edge at 26. The step from
    // 26.1 to 25.9 crosses it, and no key is pressed, so the join comes from the arrival alone.
    app.move_player({10.0F, 0.0F, 20.0F + 4.0F + 1.9F});
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.frame(1.4);
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].action, 1);
    EXPECT_TRUE(app.games().invitation.join_sent);
    // Clearing the pending request by hand takes away the other thing that could hold back a
    // second join, so the quiet frame that follows shows that join_sent does it.
    app.arcade().pending.reset();
    app.frame(1.5);
    EXPECT_TRUE(app.sent().empty());
}

TEST(ArcadeControls, CodeDigitsAreTypedOnlyWithThePanelOpen) {
    GamesApp app;
    app.frame(1.0);
    app.round("code_breaker", protocol::RoundPhase::Active);
    app.joined();
    // The digit typed with the panel closed is dropped and not kept for later: once the panel is
    // open the code reads 1, 2, 3, without a second 1 in front.
    app.frame(1.1, {KeyCode::Digit1});
    EXPECT_TRUE(app.games().puzzle.digits.empty());

    app.games().open = true;
    // The digit row and the number pad feed the same code, and digits from separate frames are
    // added to those already there.
    app.frame(1.2, {KeyCode::Digit1, KeyCode::Numpad2});
    app.frame(1.3, {KeyCode::Digit3});
    EXPECT_EQ(app.games().puzzle.digits, digits({1, 2, 3}));
    app.frame(1.4, {KeyCode::Enter});
    EXPECT_TRUE(app.sent().empty()) << "three of four digits";

    app.frame(1.5, {KeyCode::Digit4});
    // With the fourth digit in place Enter sends the code and empties it, so the next attempt
    // starts from nothing. With three digits the same key sent nothing and left the code as it
    // was.
    app.frame(1.6, {KeyCode::Enter});
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].action, 4);
    EXPECT_EQ(sent[0].input, digits({1, 2, 3, 4}));
    EXPECT_TRUE(app.games().puzzle.digits.empty());
}

// A code typed faster than the frames come: the frame's keys count in the order typed, a key
// pressed twice counts twice, and Enter sends what came before it.
TEST(ArcadeControls, ACodeTypedInOneFrameKeepsItsOrder) {
    struct Case {
        std::vector<KeyCode> keys;
        std::vector<std::uint32_t> sent;
    };
    // In the last row Backspace takes off the 2, so 3, 1 is left and the two 4s complete the code.
    // This holds only if erasing is handled in its place among the digits, not before or after
    // them all.
    const Case cases[] = {
        {{KeyCode::Digit4, KeyCode::Digit3, KeyCode::Digit2, KeyCode::Digit1, KeyCode::Enter},
         {4, 3, 2, 1}},
        {{KeyCode::Digit2, KeyCode::Digit2, KeyCode::Numpad1, KeyCode::Digit1, KeyCode::Enter},
         {2, 2, 1, 1}},
        {{KeyCode::Digit3, KeyCode::Digit1, KeyCode::Digit2, KeyCode::Backspace, KeyCode::Digit4,
          KeyCode::Digit4, KeyCode::Enter},
         {3, 1, 4, 4}},
    };
    for (const Case& c : cases) {
        // A new app for each row, so that no digits, pending request or counter carry over from
        // the row before.
        GamesApp app;
        app.frame(1.0);
        app.round("code_breaker", protocol::RoundPhase::Active);
        app.joined();
        app.games().open = true;
        app.frame(1.1, c.keys);
        const auto sent = app.sent();
        ASSERT_EQ(sent.size(), 1U) << testing::PrintToString(c.sent);
        EXPECT_EQ(sent[0].input, c.sent);
    }
}

// A city install seen after the new session's first world update resets a mirror that knew its
// player, and the wallet with it: the wallet is asked for once, when the mirror knows its player
// again, unless it came in first. An install seen before the player is known asks for nothing.
TEST(ArcadeControls, AResetOfAKnownPlayerAsksForTheWalletOnce) {
    struct Case {
        const char* name;
        bool player_known;  // when the install is seen
        // The wallet reaches the mirror before the first frame in which the mirror knows its
        // player again, which makes the request needless.
        bool wallet_first;
        std::size_t asked;
    };
    const Case cases[] = {
        {"the player known", true, false, 1},
        {"the player known, the wallet first", true, true, 0},
        {"no player yet", false, false, 0},
    };
    for (const Case& c : cases) {
        GamesApp app;
        app.frame(1.0);
        if (c.player_known)
            app.round("code_breaker", protocol::RoundPhase::Idle);
        // The controls notice a city install by comparing this number with the one they keep in
        // GamesUi, so raising it is enough to stand for an install.
        ++app.world().resource_mut<city_stream::CityStream>().generation;
        app.frame(1.1);
        EXPECT_TRUE(app.sent().empty()) << c.name << ": the mirror does not know its player";
        app.round("code_breaker", protocol::RoundPhase::Idle);
        if (c.wallet_first)
            app.arcade().offer_wallet(2500, 1);
        app.frame(1.2);
        // Two frames run before the requests are read, so that an ask repeated in the second one
        // would be counted as well.
        app.frame(1.3);
        const auto sent = app.sent();
        ASSERT_EQ(sent.size(), c.asked) << c.name;
        for (const auto& action : sent)
            EXPECT_EQ(action.action, arcade::action::status) << c.name;
    }
}

// A reload's request given up unanswered (a frame slower than the reply limit lets the reply
// come too late to be taken) leaves the purse unknown: the wallet is asked for again until an
// answer brings it, a few times at most, and a reload waiting for the player outlasts a second
// install.
TEST(ArcadeControls, AReloadAsksAgainUntilTheWalletIsKnown) {
    struct Case {
        const char* name;
        bool second_install;  // another install before the player is known again
        int answered;         // the ask whose reply is taken (0: none is)
        std::size_t asked;
    };
    const Case cases[] = {
        {"the first reply taken", false, 1, 1},
        {"the second reply taken", false, 2, 2},
        {"never answered", false, 0, kovali::wallet_reload_asks},
        {"a second install before the player", true, 1, 1},
    };
    for (const Case& c : cases) {
        GamesApp app;
        app.frame(1.0);
        app.round("code_breaker", protocol::RoundPhase::Idle);
        ++app.world().resource_mut<city_stream::CityStream>().generation;
        app.frame(1.1);
        if (c.second_install) {
            ++app.world().resource_mut<city_stream::CityStream>().generation;
            app.frame(1.15);
        }
        app.round("code_breaker", protocol::RoundPhase::Idle);
        std::size_t asked = 0;
        // Frames 5 s apart: each outlasts the 4 s reply limit.
        for (int frame = 1; frame <= 6; ++frame) {
            // The frames fall at 6.2, 11.2 and so on up to 31.2. An ask made at 6.2 expires at
            // 10.2, so by the next frame it is given up and another may follow.
            app.frame(1.2 + 5.0 * frame);
            const auto sent = app.sent();
            asked += sent.size();
            for (const auto& action : sent) {
                EXPECT_EQ(action.action, arcade::action::status) << c.name;
                // With one request a frame, asked is also the number of the current ask, so the
                // reply goes to the chosen one. For 0 this never matches, because asked is at
                // least 1 here.
                if (static_cast<int>(asked) != c.answered)
                    continue;
                protocol::ArcadeFeedback reply;
                reply.player_id = local_id;
                reply.request_id = action.request_id;
                reply.accepted = true;
                reply.wallet_available = true;
                reply.balance = 2500;
                reply.wallet_revision = 1;
                // The reply is handed over at the time of the frame that sent the request, which
                // is well within its limit, and it repeats the player and request ids.
                app.arcade().feedback(reply, app.now());
            }
        }
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(app.arcade().wallet.has_value(), c.answered != 0) << c.name;
    }
}

TEST(ArcadeControls, EraseAndClearButtonsEditTheCode) {
    GamesApp app;
    app.frame(1.0);
    app.round("memory_circuit", protocol::RoundPhase::Active);
    app.joined();
    app.games().open = true;
    const ecs::Entity two = app.button(arcade::control::digit, 2);
    const ecs::Entity erase = app.button(arcade::control::erase);
    const ecs::Entity clear = app.button(arcade::control::clear);
    // The key 4 and the button 2 arrive in the same frame and the code becomes 2, 4: buttons are
    // taken before keys. Swapping the two passes would turn the code round.
    app.frame(1.1, {KeyCode::Digit4}, {two});
    EXPECT_EQ(app.games().puzzle.digits, digits({2, 4}));
    app.frame(1.2, {}, {erase});
    EXPECT_EQ(app.games().puzzle.digits, digits({2}));
    app.frame(1.3, {KeyCode::Digit3, KeyCode::Digit3});
    app.frame(1.4, {}, {clear});
    EXPECT_TRUE(app.games().puzzle.digits.empty());
    EXPECT_TRUE(app.sent().empty());
}

// In this game a digit is itself the move: 1 goes out at once, without Enter and with the panel
// closed, while 2 is ignored.
TEST(ArcadeControls, APressGameSendsOnlyTheOne) {
    GamesApp app;
    app.frame(1.0);
    app.round("pulse_timing", protocol::RoundPhase::Active);
    app.joined();
    app.frame(1.1, {KeyCode::Digit2});
    EXPECT_TRUE(app.sent().empty());
    app.frame(1.2, {KeyCode::Digit1});
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].input, digits({1}));
    EXPECT_EQ(app.arcade().status, "Sending your input\u2026");
}

TEST(ArcadeControls, EscapeClosesThePanelEvenWhileTheKeyboardIsElsewhere) {
    GamesApp app;
    // An open conversation owns the keyboard. P is then ignored and blocked is set, but Escape
    // must still work, or the panel could not be closed by key while the conversation lasts.
    app.world().insert_resource(kovali::KeyboardOwner{.conversation = kovali::companion_target});
    app.frame(1.0, {KeyCode::KeyP});
    EXPECT_FALSE(app.games().open) << "P needs the keyboard";
    EXPECT_TRUE(app.games().blocked);
    app.games().open = true;
    app.frame(1.1, {KeyCode::Escape});
    EXPECT_FALSE(app.games().open);

    app.world().insert_resource(kovali::KeyboardOwner{});
    app.frame(1.2, {KeyCode::KeyP});
    EXPECT_TRUE(app.games().open);
    EXPECT_FALSE(app.games().blocked);
    app.frame(1.3, {KeyCode::KeyP});
    EXPECT_FALSE(app.games().open);
}

TEST(ArcadeControls, OpenPanelsOfOtherFeaturesTakeTheKeys) {
    struct Case {
        std::string name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*claim)(ecs::World&);
    };
    const std::vector<Case> cases = {
        {"companion",
         [](ecs::World& w) { w.insert_resource(kovali::KeyboardOwner{.companion_open = true}); }},
        {"city map", [](ecs::World& w) { w.insert_resource(kovali::KeyboardOwner{.map = true}); }},
        {"radio", [](ecs::World& w) { w.insert_resource(kovali::KeyboardOwner{.radio = true}); }},
        {"homes", [](ecs::World& w) { w.insert_resource(kovali::KeyboardOwner{.homes = true}); }},
        {"chat line",
         [](ecs::World& w) { w.insert_resource(kovali::KeyboardOwner{.chat_typing = true}); }},
    };
    for (const Case& c : cases) {
        GamesApp app;
        c.claim(app.world());
        app.frame(1.0, {KeyCode::KeyP});
        EXPECT_FALSE(app.games().open) << c.name;
        EXPECT_TRUE(app.games().blocked) << c.name;
    }
}

TEST(ArcadeControls, WithoutWindowFocusOnlyEscapeWorks) {
    GamesApp app;
    app.frame(1.0);
    app.round("meteor_storm", protocol::RoundPhase::Enrollment);
    app.games().open = true;
    const ecs::Entity refresh = app.button(arcade::control::refresh);
    const ecs::Entity close = app.button(arcade::control::close);
    app.set_focused(false);
    // The panel staying open covers two inputs at once: P would have toggled it shut and the close
    // button would have closed it.
    app.frame(1.1, {KeyCode::KeyJ, KeyCode::KeyP}, {refresh, close});
    EXPECT_TRUE(app.sent().empty());
    EXPECT_TRUE(app.games().open);
    app.frame(1.2, {KeyCode::Escape});
    EXPECT_FALSE(app.games().open);

    app.set_focused(true);
    app.games().open = true;
    // The same button now sends its request, so the earlier silence came from the missing focus
    // and not from the button.
    app.frame(1.3, {}, {refresh});
    EXPECT_EQ(app.sent().size(), 1U);
}

TEST(ArcadeControls, ButtonsCountOnlyWhereTheyAreShown) {
    GamesApp app;
    app.frame(1.0);
    app.round("meteor_storm", protocol::RoundPhase::Enrollment);
    const ecs::Entity refresh = app.button(arcade::control::refresh);
    const ecs::Entity toggle = app.button(arcade::control::toggle);
    // Refresh belongs to the panel, so a press on it is ignored while the panel is closed. The
    // toggle has to work in that state, as it is what opens the panel.
    app.frame(1.1, {}, {refresh});
    EXPECT_TRUE(app.sent().empty()) << "the panel is closed";
    app.frame(1.2, {}, {toggle});
    EXPECT_TRUE(app.games().open);
}

TEST(ArcadeControls, ACityReinstallStartsTheGamesOver) {
    GamesApp app;
    app.frame(1.0);
    app.round("neon_signal", protocol::RoundPhase::Enrollment);
    app.arcade().seen_rewards.insert("tx-1");
    app.frame(1.1);
    ASSERT_TRUE(app.games().invitation.visible);
    app.games().open = true;
    app.games().invitation.tracking = true;

    app.world().resource_mut<city_stream::CityStream>().generation += 1;
    app.frame(1.2);
    EXPECT_FALSE(app.games().open);
    EXPECT_EQ(app.arcade().round, protocol::RoundState{});
    EXPECT_FALSE(app.arcade().venue);
    // The reset clears the round, the venue and the invitation but keeps the rewards already seen,
    // so a known reward id stays known across an install.
    EXPECT_TRUE(app.arcade().seen_rewards.contains("tx-1"));
    EXPECT_FALSE(app.games().invitation.tracking);
    EXPECT_FALSE(app.games().invitation.offered);
    EXPECT_EQ(app.games().city_generation, 1U);
}

TEST(ArcadeControls, TheAcceptedJoinClosesThePanelAndARoundChangeClearsTheCode) {
    GamesApp app;
    app.frame(1.0);
    app.round("code_breaker", protocol::RoundPhase::Active);
    app.games().open = true;
    app.frame(1.1);
    EXPECT_EQ(app.games().round_id, "r1");
    // The frame before has already taken up r1, so what empties this code in the next frame is the
    // join and not a new round id.
    app.games().puzzle.digits = {1, 2};
    app.arcade().joined = true;
    app.frame(1.2);
    EXPECT_FALSE(app.games().open);
    EXPECT_TRUE(app.games().puzzle.digits.empty());
    EXPECT_TRUE(app.games().was_joined);

    app.games().puzzle.digits = {3};
    // Losing the world has the same effect as the join: the half-typed code goes and the panel
    // closes.
    app.state().world_ready = false;
    app.games().open = true;
    app.frame(1.3);
    EXPECT_TRUE(app.games().puzzle.digits.empty());
    EXPECT_FALSE(app.games().open);
}

TEST(CityGamesPlugin, KeepsAGamesUiInsertedBeforeIt) {
    engine::app::App app;
    GamesUi given;
    given.open = true;
    given.request_counter = 9;
    // The resource has to be in place before the plugin is added, because build inserts its own
    // GamesUi only where it finds none. No frame is run: the check concerns build alone.
    app.insert_resource(given);
    app.add_plugins(kovali::CityGamesPlugin{});
    EXPECT_TRUE(app.world().resource<GamesUi>().open);
    EXPECT_EQ(app.world().resource<GamesUi>().request_counter, 9U);

    engine::app::App plain;
    plain.add_plugins(kovali::CityGamesPlugin{});
    EXPECT_FALSE(plain.world().resource<GamesUi>().open);
}

}  // namespace
