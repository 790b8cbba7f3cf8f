// The mission, shop and crew keys, the diagnostic start and the mirror's clearing, one frame at
// a time with injected presses and a recording command queue.
#include "kovali/missions/mission_visuals.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/games/arcade.hpp"
#include "support/mission_app.hpp"
#include "support/mission_fixtures.hpp"

namespace {

using kovali::MissionVisualsPlugin;
using kovali::network::Command;
using mission_test::FeatureApp;
using mission_test::KeyCode;

// The texts sent, sorted by kind. Comparing a whole Sent also proves that the other two kinds
// stayed empty, which a check of a single list would miss.
struct Sent {
    std::vector<std::string> missions, crews, buys;
    friend bool operator==(const Sent&, const Sent&) = default;
};
// Lets a failed comparison print the commands themselves; GoogleTest would otherwise show the raw
// bytes of the object.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
    const auto list = [&os](const char* name, const std::vector<std::string>& items) {
        os << name << " [";
        for (const auto& i : items)
            os << '"' << i << "\" ";
        os << "] ";
    };
    list("missions", s.missions);
    list("crews", s.crews);
    list("buys", s.buys);
    return os;
}

// Empties the queue, so a call returns what was sent since the call before it. Commands of other
// kinds are skipped and lost, and a test that needs one must read the queue itself.
Sent take(const FeatureApp& app) {
    Sent sent;
    for (Command& command : app.net().take_sent()) {
        if (auto* m = std::get_if<Command::Mission>(&command.kind))
            sent.missions.push_back(m->text);
        else if (auto* c = std::get_if<Command::Crew>(&command.kind))
            sent.crews.push_back(c->text);
        else if (auto* b = std::get_if<Command::Buy>(&command.kind))
            sent.buys.push_back(b->item);
    }
    return sent;
}

// A local player at the origin beside a terminal and a shop offer.
void stand_at_terminal(FeatureApp& app, std::uint32_t ready_in_s) {
    // The terminal is 1 m away and the offer 2 m, both in reach, so V has to choose between them.
    // Player 7 is in the crew, which turns the Y request for that player from asking into parting.
    protocol::MissionUpdate update;
    update.sites.push_back(mission_test::site("rooftop_run", {1, 0, 0}));
    update.sites.back().ready_in_s = ready_in_s;
    update.offers.push_back(mission_test::offer("speed_boost", 40, {2, 0, 0}));
    update.crew = {7};
    app.mission().observe(std::move(update), 0.0);
    app.player(1, "me", {0, 0, 0});
}

// Changes one condition on an app that is otherwise ready, with what V and Y should then send. The
// plain function pointer takes only lambdas without captures, so a case can't carry state into the
// next.
struct Gate {
    const char* name;
    void (*given)(FeatureApp&);
    Sent v, y;
};

TEST(MissionKeys, EachGateAlone) {
    const Sent start{{"start rooftop_run"}, {}, {}};
    const Sent ask{{}, {"ask 5"}, {}};
    // Most cases close both keys. Being enrolled in a city game closes only Y, and V still starts
    // the mission. The cases with a default KeyboardOwner or Vehicles show that it is their
    // contents that block, not their presence.
    const std::vector<Gate> cases = {
        {"all gates open", [](FeatureApp&) {}, start, ask},
        {"world not ready", [](FeatureApp& a) { a.state().world_ready = false; }, {}, {}},
        {"no focused window", [](FeatureApp& a) { a.set_focused(false); }, {}, {}},
        {"typing in the chat line",
         [](FeatureApp& a) {
             a.world().insert_resource(kovali::KeyboardOwner{.chat_typing = true});
         },
         {},
         {}},
        {"talking to the companion",
         [](FeatureApp& a) {
             a.world().insert_resource(
                 kovali::KeyboardOwner{.conversation = kovali::companion_target});
         },
         {},
         {}},
        {"a free talk panel",
         [](FeatureApp& a) { a.world().insert_resource(kovali::KeyboardOwner{}); }, start, ask},
        {"driving",
         [](FeatureApp& a) { a.world().insert_resource(kovali::Vehicles{.driving = 9}); },
         {},
         {}},
        {"on foot with cars about",
         [](FeatureApp& a) { a.world().insert_resource(kovali::Vehicles{}); }, start, ask},
        {"enrolled in a city game", [](FeatureApp& a) { a.arcade().joined = true; }, start, {}},
        {"no local player id", [](FeatureApp& a) { a.state().local_player.reset(); }, {}, {}},
    };
    for (const Gate& c : cases) {
        SCOPED_TRACE(c.name);
        for (KeyCode key : {KeyCode::KeyV, KeyCode::KeyY}) {
            // A new app for each key and case, so no press, sent command or changed resource is
            // left over from the one before.
            FeatureApp app{MissionVisualsPlugin{}};
            stand_at_terminal(app, 0);
            // Just inside the 5 m limit for asking, so when Y sends nothing the cause is the gate
            // and not the distance.
            app.player(5, "near", {0, 0, 4.99F});
            c.given(app);
            testing::internal::CaptureStdout();
            app.frame({key});
            // The queue is read only after this second frame, so a key that repeated while held
            // would show up as a second entry.
            app.frame();  // held, not pressed again
            (void)testing::internal::GetCapturedStdout();
            EXPECT_EQ(take(app), key == KeyCode::KeyV ? c.v : c.y);
        }
    }
}

// Without a bridge the key is dropped before the request line is printed. This differs from a
// bridge that refuses the command, where the line still appears.
TEST(MissionKeys, NoBridgeSendsAndPrintsNothing) {
    FeatureApp app{MissionVisualsPlugin{}, false};
    stand_at_terminal(app, 0);
    testing::internal::CaptureStdout();
    app.frame({KeyCode::KeyV});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The printed line reports that a request was made, not that it was queued. A refused command is
// lost for good, so the player has to press again.
TEST(MissionKeys, FullOrClosedQueueDropsButStillPrints) {
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "full");
        FeatureApp app{MissionVisualsPlugin{}};
        stand_at_terminal(app, 0);
        app.player(7, "crew", {0, 0, 1});
        if (closed)
            app.net().disconnect();
        else
            app.net().refuse(true);
        testing::internal::CaptureStdout();
        // Both keys go down in one frame, and the expected text also fixes their order: the
        // mission request is printed before the crew request.
        app.frame({KeyCode::KeyV, KeyCode::KeyY});
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "MISSION_REQUEST start rooftop_run\nCREW_REQUEST part 7\n");
        EXPECT_EQ(take(app), Sent{});
        // Only the full queue can be opened again here. Another frame without a press then shows
        // that nothing was held back to be sent later.
        if (!closed) {
            app.net().refuse(false);
            app.frame();
            EXPECT_EQ(take(app), Sent{}) << "no retry once the queue has room";
        }
    }
}

// A terminal in reach claims V even when it is not ready: the offer 2 m away is in reach too, yet
// nothing is bought. A held view hides the terminal, and only then does the same key reach the
// offer.
TEST(MissionKeys, StartBuyOrNothing) {
    struct Case {
        const char* name;
        std::uint32_t ready_in_s;
        bool view;
        Sent sent;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"a ready terminal starts",
         0,
         false,
         {{"start rooftop_run"}, {}, {}},
         "MISSION_REQUEST start rooftop_run\n"},
        {"a terminal not ready takes the key", 12, false, {}, ""},
        {"a held view makes V buy",
         0,
         true,
         {{}, {}, {"speed_boost"}},
         "SHOP_REQUEST buy speed_boost\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureApp app{MissionVisualsPlugin{}};
        stand_at_terminal(app, c.ready_in_s);
        if (c.view)
            app.mission().view = *kovali_gameplay::read_mission_view(mission_test::view_json(true));
        testing::internal::CaptureStdout();
        app.frame({KeyCode::KeyV});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(take(app), c.sent);
    }
}

// The id is "shop-" followed by the wall clock in milliseconds. The test reads the same clock
// before and after the press and expects the number between them, with the ends allowed because
// all three readings can fall in one millisecond.
TEST(MissionKeys, BuyRequestIdIsTheUnixTime) {
    FeatureApp app{MissionVisualsPlugin{}};
    protocol::MissionUpdate update;
    // With no terminal in the update, V goes straight to the offer. It is 4.6 m away, which is
    // still in reach.
    update.offers.push_back(mission_test::offer("speed_boost", 40, {0, 0, 4.6F}));
    app.mission().observe(std::move(update), 0.0);
    app.player(1, "me", {0, 0, 0});
    const std::uint64_t before = kovali::mission_visuals::system_unix_millis();
    testing::internal::CaptureStdout();
    app.frame({KeyCode::KeyV});
    (void)testing::internal::GetCapturedStdout();
    const std::uint64_t after = kovali::mission_visuals::system_unix_millis();
    const auto buys = app.net().take_sent<Command::Buy>();
    ASSERT_EQ(buys.size(), 1u);
    ASSERT_TRUE(buys[0].request_id.starts_with("shop-"));
    // Skips the five characters of "shop-"; the check above makes sure they are there.
    const std::uint64_t ms = std::stoull(buys[0].request_id.substr(5));
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
}

// The id comes from the server and may hold a line break. Printed as it is, the part after the
// break would look like a log line of its own to anything reading the output, so the break is
// written as a backslash and an n. The command keeps the raw id, which the server needs in order
// to find the site.
TEST(MissionKeys, ServerTextsPrintOnOneLine) {
    FeatureApp app{MissionVisualsPlugin{}};
    protocol::MissionUpdate update;
    update.sites.push_back(mission_test::site("run\nRENDER_ERROR fake", {0, 0, 0}));
    app.mission().observe(std::move(update), 0.0);
    app.player(1, "me", {0, 0, 0});
    testing::internal::CaptureStdout();
    app.frame({KeyCode::KeyV});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MISSION_REQUEST start run\\nRENDER_ERROR fake\n");
    EXPECT_EQ(take(app).missions, std::vector<std::string>{"start run\nRENDER_ERROR fake"})
        << "the server gets the id as it sent it";
}

// Distance is measured in all three axes and must be less than 5 m. The point (3, 4, 0.1) is
// exactly 5 m away without its last part and just over with it, so it is refused.
TEST(MissionKeys, CrewDistanceTiesAndVerb) {
    struct Other {
        std::uint32_t id;
        glm::vec3 at;
    };
    struct Case {
        const char* name;
        std::vector<Other> others;
        std::vector<std::string> crews;
    };
    const std::vector<Case> cases = {
        {"4.99 m asks", {{5, {0, 0, 4.99F}}}, {"ask 5"}},
        {"5.0 m is too far", {{5, {0, 0, 5.0F}}}, {}},
        {"height counts", {{5, {3, 4, 0.1F}}}, {}},
        {"equal distances keep the first", {{6, {0, 3, 0}}, {5, {3, 0, 0}}}, {"ask 6"}},
        {"the nearer wins", {{6, {0, 3, 0}}, {5, {2, 0, 0}}}, {"ask 5"}},
        {"a crew member is parted from", {{7, {1, 0, 0}}}, {"part 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureApp app{MissionVisualsPlugin{}};
        stand_at_terminal(app, 0);
        // Players are added in the order listed, and the tie case depends on that: 6 comes first
        // and wins at 3 m, where a choice by lowest id would give 5.
        for (const Other& other : c.others)
            app.player(other.id, "p" + std::to_string(other.id), other.at);
        testing::internal::CaptureStdout();
        app.frame({KeyCode::KeyY});
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(take(app).crews, c.crews);
        EXPECT_EQ(printed, c.crews.empty() ? "" : "CREW_REQUEST " + c.crews[0] + "\n");
    }
}

// The distance is measured from the local player's own entry, so an id that matches no player
// gives no result, even with others about. The local player is added second here, so the search
// can't take the first entry as its starting point.
TEST(MissionKeys, NearestOtherNeedsTheLocalPlayer) {
    FeatureApp app{MissionVisualsPlugin{}};
    app.player(5, "near", {0, 0, 1});
    app.player(1, "me", {0, 0, 0});
    kovali::mission_visuals::Players players(app.world());
    EXPECT_EQ(kovali::mission_visuals::nearest_other(app.state(), players),
              (std::pair<std::uint32_t, std::string>{5, "near"}));
    app.state().local_player = 9;
    EXPECT_EQ(kovali::mission_visuals::nearest_other(app.state(), players), std::nullopt);
}

// An empty delay leaves the choice to the plugin's default, which the cases below show to be 4 s.
kovali::Config smoke_config(std::optional<double> after) {
    kovali::Config config;
    config.smoke_mission = "rooftop_run";
    config.smoke_mission_after = after;
    return config;
}

// Frame times are added up and the start is sent once the sum is greater than the delay, not equal
// to it. After that the remaining frames must send nothing.
TEST(MissionKeys, SmokeStartFiresOnce) {
    struct Case {
        const char* name;
        std::optional<double> after;
        std::vector<double> steps;  // seconds before each frame
        std::size_t fires_on;       // the frame index that sends, or steps.size() for none
    };
    // With a delay of 1 s the sums are 0, 0.5, 1.0 and 1.1, so frame 3 sends. A delay of -3 acts
    // as 0: taken as it stands, it would already be passed on frame 0, where no time has gone by.
    const std::vector<Case> cases = {
        {"a negative delay fires once any time has passed", -3.0, {0.0, 0.0, 0.01, 1.0}, 2},
        {"the default waits more than 4 s", std::nullopt, {0.0, 4.0, 0.001, 1.0}, 2},
        {"a delay of 1 s", 1.0, {0.0, 0.5, 0.5, 0.1, 10.0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureApp app{MissionVisualsPlugin{}};
        app.world().insert_resource(kovali::Settings(smoke_config(c.after)));
        stand_at_terminal(app, 0);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            testing::internal::CaptureStdout();
            app.frame({}, c.steps[i]);
            const std::string printed = testing::internal::GetCapturedStdout();
            // Read on each frame, so a start sent too early or a second time is tied to the frame
            // that sent it.
            const auto sent = take(app).missions;
            if (i == c.fires_on) {
                EXPECT_EQ(sent, std::vector<std::string>{"start rooftop_run"}) << "frame " << i;
                EXPECT_EQ(printed, "MISSION_REQUEST start rooftop_run (smoke)\n");
            } else {
                EXPECT_TRUE(sent.empty()) << "frame " << i;
            }
        }
    }
}

// Two things can hold the start back after the delay has passed: no sites received yet, and no
// mission set in the configuration. Each app lacks just one of them.
TEST(MissionKeys, SmokeStartWaitsForSitesAndTheOption) {
    FeatureApp app{MissionVisualsPlugin{}};
    app.world().insert_resource(kovali::Settings(smoke_config(-3.0)));
    app.frame({}, 1.0);
    app.frame({}, 1.0);
    EXPECT_TRUE(take(app).missions.empty()) << "no sites yet";

    FeatureApp without{MissionVisualsPlugin{}};
    without.world().insert_resource(kovali::Settings(kovali::Config{}));
    stand_at_terminal(without, 0);
    for (int i = 0; i < 3; ++i)
        without.frame({}, 10.0);
    EXPECT_TRUE(take(without).missions.empty());
}

// Clearing happens when the world is not ready and there is mission state to drop: sites, a stage
// view or a phase. A city view alone does not count, so it stays along with the rest of the
// mirror.
TEST(MissionKeys, ForgetWhenDisconnected) {
    struct Case {
        const char* name;
        bool ready;
        bool sites;
        int view;  // 0 none, 1 city, 2 stage
        std::uint8_t phase;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"ready keeps everything", true, true, 2, 1, false},
        {"sites are forgotten", false, true, 0, 0, true},
        {"a stage view is forgotten", false, false, 2, 0, true},
        {"a phase is forgotten", false, false, 0, 3, true},
        {"only a city view stays", false, false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureApp app{MissionVisualsPlugin{}};
        protocol::MissionUpdate update;
        if (c.sites)
            update.sites.push_back(mission_test::site("a", {0, 0, 0}));
        if (c.view != 0)
            update.view_json = mission_test::view_json(c.view == 1);
        // Serves as the marker: the plugin does not look at heat when deciding, but clearing
        // resets it to 0, so a heat still at 2 shows that the mirror was left alone.
        update.heat = 2.0F;
        app.mission().observe(std::move(update), 0.0);
        // Set after observe, because an update without a phase text would put it back to 0.
        app.mission().phase = c.phase;
        app.state().world_ready = c.ready;
        app.frame();
        EXPECT_EQ(app.mission().heat == 0.0F, c.cleared);
        // The serial stays at 1 even in the stage case that is cleared, so the next view still
        // gets a new number.
        EXPECT_EQ(app.mission().view_serial, c.view != 0 ? 1u : 0u);
    }
}

}  // namespace
