// Scripted rounds of the twelve classic kinds: window edges, scores and reason codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/session_driver.hpp"

namespace kovali_gameplay {
namespace {

using testing::eliminated;
using testing::finished;
using testing::Round;
using Events = std::vector<Event>;

// The symbols are checked before the enrolment: the unknown player 99 gets INVALID_INPUT for a bad
// list and NOT_ENROLLED only for a good one. The bad lists are an empty one, nine symbols, and the
// values 0 and 5 on either side of the valid 1 to 4.
TEST(ClassicAction, RefusalsInOrder) {
    Round r(Kind::PulseTiming);
    r.with({1});
    for (auto symbols : {std::vector<std::uint32_t>{}, std::vector<std::uint32_t>(9, 1),
                         std::vector<std::uint32_t>{0}, std::vector<std::uint32_t>{5}}) {
        EXPECT_EQ(r.session.action(1, symbols).error(), "INVALID_INPUT");
        EXPECT_EQ(r.session.action(99, symbols).error(), "INVALID_INPUT");
    }
    EXPECT_EQ(r.press(99, {1}).error(), "NOT_ENROLLED");
    // In these kinds only positions count, so even a valid symbol from an enrolled player is
    // refused.
    for (Kind movement :
         {Kind::NeonSignal, Kind::CheckpointSprint, Kind::SignalHunt, Kind::SafeColour,
          Kind::BeaconControl, Kind::HazardLanes, Kind::SkylineObby}) {
        Round m(movement);
        m.with({1});
        EXPECT_EQ(m.press(1, {1}).error(), "MOVEMENT_GAME") << movement.name();
    }
    Round show(Kind::Rally);
    EXPECT_EQ(show.press(1, {1}).error(), "NOT_ENROLLED");
}

// One late tick of 5000 ms moves the clock by all of it but adds only 1000 ms of beacon time, so a
// stall cannot win the round. One of the 15 seconds needed gives 100 / 15 = 6.67, truncated to 6.
TEST(ClassicTick, ClockTakesTheFullDeltaAndPositionsAreRebuilt) {
    Round r(Kind::BeaconControl);
    r.with({1});
    r.at(5000, {{1, r.on(0)}});
    EXPECT_EQ(r.session.elapsed, 5000u);
    EXPECT_EQ(r.session.contestants.at(1).held, 1000u) << "the beacon counts 1 s per tick";
    EXPECT_EQ(r.progress(1).step, 1u);
    EXPECT_EQ(r.progress(1).score, 6);

    const float nan = std::nanf("");
    r.at(5050, {{1, r.on(0)}, {2, {0, 1, 0}}, {2, {5, 1, 5}}, {3, {0, nan, 0}}});
    EXPECT_EQ(r.session.positions.at(2), (Vec3{5, 1, 5})) << "the later report wins";
    EXPECT_FALSE(r.session.positions.contains(3)) << "a NaN report is dropped";
    // Positions do not outlive a tick: without a report a player has none, even if one arrived 50
    // ms earlier.
    r.at(5100, {});
    EXPECT_TRUE(r.session.positions.empty());
    // The clock must stop at the largest value. A plain addition would wrap around to 89 and bring
    // back windows that had long closed.
    r.session.elapsed = UINT64_MAX - 10;
    r.session.tick(100, {});
    EXPECT_EQ(r.session.elapsed, UINT64_MAX);
}

// Standing on the signal for 200 s brings neither a finish nor an elimination from the session
// itself.
TEST(NeonSignal, NeverEnds) {
    Round r(Kind::NeonSignal);
    r.with({1});
    EXPECT_EQ(r.at(1000, {{1, r.on(0)}}), Events{});
    EXPECT_EQ(r.at(200000, {{1, r.on(0)}}), Events{});
    EXPECT_FALSE(r.session.contestants.at(1).done);
}

// Each tick tests only the checkpoint that is next for the player. Standing on a later one or
// staying on one already taken gains nothing. Each is worth 20, and the fifth finishes with 100.
TEST(CheckpointSprint, OneCheckpointPerTickInOrder) {
    Round r(Kind::CheckpointSprint);
    r.with({1});
    EXPECT_EQ(r.at(50, {{1, r.on(2)}}), Events{});
    EXPECT_EQ(r.progress(1).step, 0u) << "checkpoint 3 while at the first gains nothing";
    r.at(100, {{1, r.on(0)}});
    r.at(150, {{1, r.on(0)}});
    EXPECT_EQ(r.progress(1).step, 1u);
    EXPECT_EQ(r.progress(1).score, 20);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(r.at(150 + 50 * i, {{1, r.on(i)}}), Events{});
    EXPECT_EQ(r.progress(1).score, 80);
    EXPECT_EQ(r.at(500, {{1, r.on(4)}}), Events{finished(1, 100)});
    EXPECT_EQ(r.at(550, {{1, r.on(4)}}), Events{}) << "a done contestant is skipped";
    EXPECT_EQ(r.press(1, {1}).error(), "ALREADY_FINISHED");
}

// Six orbs are worth 20 each. Five give 100 without ending the round, and the sixth finishes with
// 120. An orb counts once however long the player stays on it, and its name uses the target's
// index from zero.
TEST(SignalHunt, CollectsEveryOrbOnceAndFinishesWith120) {
    Round r(Kind::SignalHunt);
    r.with({1});
    Vec3 high = r.on(0);
    high.y = 3.01f;
    r.at(50, {{1, high}});
    EXPECT_TRUE(r.progress(1).collected.empty()) << "too high to collect";
    r.at(100, {{1, r.on(0)}});
    r.at(150, {{1, r.on(0)}});
    EXPECT_EQ(r.progress(1).collected, std::vector<std::string>{"target-0"});
    for (std::size_t i = 1; i < 5; ++i)
        r.at(150 + 50 * i, {{1, r.on(i)}});
    EXPECT_EQ(r.progress(1).score, 100);
    EXPECT_EQ(r.at(1000, {{1, r.on(5)}}), Events{finished(1, 120)});
    EXPECT_EQ(r.progress(1).step, 6u);
}

// Every 8000 ms period has one scan, which can be judged from 5000 ms into it. The first report in
// that window settles the scan for the player, so stepping off the pad afterwards does no harm.
// Five scans passed finish the round at 20 points each.
TEST(SafeColour, ScansAreJudgedOncePerPeriod) {
    Round r(Kind::SafeColour);
    r.with({1, 2});
    const std::size_t safe = r.session.safe_colour();
    // The next of the four pads, wrapping from 3 to 0, so it always differs from the safe one.
    const std::size_t wrong = (safe + 1) % 4;
    EXPECT_EQ(r.at(4999, {{1, r.on(safe)}, {2, r.on(wrong)}}), Events{});
    EXPECT_EQ(r.at(5000, {{1, r.on(safe)}, {2, r.on(wrong)}}),
              Events{eliminated(2, "MISSED_SAFE_PAD")});
    EXPECT_EQ(r.progress(1).step, 1u);
    EXPECT_EQ(r.progress(1).score, 20);
    EXPECT_EQ(r.progress(2).hint, "MISSED SAFE PAD");
    EXPECT_EQ(r.at(5050, {{1, r.on(wrong)}}), Events{}) << "scan 1 was settled already";
    Events last;
    for (std::uint64_t n = 1; n < 5; ++n) {
        // The openings of the later windows: 13000, 21000, 29000 and 37000. The player stands on a
        // wrong pad one millisecond earlier, which must not be judged.
        const std::uint64_t at = 8000 * n + 5000;
        r.at(at - 1, {{1, r.on(wrong)}});
        r.session.elapsed = at - 1;
        // The safe pad is read before the tick moves the clock. That works because the last
        // millisecond before the window belongs to the same period and has the same colour.
        last = r.at(at, {{1, r.on(r.session.safe_colour())}});
    }
    EXPECT_EQ(last, Events{finished(1, 100)});
}

// When a player reports for the first time, and whether that report settles scan 0 or comes too
// late for it.
struct ScanCase {
    std::uint64_t first_report;
    bool judged;
    bool eliminated;
};

class SafeColourWindow : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SafeColourWindow, FirstTickOfTheWindowJudges) {
    Round r(Kind::SafeColour);
    r.with({1});
    // Starting one millisecond early makes the tick land exactly on the edge under test.
    r.session.elapsed = GetParam().first_report - 1;
    // The colour is read from a copy set to the time of the report, so the real session's clock is
    // untouched. The player always stands on the safe pad, so an elimination can only come from a
    // scan already missed.
    const std::uint32_t safe = [&] {
        Session probe = r.session;
        probe.elapsed = GetParam().first_report;
        return probe.safe_colour();
    }();
    const Events events = r.at(GetParam().first_report, {{1, r.on(safe)}});
    // A missed scan is not counted as settled: at 8000 the player is out with the count still at
    // 0.
    EXPECT_EQ(r.session.contestants.at(1).settled, GetParam().judged ? 1u : 0u);
    EXPECT_EQ(!events.empty(), GetParam().eliminated);
}

// A new period begins at 8000, so scan 0 can no longer be passed; by 40000 all five periods are
// over. The time names each case and must therefore be unique in the list.
INSTANTIATE_TEST_SUITE_P(Edges, SafeColourWindow,
                         ::testing::Values(ScanCase{4999, false, false},
                                           ScanCase{5000, true, false}, ScanCase{7999, true, false},
                                           ScanCase{8000, false, true},
                                           ScanCase{40000, false, true}),
                         [](const auto& info) { return std::to_string(info.param.first_report); });

// The player is silent during the whole window from 5000 to 7999. Nothing happens until the next
// report, and then standing on the right pad does not help.
TEST(SafeColour, SilentPlayerIsEliminatedWhenReportingAgain) {
    Round r(Kind::SafeColour);
    r.with({1});
    r.at(3950, {{1, r.on(0)}});
    EXPECT_EQ(r.at(9000, {{1, r.on(r.session.safe_colour())}}),
              Events{eliminated(1, "MISSED_SAFE_PAD")});
}

// Each contestant has a sequence of their own, and input opens at 6000 ms. Early answers and
// answers of the wrong length are refused without costing an attempt, so one wrong and one right
// answer leave the count at 2. A third wrong answer eliminates.
TEST(MemoryCircuit, RevealThenFiveSymbols) {
    Round r(Kind::MemoryCircuit);
    r.with({1, 2});
    const std::vector<std::uint32_t> right = r.session.contestants.at(1).sequence;
    std::vector<std::uint32_t> wrong = right;
    // Moves the symbol on by one, with 4 wrapping to 1, so the answer is certainly wrong but still
    // valid input.
    wrong[0] = wrong[0] % 4 + 1;
    r.at(5999, {});
    EXPECT_EQ(r.session.action(1, right).error(), "WAIT_FOR_REVEAL");
    r.at(6000, {});
    EXPECT_EQ(r.press(1, {1, 2, 3, 4}).error(), "ENTER_FIVE_SYMBOLS");
    EXPECT_EQ(r.session.action(1, wrong), Events{});
    EXPECT_EQ(r.progress(1).hint, "Sequence did not match. Try again.");
    EXPECT_EQ(r.progress(1).last_answer, wrong);
    EXPECT_EQ(r.session.action(1, right), Events{finished(1, 150)});
    EXPECT_EQ(r.progress(1).step, 5u);
    EXPECT_EQ(r.progress(1).attempts, 2u);

    std::vector<std::uint32_t> wrong2 = r.session.contestants.at(2).sequence;
    wrong2[4] = wrong2[4] % 4 + 1;
    EXPECT_EQ(r.session.action(2, wrong2), Events{});
    EXPECT_EQ(r.session.action(2, wrong2), Events{});
    EXPECT_EQ(r.session.action(2, wrong2), Events{eliminated(2, "MEMORY_MISTAKES")});
    EXPECT_EQ(r.progress(2).misses, 3u);
}

// A press time and the expected refusal, shared by the pulse and rhythm windows.
struct PressCase {
    std::uint64_t at;
    std::string_view refusal;  // empty: accepted
};

class PulseWindow : public ::testing::TestWithParam<PressCase> {};

// Pulse k is open from 3000 + 4000k for 600 ms, with k from 0 to 4. The last one thus covers 19000
// to 19599, and 23000 would be a sixth that does not exist.
TEST_P(PulseWindow, AnswersOnlyInsideTheWindow) {
    Round r(Kind::PulseTiming);
    r.with({1});
    // The clock is set without a tick, so the earlier pulses are never settled as missed and
    // cannot eliminate the player first.
    r.session.elapsed = GetParam().at;
    const auto answer = r.press(1, {1});
    if (GetParam().refusal.empty()) {
        EXPECT_TRUE(answer.has_value());
        EXPECT_EQ(r.progress(1).score, 35);
    } else {
        EXPECT_EQ(answer.error(), GetParam().refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, PulseWindow,
                         ::testing::Values(PressCase{2999, "OUTSIDE_WINDOW"}, PressCase{3000, ""},
                                           PressCase{3599, ""}, PressCase{3600, "OUTSIDE_WINDOW"},
                                           PressCase{19000, ""}, PressCase{19599, ""},
                                           PressCase{23000, "OUTSIDE_WINDOW"}),
                         [](const auto& info) { return std::to_string(info.param.at); });

// Three taps of 35 points finish the round, and they need not be in a row. Malformed presses are
// refused and leave the pulse open, while a valid tap uses it up.
TEST(PulseTiming, ThreeTapsFinishAndMissesAreCounted) {
    Round r(Kind::PulseTiming);
    r.with({1});
    // The empty braces are a position at the origin, so player 1 does report here. That differs
    // from an empty list of reports.
    r.at(3000, {{1, {}}});
    EXPECT_EQ(r.press(1, {2}).error(), "PRESS_ONE");
    EXPECT_EQ(r.press(1, {1, 1}).error(), "PRESS_ONE");
    EXPECT_EQ(r.press(1, {1}), Events{});
    EXPECT_EQ(r.press(1, {1}).error(), "ALREADY_ANSWERED");
    r.at(3600, {{1, {}}});
    r.at(7600, {{1, {}}});
    EXPECT_EQ(r.progress(1).misses, 1u) << "pulse 1 went unanswered";
    EXPECT_EQ(r.session.contestants.at(1).settled, 2u);
    r.at(11000, {{1, {}}});
    EXPECT_EQ(r.press(1, {1}), Events{});
    r.at(15000, {{1, {}}});
    EXPECT_EQ(r.press(1, {1}), Events{finished(1, 105)});
}

// The tick at 19599 settles pulses 2 and 3 together after a long gap. Pulse 4 is still open and
// could bring the third tap, so the verdict has to wait until it closes at 19600.
TEST(PulseTiming, TwoTapsAreEliminatedAfterTheFifthPulse) {
    Round r(Kind::PulseTiming);
    r.with({1});
    for (std::uint64_t at : {3000, 7000}) {
        r.at(at, {{1, {}}});
        ASSERT_TRUE(r.press(1, {1}));
    }
    EXPECT_EQ(r.at(19599, {{1, {}}}), Events{});
    EXPECT_EQ(r.at(19600, {{1, {}}}), Events{eliminated(1, "MISSED_PULSES")});
    EXPECT_EQ(r.progress(1).misses, 3u);
}

// The rules keep only the last answered pulse: a tap given while the player reported no position
// used to count as missed when the next tap came before the player reported again.
TEST(PulseTiming, TapAnsweredWithoutPositionStillCounts) {
    Round r(Kind::PulseTiming);
    r.with({1});
    r.at(3000, {{1, {}}});
    ASSERT_TRUE(r.press(1, {1}));
    r.at(7000, {});  // no report when pulse 0 closes
    ASSERT_TRUE(r.press(1, {1}));
    r.at(7600, {{1, {}}});
    EXPECT_EQ(r.session.contestants.at(1).settled, 2u);
    EXPECT_EQ(r.progress(1).misses, 0u);
}

class RhythmWindow : public ::testing::TestWithParam<PressCase> {};

// Beat j is open from 1800j + 600 to 1800j + 1399, with j from 0 to 11. The last beat therefore
// closes at 21200, and no twelfth one begins at 21600.
TEST_P(RhythmWindow, AnswersOnlyInsideTheWindow) {
    Round r(Kind::RhythmSteps);
    r.with({1});
    r.session.elapsed = GetParam().at;
    // The cue is read at the same clock as the press, so it names the symbol wanted at that
    // moment.
    const auto answer = r.press(1, {r.session.view().cue.at(0)});
    if (GetParam().refusal.empty()) {
        EXPECT_TRUE(answer.has_value());
        EXPECT_EQ(r.progress(1).step, 1u);
    } else {
        EXPECT_EQ(answer.error(), GetParam().refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, RhythmWindow,
                         ::testing::Values(PressCase{599, "OUTSIDE_WINDOW"}, PressCase{600, ""},
                                           PressCase{1399, ""}, PressCase{1400, "OUTSIDE_WINDOW"},
                                           PressCase{21199, ""}, PressCase{21200, "OUTSIDE_WINDOW"},
                                           PressCase{21600, "OUTSIDE_WINDOW"}),
                         [](const auto& info) { return std::to_string(info.param.at); });

// The symbol that beat j expects, as the view cues it.
std::uint32_t beat_symbol(std::uint64_t seed, std::uint64_t j) {
    // The lowest two bits give 0 to 3, and adding one turns them into a valid symbol. The seed
    // must be the one the round was made with.
    return static_cast<std::uint32_t>(mix(seed ^ j) & 3) + 1;
}

TEST(RhythmSteps, EightCorrectBeatsFinish) {
    Round r(Kind::RhythmSteps, 11);
    r.with({1});
    Events last;
    for (std::uint64_t j = 0; j < 8; ++j) {
        r.at(1800 * j + 600, {{1, {}}});
        const auto answer = r.press(1, {beat_symbol(11, j)});
        ASSERT_TRUE(answer);
        last = *answer;
    }
    EXPECT_EQ(last, Events{finished(1, 120)});
    EXPECT_EQ(r.progress(1).misses, 0u);
}

// Unlike a pulse, a beat does not refuse several symbols: the press is accepted, counts as a miss
// even if every symbol is right, and uses up the beat.
TEST(RhythmSteps, SeveralSymbolsAreAMissAndCloseTheBeat) {
    Round r(Kind::RhythmSteps, 11);
    r.with({1});
    r.at(600, {{1, {}}});
    EXPECT_EQ(r.press(1, {beat_symbol(11, 0), beat_symbol(11, 0)}), Events{});
    EXPECT_EQ(r.progress(1).misses, 1u);
    EXPECT_EQ(r.press(1, {beat_symbol(11, 0)}).error(), "ALREADY_ANSWERED");
    r.at(1400, {{1, {}}});
    EXPECT_EQ(r.progress(1).misses, 1u) << "an answered beat is not missed again";
}

// Seven hits cover beats 0 to 6. Beats 7 to 10 are missed by 21199, and beat 11 closes as the
// fifth miss, with one hit too few.
TEST(RhythmSteps, TooFewHitsOrFiveMissesEliminate) {
    Round r(Kind::RhythmSteps, 11);
    r.with({1});
    for (std::uint64_t j = 0; j < 7; ++j) {
        r.at(1800 * j + 600, {{1, {}}});
        ASSERT_TRUE(r.press(1, {beat_symbol(11, j)}));
    }
    EXPECT_EQ(r.at(21199, {{1, {}}}), Events{}) << "beat 11 is still open";
    EXPECT_EQ(r.progress(1).misses, 4u);
    EXPECT_EQ(r.at(21200, {{1, {}}}), Events{eliminated(1, "MISSED_RHYTHM")});
    EXPECT_EQ(r.progress(1).misses, 5u);

    Round m(Kind::RhythmSteps, 11);
    m.with({1});
    // Without a single hit the fifth miss comes when beat 4 closes, at 1800 × 4 + 1400 = 8600,
    // long before the last beat.
    EXPECT_EQ(m.at(8599, {{1, {}}}), Events{});
    EXPECT_EQ(m.progress(1).misses, 4u);
    EXPECT_EQ(m.at(8600, {{1, {}}}), Events{eliminated(1, "MISSED_RHYTHM")});
}

// Beat 0 closes at 1400, but the player's next report comes at 3200, when beat 1 has closed too.
// Both answers must be remembered until then.
TEST(RhythmSteps, BeatAnsweredWithoutPositionStillCounts) {
    Round r(Kind::RhythmSteps, 11);
    r.with({1});
    r.at(600, {{1, {}}});
    ASSERT_TRUE(r.press(1, {beat_symbol(11, 0)}));
    r.at(2400, {});  // beat 0 closes while the player reports nothing
    ASSERT_TRUE(r.press(1, {beat_symbol(11, 1)}));
    r.at(3200, {{1, {}}});
    EXPECT_EQ(r.session.contestants.at(1).settled, 2u);
    EXPECT_EQ(r.progress(1).misses, 0u);
    EXPECT_EQ(r.progress(1).step, 2u);
}

// The code is set by hand so that the counts can be worked out. A guess of the wrong length is
// refused without using up one of the eight, which is why the next one is still guess 1.
TEST(CodeBreaker, ExactAndMisplaced) {
    Round r(Kind::CodeBreaker);
    r.with({1, 2});
    r.session.contestants.at(1).code = {1, 2, 3, 4};
    EXPECT_EQ(r.press(1, {1, 2, 3}).error(), "ENTER_FOUR_SYMBOLS");
    // The first 1 is exact. That leaves 2, 3, 4 in the code and 1, 2, 2 in the guess; they share a
    // single 2, so one symbol is misplaced and the second 2 counts for nothing.
    EXPECT_EQ(r.press(1, {1, 1, 2, 2}), Events{});
    EXPECT_EQ(r.progress(1).exact, 1u);
    EXPECT_EQ(r.progress(1).misplaced, 1u);
    EXPECT_EQ(r.progress(1).hint, "1 exact / 1 misplaced \u00b7 guess 1/8");
    EXPECT_EQ(r.press(1, {4, 3, 2, 1}), Events{});
    EXPECT_EQ(r.progress(1).misplaced, 4u);
    EXPECT_EQ(r.press(1, {1, 2, 3, 4}), Events{finished(1, 170)});
    EXPECT_EQ(r.progress(1).step, 4u);

    r.session.contestants.at(2).code = {1, 1, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r.press(2, {2, 2, 2, 2}), Events{});
    // The eighth wrong guess eliminates, and after that even the right code is refused.
    EXPECT_EQ(r.press(2, {2, 2, 2, 2}), Events{eliminated(2, "CODE_ATTEMPTS_EXHAUSTED")});
    EXPECT_EQ(r.progress(2).hint, "CODE ATTEMPTS EXHAUSTED");
    EXPECT_EQ(r.press(2, {1, 1, 1, 1}).error(), "ALREADY_FINISHED");
}

// A press counts only at the point of the player's current stage. A symbol other than 1 is
// reported as bad input even when the player is also in the wrong place.
TEST(CourierDash, FourStagesAtTheirPoints) {
    Round r(Kind::CourierDash);
    r.with({1});
    EXPECT_EQ(r.press(1, {1}).error(), "MOVE_TO_TARGET") << "no position yet";
    r.at(50, {{1, r.on(1)}});
    EXPECT_EQ(r.press(1, {1}).error(), "MOVE_TO_TARGET");
    EXPECT_EQ(r.progress(1).step, 0u);
    EXPECT_EQ(r.press(1, {2}).error(), "INVALID_INPUT");
    Events last;
    for (std::size_t i = 0; i < 4; ++i) {
        r.at(100 + 50 * i, {{1, r.on(i)}});
        // A refused press has no value to take, so any stage that fails ends the test here.
        last = r.press(1, {1}).value();
    }
    EXPECT_EQ(last, Events{finished(1, 100)});
}

// A player 3.5 m off gains nothing. From then on each tick lasts 1000 ms, the most that one tick
// may add, so the fifteen ticks from 2000 to 16000 give exactly the 15 s needed.
TEST(BeaconControl, FifteenSecondsWin) {
    Round r(Kind::BeaconControl);
    r.with({1});
    r.at(1000, {{1, {0, 1, -20 + 3.5f}}});
    EXPECT_EQ(r.session.contestants.at(1).held, 0u);
    Events last;
    for (std::uint64_t s = 2; s <= 16; ++s)
        last = r.at(1000 * s, {{1, r.on(0)}});
    EXPECT_EQ(last, Events{finished(1, 100)});
    EXPECT_EQ(r.progress(1).step, 15u);
}

TEST(HazardLanes, HazardsHitInsideTheirLane) {
    Round r(Kind::HazardLanes);
    r.with({1, 2, 3});
    // The hazards move with the clock, so it is set before the target is read. The tick to the
    // same time then leaves the hazard where the positions expect it.
    r.session.elapsed = 3000;
    const Target h = r.session.targets()[1];
    // Player 1 is 0.79 m along z and is hit. Player 2 at 0.8 m and player 3, 0.01 m beyond the
    // radius in x, are missed.
    const Events hit = r.at(3000, {{1, {h.x, 1, h.z + 0.79f}},
                                   {2, {h.x, 1, h.z + 0.8f}},
                                   {3, {h.x + h.radius + 0.01f, 1, h.z}}});
    EXPECT_EQ(hit, Events{eliminated(1, "HIT_HAZARD")});
    EXPECT_EQ(r.at(3050, {{2, r.on(4)}, {3, {0, 1, -30}}}), Events{finished(2, 120)});
}

// Players are paired in the order they join, and a last one without a partner forms a team alone.
// A finished leg hands the baton to the partner and advances the step of the whole team.
TEST(TeamRelay, BatonPassesWithinTheTeam) {
    Round r(Kind::TeamRelay);
    r.with({1, 2, 3});  // team 0: 1 and 2; team 1: 3 alone
    r.at(50, {{1, r.on(0)}, {2, r.on(0)}, {3, r.on(0)}});
    EXPECT_EQ(r.press(2, {1}).error(), "NOT_CARRIER");
    EXPECT_EQ(r.press(1, {2}).error(), "INVALID_INPUT");
    EXPECT_EQ(r.press(1, {1}), Events{});
    EXPECT_EQ(r.session.carriers.at(0), 2u);
    EXPECT_EQ(r.progress(2).step, 1u);
    EXPECT_EQ(r.press(1, {1}).error(), "NOT_CARRIER");
    // Player 2 now holds the baton but still stands at the first point, while the second leg is
    // next.
    EXPECT_EQ(r.press(2, {1}).error(), "MOVE_TO_TARGET");
    // The solo team's member carries every leg.
    Events solo;
    for (std::size_t i = 0; i < 4; ++i) {
        r.at(100 + 50 * i, {{1, r.on(1)}, {2, r.on(1)}, {3, r.on(i)}});
        solo = r.press(3, {1}).value();
    }
    EXPECT_EQ(solo, Events{finished(3, 120)});
    EXPECT_EQ(r.press(3, {1}).error(), "ALREADY_FINISHED");
}

TEST(TeamRelay, LastLegFinishesCarriersAndEliminatesTheOthers) {
    Round r(Kind::TeamRelay);
    r.with({1, 2});
    for (std::size_t i = 0; i < 3; ++i) {
        r.at(50 + 50 * i, {{1, r.on(i)}});  // player 2 does not report: 1 keeps the baton
        ASSERT_EQ(r.press(1, {1}), Events{});
        EXPECT_EQ(r.session.carriers.at(0), 1u);
    }
    r.at(500, {{1, r.on(3)}, {2, r.on(0)}});
    // The team's last leg ends the round for both members. Player 2 is present but has carried no
    // leg, so presence alone does not earn the finish. The outer parentheses keep the comma
    // between the events from splitting the macro's arguments.
    EXPECT_EQ(r.press(1, {1}), (Events{finished(1, 120), eliminated(2, "NO_RELAY_CONTRIBUTION")}));
    EXPECT_EQ(r.progress(1).attempts, 4u);
}

// The first to join starts as carrier, here 5 and not the lower id 4. The baton moves to a partner
// who reports, but only if there is one.
TEST(TeamRelay, CarrierWhoStopsReportingLosesTheBaton) {
    Round r(Kind::TeamRelay);
    r.with({5, 4, 9});  // team 0: 5 and 4
    EXPECT_EQ(r.session.carriers.at(0), 5u);
    r.at(50, {{4, r.on(0)}, {9, r.on(0)}});
    EXPECT_EQ(r.session.carriers.at(0), 4u);
    EXPECT_EQ(r.session.carriers.at(1), 9u);
    r.at(100, {});
    EXPECT_EQ(r.session.carriers.at(0), 4u) << "nobody reporting: the baton stays";
}

}  // namespace
}  // namespace kovali_gameplay
