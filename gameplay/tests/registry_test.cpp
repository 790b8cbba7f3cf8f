/*
 * Checks how a game mode gets from a registry row to a running show, into saved JSON and back into
 * a Replica that draws without ticking. A probe game sits in a registry of its own, and run_show
 * plays it to a given moment with scripted players. The replica tests take a view of that show,
 * pass it through text or change its state, and compare scenes and saves with the live show. A
 * table of state texts fixes what is read and what is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "support/probe_game.hpp"

namespace kovali_gameplay {

// gtest finds this by argument lookup and uses it to print a Prop when a comparison fails. It has
// to stand in the namespace of Prop: inside the unnamed namespace below it would declare a
// different function.
void PrintTo(const Prop& p, std::ostream* os);

namespace {

using show::Live;
using show::Replica;
using testing::Probe;
using testing::probe_registry;

constexpr Kind kProbeKind = Kind::MeteorStorm;
constexpr std::uint64_t kDuration = 30000;
const Vec3 kOrigin{100.0f, 60.0f, -40.0f};

// A show of the probe game run for `until` ms with four players walking circles; the third
// walks off the floor's torn tiles until it is out, the fourth stops reporting.
Live run_show(std::uint64_t seed, std::uint64_t until) {
    auto live = Live::create(kProbeKind, seed, probe_registry());
    EXPECT_TRUE(live);
    for (std::uint32_t id : {11u, 12u, 13u, 14u})
        EXPECT_TRUE(live->enrol(id));
    live->ground = 1.0f;
    for (std::uint64_t now = 0; now <= until; now += 50) {
        std::vector<std::pair<std::uint32_t, Vec3>> positions;
        for (std::size_t i = 0; i < live->pawns.size(); ++i) {
            // Player 14 last reports at 2000 ms, and player 13 is below the floor from 6050 ms on,
            // so a run that ends earlier has no fall in it.
            if (i == 3 && now > 2000)
                continue;
            const float a = static_cast<float>(now) / 1000.0f + static_cast<float>(i);
            positions.emplace_back(
                live->pawns[i].id,
                Vec3{9.0f * std::cos(a), i == 2 && now > 6000 ? -20.0f : 0.0f, 9.0f * std::sin(a)});
        }
        live->tick(now, 50, seed, kDuration, positions);
    }
    return *std::move(live);
}

// A size mismatch ends this helper before the loop can index past the shorter list, but leaves the
// calling test running. Props are compared by position, so their order counts too.
void expect_same_scene(const Scene& a, const Scene& b) {
    ASSERT_EQ(a.props.size(), b.props.size());
    for (std::size_t i = 0; i < a.props.size(); ++i)
        EXPECT_EQ(a.props[i], b.props[i]) << i;
}

// A kind without a row yields an empty result at each entry point, even when the state text is
// valid JSON.
TEST(Registry, NoShowGameWithoutARow) {
    for (Kind kind : {Kind(Kind::NeonSignal), Kind(Kind::NeonMaze), Kind(Kind::CheckpointSprint),
                      Kind(Kind::SignalHunt)}) {
        EXPECT_EQ(show::games::create(kind, 1), nullptr);
        EXPECT_EQ(show::games::registry().restore(kind, std::string_view("{}")), nullptr);
        EXPECT_FALSE(Live::create(kind, 1));
        EXPECT_FALSE(show::stage_of(kind));
    }
}

TEST(Registry, ProbeRowCreatesAndRestores) {
    EXPECT_EQ(probe_registry().create(Kind::TeamRelay, 1), nullptr);
    EXPECT_EQ(probe_registry().create(Kind::HiddenRelic, 1), nullptr);
    const auto fresh = probe_registry().create(kProbeKind, 5);
    ASSERT_NE(fresh, nullptr);
    // make sets draws to 7, but the saved text below has no such member; the check after the
    // restore relies on that.
    EXPECT_EQ(show::state_of<Probe>(*fresh)->draws, 7u);
    const auto stage = show::stage_of(kProbeKind, probe_registry());
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->extent, 15.0f);

    const std::string saved = fresh->save().dump();
    EXPECT_EQ(saved,
              R"({"count":0,"gone":[],"grid":{"cell":5.0,"n":6,"y":0.0},"leader":null,"lives":{},)"
              R"("next":1000,"pad":[],"seed":5})");
    const auto restored = probe_registry().restore(kProbeKind, std::string_view(saved));
    ASSERT_NE(restored, nullptr);
    // Restoring starts from zeroed fields: the unsaved counter is 0, not the fresh 7.
    EXPECT_EQ(show::state_of<Probe>(*restored)->draws, 0u);
    EXPECT_EQ(restored->save().dump(), saved);
    // Fixed decimals and the middle dot as UTF-8 bytes.
    EXPECT_EQ(restored->d_banner(1500), "0 torn \xc2\xb7 1.5 s");
    EXPECT_EQ(restored->d_banner(0), "0 torn \xc2\xb7 0.0 s");
}

// name becomes part of the gtest test name, so it must be unique and hold only letters, digits and
// underscores. reads says whether restore must give a mode.
struct StateCase {
    std::string name;
    std::string state;
    bool reads;
};

class ProbeStates : public ::testing::TestWithParam<StateCase> {};

// A member or map key given twice, a key such as "07", or 1.0 for an integer each refuse the whole
// state. Cell 36 fails since a 6 by 6 grid ends at 35. Unknown members are skipped, and leader and
// pad may be missing.
TEST_P(ProbeStates, RestoreJudgesTheStateAsWritten) {
    const auto mode = probe_registry().restore(kProbeKind, std::string_view(GetParam().state));
    EXPECT_EQ(mode != nullptr, GetParam().reads);
}

// The cases that use this put it last and close the outer brace themselves. cell and y are floats,
// yet whole numbers are accepted for them.
const std::string kGrid = R"("grid":{"n":6,"cell":5,"y":0})";

// In array form the values follow the member order seed, gone, lives, leader, count, next, grid,
// pad. Just the last may be left off, so seven or eight values are read, six or nine are not. The
// grid becomes an array of n, cell and y.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeStates,
    ::testing::Values(
        StateCase{
            "object",
            R"({"seed":1,"gone":[[3,500]],"lives":{"12":1},"count":1,"next":9,)" + kGrid + "}",
            true},
        StateCase{"array", R"([1,[[3,500]],{},7,1,9,[6,5,0]])", true},
        StateCase{"array_with_pad", R"([1,[],{},null,1,9,[6,5,0],[1,2]])", true},
        StateCase{"array_too_short", R"([1,[],{},null,1,9])", false},
        StateCase{"array_too_long", R"([1,[],{},null,1,9,[6,5,0],[],0])", false},
        StateCase{
            "unknown_member_skipped",
            R"({"seed":1,"gone":[],"lives":{},"count":0,"next":0,"x":{"y":[1]},)" + kGrid + "}",
            true},
        StateCase{"member_twice",
                  R"({"seed":1,"seed":1,"gone":[],"lives":{},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"missing_member", R"({"seed":1,"gone":[],"lives":{},"count":0,)" + kGrid + "}",
                  false},
        StateCase{"float_for_integer",
                  R"({"seed":1.0,"gone":[],"lives":{},"count":0,"next":0,)" + kGrid + "}", false},
        StateCase{"exponent_for_integer",
                  R"({"seed":1e2,"gone":[],"lives":{},"count":0,"next":0,)" + kGrid + "}", false},
        StateCase{"cell_out_of_width",
                  R"({"seed":1,"gone":[[70000,1]],"lives":{},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"cell_off_the_table",
                  R"({"seed":1,"gone":[[36,1]],"lives":{},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"pair_of_three",
                  R"({"seed":1,"gone":[[3,1,2]],"lives":{},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"map_key_not_decimal",
                  R"({"seed":1,"gone":[],"lives":{"07":1},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"map_key_twice",
                  R"({"seed":1,"gone":[],"lives":{"7":1,"7":2},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"map_key_signed",
                  R"({"seed":1,"gone":[],"lives":{"-7":1},"count":0,"next":0,)" + kGrid + "}",
                  false},
        StateCase{"null", "null", false}, StateCase{"number", "5", false},
        StateCase{"not_json", "{", false}),
    [](const auto& info) { return info.param.name; });

TEST(Replica, RestoresFromSavedStateAndDrawsWhatTheLiveShowDraws) {
    for (std::uint64_t seed : {1ull, 77ull, 0xfeedfaceull}) {
        const std::uint64_t t0 = 9000;
        const Live live = run_show(seed, t0);
        // With an untouched floor, a replica that lost the torn tiles would still pass the
        // comparison.
        ASSERT_FALSE(state_of<Probe>(live.mode())->gone.empty());
        // The view travels as text, as the server sends it.
        const std::string text = write_show_view(live.view(t0, true, kOrigin)).value().dump();
        auto view = read_show_view(text);
        ASSERT_TRUE(view) << view.error().text();
        EXPECT_EQ(view->fx, live.fx);
        auto replica = Replica::create(kProbeKind, *std::move(view), probe_registry());
        ASSERT_TRUE(replica);
        // Neither side ticks here. The later times are drawn from the state at t0, so t acts on
        // the picture alone.
        for (std::uint64_t t :
             {t0, t0 + 1, t0 + 16, t0 + 250, t0 + 699, t0 + 899, t0 + 900, t0 + 1500, t0 + 3999}) {
            SCOPED_TRACE(fmt::format("seed {} t {}", seed, t));
            // The replica is given no origin, so equal props mean that kOrigin came along in the
            // view.
            expect_same_scene(replica->scene(t, std::nullopt), live.scene(t, kOrigin));
        }
        EXPECT_EQ(replica->stage(), live.mode().d_stage());
        // A viewer sees its own marker on top of the same stage.
        EXPECT_EQ(replica->scene(t0, 12u).props.size(), live.scene(t0, kOrigin).props.size() + 1);
        // save -> restore -> save gives the same JSON.
        EXPECT_EQ(replica->mode().save().dump(), live.mode().save().dump());
    }
}

TEST(Replica, UnreadableStateGivesNoReplica) {
    const Live live = run_show(3, 1000);
    ShowView view = live.view(1000, true, kOrigin);
    view.state.text = R"({"seed":3})";
    EXPECT_FALSE(Replica::create(kProbeKind, view, probe_registry()));
    EXPECT_FALSE(
        Replica::create(Kind::NeonSignal, live.view(1000, true, kOrigin), probe_registry()));
}

TEST(Replica, RestoresFromTheTreeOfTheViewItWasReadWith) {
    const Live live = run_show(5, 4000);
    GameView game;
    game.game_id = "meteor_storm";
    game.show = live.view(4000, true, kOrigin);
    const std::string text = write_game_view(game).value().dump();
    auto read = read_game_view(text);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_TRUE(read->show);
    // Reading a whole game view leaves the parsed state tree attached to the text, so a replica
    // can be built from the tree.
    EXPECT_TRUE(read->show->state.parsed());
    auto replica = Replica::create(kProbeKind, *read->show, probe_registry());
    ASSERT_TRUE(replica);
    EXPECT_EQ(replica->mode().save().dump(), live.mode().save().dump());
    EXPECT_FALSE(replica->view().state.parsed());  // the replica keeps the text only
    // The views compare equal although only one still has its parsed tree, so equality does not
    // look at the tree.
    EXPECT_EQ(replica->view(), *read->show);

    // A state text changed after reading is restored from the new text, never the old tree.
    ShowView changed = *read->show;
    changed.state.text = R"({"seed":3})";
    EXPECT_FALSE(Replica::create(kProbeKind, changed, probe_registry()));
    const Live other = run_show(6, 2000);
    // This state comes from seed 6, so a restore from the old tree, made with seed 5, would show
    // up in the last comparison.
    changed.state.text = other.mode().save().dump();
    replica = Replica::create(kProbeKind, changed, probe_registry());
    ASSERT_TRUE(replica);
    EXPECT_EQ(replica->mode().save().dump(), other.mode().save().dump());
}

TEST(Replica, LargeStateRestores) {
    Probe probe = Probe::make(4);
    // Each value writes four characters with its comma, so 20000 of them take about 80000, above
    // the 65536 checked below.
    probe.pad.assign(20000, 200);
    const show::Boxed<Probe> game(probe);
    const std::string saved = game.save().dump();
    EXPECT_GT(saved.size(), 64u * 1024u);
    const auto restored = probe_registry().restore(kProbeKind, std::string_view(saved));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(show::state_of<Probe>(*restored)->pad.size(), 20000u);
}

TEST(Save, NonFiniteFloatsAreRefused) {
    Probe probe = Probe::make(4);
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        probe.grid.cell = bad;
        const auto written = json::write(probe);
        ASSERT_FALSE(written.has_value());
        // The path names the member. For array elements it ends in the index, and a bare number
        // gives just a slash.
        EXPECT_EQ(written.error(), "non-finite number at /grid/cell cannot be saved");
        // The game object saves nothing rather than a state its own reader refuses.
        EXPECT_TRUE(show::Boxed<Probe>(probe).save().is_null());
    }
    EXPECT_EQ(json::write(std::vector<double>{1.0, std::nan("")}).error(),
              "non-finite number at /1 cannot be saved");
    EXPECT_EQ(json::write(std::numeric_limits<double>::infinity()).error(),
              "non-finite number at / cannot be saved");
    // 3.4f is widened to double before writing, hence the long digits. They narrow back to the
    // same float on reading.
    probe.grid.cell = 3.4f;
    EXPECT_EQ(show::Boxed<Probe>(probe).save()["grid"].dump(),
              R"({"cell":3.4000000953674316,"n":6,"y":0.0})");
}

}  // namespace
}  // namespace kovali_gameplay
