// The stage's replica and clock frame by frame, from views of the probe game placed in the
// world mirror as the server's round or mission would leave them.
#include <string>

#include <gtest/gtest.h>

#include "kovali/shows/show_visuals.hpp"
#include "support/show_fixtures.hpp"

namespace {

using kovali::ShowStage;
using kovali::WorldState;
using kovali::show_visuals::sync;
using show_test::probe_view;

// Built on the first call and shared by the tests; it is const, so one test cannot change it for
// the next.
const kovali::StageRules& rules() {
    static const kovali::StageRules r = show_test::probe_rules();
    return r;
}

TEST(ShowSync, SourceChoice) {
    struct Case {
        const char* name;
        bool ready;
        bool mission;
        bool show;
        std::int32_t phase;
        std::string game_id;
        bool drawn;
        // A show's key is its round id. A mission's joins its id and a run number, so that a
        // second run of the same mission gets a key of its own.
        std::string key;
    };
    // Phases 1, 3 and 4 draw and 0, 7, 8 and 9 do not; the clock tests below add 5 and 6 to those
    // that draw. Without the ready flag neither source draws, and a row that draws nothing leaves
    // the key of the new stage empty.
    const Case cases[] = {
        {"a mission view without the ready flag", false, true, false, 4, "", false, ""},
        {"a show without the ready flag", false, false, true, 4, show_test::probe_id, false, ""},
        {"mission and show at once: the mission", true, true, true, 4, show_test::probe_id, true,
         "mission:signal_theft:1"},
        {"a show in countdown", true, false, true, 3, show_test::probe_id, true, "round-1"},
        {"a show announced", true, false, true, 1, show_test::probe_id, true, "round-1"},
        {"a show idle", true, false, true, 0, show_test::probe_id, false, ""},
        {"a show reset", true, false, true, 7, show_test::probe_id, false, ""},
        {"a show cancelled", true, false, true, 8, show_test::probe_id, false, ""},
        {"a stored phase of 9", true, false, true, 9, show_test::probe_id, false, ""},
        {"a game the catalogue does not list", true, false, true, 4, "no_such_game", false, ""},
    };
    for (const Case& c : cases) {
        support::MirroredWorld world = show_test::ready_world();
        world.world_ready = c.ready;
        if (c.mission)
            show_test::mission_run(world.mission, probe_view(2000));
        if (c.show)
            show_test::show_round(world.arcade, probe_view(2000), c.phase, "round-1", c.game_id);
        ShowStage stage;
        sync(stage, world, world.arcade, world.mission, rules(), 0.0);
        EXPECT_EQ(stage.replica.has_value(), c.drawn) << c.name;
        EXPECT_EQ(stage.key, c.key) << c.name;
    }
}

TEST(ShowSync, AShowWithoutItsViewOrGameViewDrawsNothing) {
    support::MirroredWorld world = show_test::ready_world();
    show_test::show_round(world.arcade, probe_view(2000), 4);
    // The inner view goes first and the whole view after it: both are optional, and each gap has
    // to be met without reading through an empty one.
    world.arcade.view->show.reset();
    ShowStage stage;
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    EXPECT_FALSE(stage.replica);
    world.arcade.view.reset();
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    EXPECT_FALSE(stage.replica);
}

// One frame: the view's time, whether it is live, the round phase and the frame's step; the
// stage clock after it.
struct Frame {
    std::uint64_t t;
    bool live;
    std::int32_t phase;
    // The step is in seconds while the view's time and the clock are in milliseconds: 0.016 moves
    // a running clock by 16.
    double dt;
    double clock;
};

void run(const char* name, const std::vector<Frame>& frames) {
    support::MirroredWorld world = show_test::ready_world();
    // One stage lives through the whole list, so each expected clock builds on the frame before.
    // The first frame has no earlier clock and starts at the view's time, plus the step if the
    // clock runs: 1000 + 16 is 1016.
    ShowStage stage;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        show_test::show_round(world.arcade, probe_view(f.t, f.live), f.phase);
        sync(stage, world, world.arcade, world.mission, rules(), f.dt);
        EXPECT_TRUE(stage.replica) << name << " frame " << i;
        EXPECT_NEAR(stage.clock, f.clock, 1e-6) << name << " frame " << i;
    }
}

TEST(ShowSync, ClockFrames) {
    // The new time of 1100 is 100 ms ahead, and the clock takes up 12 % of that, giving 1012. The
    // 16 ms steps are not added in countdown.
    run("countdown follows the server's time without running",
        {{1000, true, 3, 0.016, 1000}, {1000, true, 3, 0.016, 1000}, {1100, true, 3, 0.016, 1012}});
    // The view's time stays at 1000 while the clock runs on, and the clock is not pulled back,
    // since a view already taken in gives no further correction. The move from phase 4 to 5 does
    // not disturb it: 1032 + 500 is 1532.
    run("active and live runs with the frame time",
        {{1000, true, 4, 0.016, 1016}, {1000, true, 4, 0.016, 1032}, {1000, true, 5, 0.5, 1532}});
    run("results and resolution run too", {{1000, true, 6, 0.1, 1100}, {1000, true, 5, 0.1, 1200}});
    // The gap of 250 closes by 30. The third frame brings the same view again and the clock stays
    // at 1030, so the pull is made once per new view, not once per frame.
    run("a view 250 ms ahead is approached by 12 % of the gap",
        {{1000, true, 3, 0, 1000}, {1250, true, 3, 0, 1030}, {1250, true, 3, 0, 1030}});
    // 300 ms is the largest gap that is smoothed: the next run moves by 300 * 0.12, to 1036, while
    // 1 ms more jumps the full way.
    run("a view 301 ms away snaps", {{1000, true, 3, 0, 1000}, {1301, true, 3, 0, 1301}});
    run("a view 300 ms away is still smoothed",
        {{1000, true, 3, 0, 1000}, {1300, true, 3, 0, 1036}});
    // Smoothing works in both directions: 1200 lies 100 ahead of the view, so the clock drops by
    // 12.
    run("a view behind the clock is smoothed back",
        {{1000, true, 4, 0.2, 1200}, {1100, true, 4, 0, 1188}});
    // For a live view a gap of 100 would be smoothed to 1112. Here the clock takes 1200 at once
    // and the step of 0.1 s is left out.
    run("a view that is not live snaps and stops the clock",
        {{1000, true, 4, 0.1, 1100}, {1200, false, 4, 0.1, 1200}, {1200, false, 4, 0.1, 1200}});
}

TEST(ShowSync, AViewTurningNotLiveWithTheSameTimeRebuildsAndStops) {
    support::MirroredWorld world = show_test::ready_world();
    ShowStage stage;
    show_test::show_round(world.arcade, probe_view(1000, true), 6);
    sync(stage, world, world.arcade, world.mission, rules(), 0.1);
    EXPECT_DOUBLE_EQ(stage.clock, 1100);
    // Same time, effects and state; only `live` differs.
    show_test::show_round(world.arcade, probe_view(1000, false), 6);
    sync(stage, world, world.arcade, world.mission, rules(), 0.1);
    ASSERT_TRUE(stage.replica);
    EXPECT_FALSE(stage.replica->view().live);
    // The clock had run 100 ms past the view. Turning not live puts it right on 1000, where
    // smoothing would have left it at 1088.
    EXPECT_DOUBLE_EQ(stage.clock, 1000);
    sync(stage, world, world.arcade, world.mission, rules(), 0.1);
    EXPECT_DOUBLE_EQ(stage.clock, 1000);
}

TEST(ShowSync, TheKeepTestLeavesAnEqualViewAlone) {
    support::MirroredWorld world = show_test::ready_world();
    ShowStage stage;
    show_test::show_round(world.arcade, probe_view(3000), 4);
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    // The address of the mode object tells a kept replica from a rebuilt one. It is compared and
    // not read through, as a rebuild may end the object's life.
    const auto* held = &stage.replica->mode();
    // The same state written with its members in another order is the same state.
    auto json = nlohmann::json::parse(world.arcade.view->show->state.text);
    // The plain json type sorts its members by name, so the ordered type is needed to write them
    // in another order.
    nlohmann::ordered_json reversed;
    for (auto it = json.rbegin(); it != json.rend(); ++it)
        reversed[it.key()] = *it;
    world.arcade.view->show->state.text = reversed.dump();
    // Were the two texts equal, the next check would also hold for a plain comparison of strings
    // and show nothing.
    ASSERT_NE(world.arcade.view->show->state.text, json.dump());
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    EXPECT_EQ(&stage.replica->mode(), held);
    // One more effect rebuilds.
    world.arcade.view->show->fx.push_back({3000, kovali_gameplay::FxKind::zap, {}, 1, 0});
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    EXPECT_NE(&stage.replica->mode(), held);
}

TEST(ShowSync, ANewStageMarksTheEffectsAlreadyInTheView) {
    support::MirroredWorld world = show_test::ready_world();
    ShowStage stage;
    const auto view = probe_view(5000);
    // With no effects in the view the checks below would pass without showing anything.
    ASSERT_FALSE(view.fx.empty());
    show_test::show_round(world.arcade, view, 4);
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    // Effects that happened before the stage first met the view count as seen, so they are not
    // taken for new ones. Equal sizes also mean that no two of them share a key.
    EXPECT_EQ(stage.seen_fx.size(), view.fx.size());
    for (const auto& fx : view.fx)
        EXPECT_TRUE(stage.seen_fx.contains(kovali::show_visuals::fx_key(fx)));
    // A round that ends clears the set but keeps the key and the clock.
    world.arcade.round.phase = 7;
    sync(stage, world, world.arcade, world.mission, rules(), 0.5);
    EXPECT_FALSE(stage.replica);
    EXPECT_TRUE(stage.seen_fx.empty());
    EXPECT_EQ(stage.key, "round-1");
    // The half second is not added: with nothing drawn the clock holds still.
    EXPECT_DOUBLE_EQ(stage.clock, 5000);
}

TEST(ShowSync, AMissionsSecondRunRestartsTheClockWithItsEffectsSeen) {
    support::MirroredWorld world = show_test::ready_world();
    ShowStage stage;
    show_test::mission_run(world.mission, probe_view(5000));
    sync(stage, world, world.arcade, world.mission, rules(), 0.25);
    EXPECT_EQ(stage.key, "mission:signal_theft:1");
    EXPECT_DOUBLE_EQ(stage.clock, 5250);  // a mission's clock always runs
    // Emptied by hand, so the count at the end can come from the second run alone.
    stage.seen_fx.clear();
    world.mission.view.reset();
    sync(stage, world, world.arcade, world.mission, rules(), 0.25);
    EXPECT_FALSE(stage.replica);
    const auto second = probe_view(1500);
    show_test::mission_run(world.mission, second);
    sync(stage, world, world.arcade, world.mission, rules(), 0.0);
    EXPECT_EQ(stage.key, "mission:signal_theft:2");
    // From 5250 to 1500 is far more than 300 ms, so the clock lands on the new time with no
    // smoothing.
    EXPECT_DOUBLE_EQ(stage.clock, 1500);
    EXPECT_EQ(stage.seen_fx.size(), second.fx.size());
}

TEST(ShowSync, AnUnreadableStateWarnsOncePerStage) {
    struct Case {
        const char* name;
        bool mission;
        std::string id;
        std::string line;
    };
    // The mission id ends in a line break, which the warning has to print as a backslash and an n,
    // so that the id cannot split the message over two lines.
    const Case cases[] = {
        {"show", false, show_test::probe_id,
         "show game MeteorStorm: this client cannot read the server's game state (version "
         "mismatch?)"},
        {"mission", true, "signal_theft\n",
         "mission signal_theft\\n: this client cannot read the server's mission state (version "
         "mismatch?)"},
    };
    for (const Case& c : cases) {
        support::MirroredWorld world = show_test::ready_world();
        auto view = probe_view(1000);
        // This is well-formed JSON with text in place of a number, so the parse succeeds and the
        // failure comes from reading the state's members.
        view.state.text = R"({"seed":"not a number"})";
        if (c.mission)
            show_test::mission_run(world.mission, view, c.id);
        else
            show_test::show_round(world.arcade, view, 4);
        ShowStage stage;
        testing::internal::CaptureStderr();
        // Three frames with the same bad state give one warning; one per frame would flood the
        // log.
        for (int i = 0; i < 3; ++i)
            sync(stage, world, world.arcade, world.mission, rules(), 0.016);
        if (!c.mission) {
            // A new round id lets the show warn once more, hence a count of 2 for the show and 1
            // for the mission.
            world.arcade.round.round_id = "round-2";
            sync(stage, world, world.arcade, world.mission, rules(), 0.016);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stage.replica) << c.name;
        std::size_t count = 0;
        for (std::size_t at = err.find(c.line); at != std::string::npos;
             at = err.find(c.line, at + 1))
            ++count;
        EXPECT_EQ(count, c.mission ? 1U : 2U) << c.name << ": " << err;
    }
}

TEST(ShowSync, StateEquality) {
    using kovali::show_visuals::same_state;
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Spacing and the order of members do not matter, and 1 equals 1.0 as numbers do, but the
    // order within an array counts. Text that cannot be parsed gives false rather than an
    // exception.
    const Case cases[] = {
        {R"({"a":1,"b":[1,2]})", R"({"a":1,"b":[1,2]})", true},
        {R"({"a":1,"b":[1,2]})", R"({ "b" : [1,2], "a" : 1 })", true},
        {R"({"a":1})", R"({"a":1.0})", true},
        {R"({"a":1})", R"({"a":2})", false},
        {R"({"b":[1,2]})", R"({"b":[2,1]})", false},
        {R"({"a":)", R"({"a":1})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_state({c.a}, {c.b}), c.same) << c.a << " vs " << c.b;
}

}  // namespace
