// The rules narration and announcer machines as frame sequences: each row one frame's input and
// the answer wanted.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/gameplay/kind.hpp"
#include "kovali/shows/narration_state.hpp"

namespace {

using namespace kovali::narration_state;

// Taken from the kind's spec rather than written as a literal, because the machine resets on an id
// it does not know, as the "no_such_game" row below expects.
const std::string game{kovali_gameplay::Kind(kovali_gameplay::Kind::MeteorStorm).spec().id};
// The largest elapsed value; as phase 4 input it has to count as too late, like 2001.
constexpr std::uint64_t no_view = std::numeric_limits<std::uint64_t>::max();

enum class Want { idle, stop, speak };

// The defaults describe a ready, joined player in round r1 at phase 1 who expects no action, so a
// row names only what differs. Designated initializers must follow declaration order, so
// reordering these fields breaks the rows.
struct Frame {
    bool ready = true;
    bool joined = true;
    std::string round = "r1";
    std::int32_t phase = 1;
    std::uint64_t elapsed = 0;
    Want want = Want::idle;
};

// Any alternative other than Stop or Speak is reported as idle, so an alternative added to the
// variant would pass as idle until it gets a branch here.
Want kind_of(const NarrationAction& action) {
    if (std::holds_alternative<Stop>(action))
        return Want::stop;
    if (std::holds_alternative<Speak>(action))
        return Want::speak;
    return Want::idle;
}

// The state is taken by reference and keeps its memory between calls, so a test can split one
// sequence to check or change fields midway. Frame numbers in failure messages restart at 0 with
// each call, and one game id serves all the frames of a call.
void run(NarrationState& state, const std::vector<Frame>& frames,
         const std::string& game_id = game) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const NarrationAction action =
            state.observe(f.ready, f.joined, f.round, game_id, f.phase, f.elapsed);
        EXPECT_EQ(kind_of(action), f.want) << "frame " << i;
        if (const auto* speak = std::get_if<Speak>(&action)) {
            EXPECT_EQ(speak->game_id, game_id);
        }
    }
}

TEST(Narration, FirstSeenInCountdownSpeaksOnce) {
    NarrationState state;
    // The last frame is only 500 into phase 4, early enough to speak, yet stays idle because the
    // countdown frame already used up the round.
    run(state, {{.phase = 3, .want = Want::speak},
                {.phase = 3, .want = Want::idle},
                {.phase = 4, .elapsed = 500, .want = Want::idle}});
    // ASSERT rather than EXPECT, since front() on an empty container is undefined.
    ASSERT_EQ(state.heard.size(), 1U);
    EXPECT_EQ(state.heard.front().first, "r1");
}

TEST(Narration, ActiveUntilTwoSecondsIn) {
    struct Case {
        std::uint64_t elapsed;
        Want want;
    };
    // The limit is inclusive: 2000 still speaks and 2001 does not. Each case gets a fresh state,
    // otherwise the first Speak would silence the rest.
    for (const Case c : {Case{0, Want::speak}, Case{2000, Want::speak}, Case{2001, Want::idle},
                         Case{no_view, Want::idle}}) {
        NarrationState state;
        run(state, {{.phase = 4, .elapsed = c.elapsed, .want = c.want}});
        EXPECT_TRUE(state.heard_this_round) << c.elapsed;
        // Too late marks the round heard, but a replay still names its game.
        run(state, {{.phase = 4, .elapsed = 1000, .want = Want::idle}});
        EXPECT_EQ(state.replay(), game) << c.elapsed;
    }
}

TEST(Narration, NotJoinedLaterJoinedTooLate) {
    NarrationState state;
    // Elapsed 1000 would be early enough by itself, so the final idle shows that the late frame at
    // 2500 counts even though the player had not joined. Unlike a spoken or muted round, it leaves
    // no entry in the heard list.
    run(state, {{.joined = false, .phase = 2},
                {.joined = false, .phase = 4, .elapsed = 2500},
                {.joined = true, .phase = 4, .elapsed = 1000}});
    EXPECT_TRUE(state.heard.empty());
}

TEST(Narration, MutedWhenDueCountsAsHeard) {
    NarrationState state;
    state.muted = true;
    // Phase 3 is where speech falls due; muting turns it into idle but still records the round, so
    // unmuting later does not start it. Replay gives nothing while muted and names the game again
    // afterwards.
    run(state, {{.phase = 2}, {.phase = 3}});
    EXPECT_EQ(state.heard.size(), 1U);
    EXPECT_EQ(state.replay(), std::nullopt);
    state.muted = false;
    run(state, {{.phase = 3}, {.phase = 4, .elapsed = 100}});
    EXPECT_EQ(state.replay(), game);
    // Muted when due on a round change: a stop for the change.
    state.muted = true;
    run(state, {{.round = "r2", .phase = 3, .want = Want::stop}});
}

TEST(Narration, LeavingStopsOnce) {
    NarrationState state;
    // Stop belongs to the change from joined to not joined, not to each frame spent outside. Phase
    // 2 spoke nothing, so rejoining in phase 3 is still in time to speak.
    run(state, {{.phase = 2},
                {.joined = false, .phase = 2, .want = Want::stop},
                {.joined = false, .phase = 3, .want = Want::idle},
                {.joined = true, .phase = 3, .want = Want::speak},
                {.joined = false, .phase = 4, .want = Want::stop}});
}

TEST(Narration, ResolutionStopsOnceARoundAndANewRoundClearsIt) {
    NarrationState state;
    // Phases 5 and 6 share a single stop, and falling back to phase 0 adds none. In r2 the round
    // change and the resolved phase arrive together and still yield one stop.
    run(state, {{.phase = 3, .want = Want::speak},
                {.phase = 5, .want = Want::stop},
                {.phase = 5, .want = Want::idle},
                {.phase = 6, .want = Want::idle},
                {.phase = 0, .want = Want::idle},
                {.round = "r2", .phase = 7, .want = Want::stop},
                {.round = "r2", .phase = 8, .want = Want::idle}});
}

TEST(Narration, ResetsAndRemembersAcrossReconnects) {
    NarrationState state;
    run(state, {{.phase = 3, .want = Want::speak},
                {.ready = false, .phase = 3, .want = Want::stop},
                {.ready = false, .phase = 3, .want = Want::idle},
                // Seen again after a reconnect: already heard, no change from an empty id.
                {.phase = 3, .want = Want::idle}});
    // A separate call because run takes one game id for all its frames. The unknown id stops and
    // clears the round, just as losing ready does.
    run(state, {{.phase = 3, .want = Want::stop}}, "no_such_game");
    EXPECT_TRUE(state.round_id.empty());
}

TEST(Narration, RoundChangeStopsAndSpeaksTheNewRound) {
    NarrationState state;
    // A change seen in phase 2 has nothing to speak yet, so it only stops. When the new round is
    // already in phase 3, observe returns Speak instead, as its single action.
    run(state, {{.phase = 2},
                {.round = "r2", .phase = 2, .want = Want::stop},
                {.round = "r2", .phase = 3, .want = Want::speak}});
}

TEST(Narration, ThirtyThirdRoundDropsTheOldest) {
    NarrationState state;
    // Rounds r0 to r32 make 33 entries for a list that holds 32, so r0 falls out and r1 becomes
    // the oldest.
    for (int i = 0; i < 33; ++i)
        run(state, {{.round = "r" + std::to_string(i), .phase = 3, .want = Want::speak}});
    ASSERT_EQ(state.heard.size(), 32U);
    EXPECT_EQ(state.heard.front().first, "r1");
    EXPECT_EQ(state.heard.back().first, "r32");
    // The forgotten round is spoken again; a remembered one is not (only the change stops).
    run(state, {{.round = "r0", .phase = 3, .want = Want::speak}});
    // r5 is well away from the old end of the list, so bringing r0 back does not push it out.
    run(state, {{.round = "r5", .phase = 3, .want = Want::stop}});
    EXPECT_TRUE(state.heard_this_round);
}

TEST(Narration, LongRoundIdResets) {
    NarrationState state;
    // 96 bytes is the longest id accepted. One more resets the state with a stop, and the valid id
    // after it then speaks as a fresh round.
    run(state, {{.phase = 2},
                {.round = std::string(97, 'a'), .phase = 3, .want = Want::stop},
                {.round = std::string(96, 'a'), .phase = 3, .want = Want::speak}});
}

// Announcer frames: input and the cues wanted.
struct Beat {
    std::int32_t phase = 1;
    std::uint64_t seconds = 0;
    // Rows use 1 before an elimination and 3 for the frame that announces it; unset means the
    // frame carries no status.
    std::optional<std::int32_t> status{};
    // In these rows 0 announces nothing, 1 yields the winner cue and 2 the no-winner cue.
    std::uint32_t announcement = 0;
    bool joined = true;
    // Empty by default, so a row without it asserts silence rather than skipping the check.
    std::vector<Cue> want{};
    std::string round = "r1";
    bool active = true;
};

const Cue attention{Cue::Tag::Attention};
const Cue begin{Cue::Tag::Begin};
const Cue ten{Cue::Tag::TenSeconds};
const Cue eliminated{Cue::Tag::Eliminated};
const Cue ended{Cue::Tag::Ended};
const Cue winner{Cue::Tag::Winner};
const Cue no_winner{Cue::Tag::NoWinner};

void play(AnnouncerState& state, const std::vector<Beat>& beats) {
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const Beat& b = beats[i];
        // Values are matched by position, and the last two are both bool, so swapping them would
        // still compile.
        const AnnouncerInput input{b.status,       b.round,  b.seconds, b.phase,
                                   b.announcement, b.active, b.joined};
        const std::vector<Cue> cues = state.observe(input);
        // Guards the indexing of want below. A failed ASSERT returns from play only; the calling
        // test carries on with its next statement.
        ASSERT_EQ(cues.size(), b.want.size()) << "beat " << i;
        // Comparing index by index makes the order of cues within one frame part of the
        // expectation.
        for (std::size_t j = 0; j < cues.size(); ++j) {
            EXPECT_EQ(cues[j].tag, b.want[j].tag) << "beat " << i;
            EXPECT_EQ(cues[j].number, b.want[j].number) << "beat " << i;
        }
    }
}

TEST(Announcer, AWholeRound) {
    AnnouncerState state;
    // Counting starts at 5, so 7 and 6 are silent, a repeated 5 is not said twice, and the jump
    // from 4 to 1 says only 1. Later cues likewise fire once: eliminated on the step from status 1
    // to 3, winner on the first frame with announcement 1.
    play(state, {{.phase = 1, .want = {attention}},
                 {.phase = 2},
                 {.phase = 3, .seconds = 7},
                 {.phase = 3, .seconds = 6},
                 {.phase = 3, .seconds = 5, .want = {Cue::count(5)}},
                 {.phase = 3, .seconds = 5},
                 {.phase = 3, .seconds = 4, .want = {Cue::count(4)}},
                 {.phase = 3, .seconds = 1, .want = {Cue::count(1)}},
                 {.phase = 3, .seconds = 0},
                 {.phase = 4, .seconds = 30, .status = 1, .want = {begin}},
                 {.phase = 4, .seconds = 11, .status = 1},
                 {.phase = 4, .seconds = 10, .status = 1, .want = {ten}},
                 {.phase = 4, .seconds = 9, .status = 3, .want = {eliminated}},
                 {.phase = 4, .seconds = 8, .status = 3},
                 {.phase = 5, .want = {ended}},
                 {.phase = 6, .announcement = 1, .want = {winner}},
                 {.phase = 6, .announcement = 1},
                 {.phase = 7}});
}

TEST(Announcer, FirstSeenInCountdownHasNoAttentionButCounts) {
    AnnouncerState state;
    // Dropping from 6 to 3 says just 3, without catching up on 5 and 4. A clock that moves back up
    // to 5 stays silent because a lower number was already said.
    play(state, {{.phase = 3, .seconds = 6},
                 {.phase = 3, .seconds = 3, .want = {Cue::count(3)}},
                 {.phase = 3, .seconds = 3},
                 {.phase = 3, .seconds = 5}});
}

TEST(Announcer, NotJoinedHearsOnlyTheAttention) {
    AnnouncerState state;
    play(state, {{.phase = 2, .joined = false, .want = {attention}},
                 {.phase = 3, .seconds = 4, .joined = false},
                 {.phase = 4, .seconds = 10, .joined = false},
                 {.phase = 5, .announcement = 1, .joined = false}});
}

TEST(Announcer, EnrollmentStraightToActiveHasNoBegin) {
    AnnouncerState state;
    play(state, {{.phase = 2, .want = {attention}},
                 {.phase = 4, .seconds = 60},
                 {.phase = 4, .seconds = 59}});
    // The skipped cue is marked done as well, so it cannot come late in a following frame.
    EXPECT_TRUE(state.begin_done);
}

TEST(Announcer, NoWinnerThenWinnerSaysNothingMore) {
    AnnouncerState state;
    // The first result settles the round: after announcement 2, a later 1 is ignored.
    play(state, {{.phase = 4, .seconds = 60},
                 {.phase = 5, .want = {ended}},
                 {.phase = 5, .announcement = 2, .want = {no_winner}},
                 {.phase = 6, .announcement = 1}});
}

TEST(Announcer, EndedAndWinnerInOneFrame) {
    AnnouncerState state;
    play(state,
         {{.phase = 3, .seconds = 9}, {.phase = 6, .announcement = 1, .want = {ended, winner}}});
}

TEST(Announcer, FirstSeenInResultsOrEnrollmentJumpingToResults) {
    AnnouncerState first;
    // Ended needs the round to have been seen in phase 3 or 4 first. Starting in phase 5 gives the
    // winner alone, and going from 2 to 5 gives nothing.
    play(first, {{.phase = 5, .announcement = 1, .want = {winner}}});
    AnnouncerState jumped;
    play(jumped, {{.phase = 2, .want = {attention}}, {.phase = 5, .announcement = 0}});
}

TEST(Announcer, EliminatedWithoutBeingSeenActiveIsSilent) {
    AnnouncerState state;
    // Status 3 on the first frame is no change from 1, so there is nothing to announce.
    play(state, {{.phase = 4, .seconds = 30, .status = 3},
                 {.phase = 4, .seconds = 29, .status = 3},
                 {.phase = 4, .seconds = 28}});
}

TEST(Announcer, TenSecondsOnlyAtEightToTen) {
    for (const std::uint64_t s : {7ULL, 11ULL}) {
        AnnouncerState state;
        play(state, {{.phase = 4, .seconds = s}});
    }
    AnnouncerState state;
    // Joining the clock at 8 still earns the cue, and 9 afterwards does not repeat it.
    play(state, {{.phase = 4, .seconds = 8, .want = {ten}}, {.phase = 4, .seconds = 9}});
}

TEST(Announcer, ResetsAndIgnores) {
    AnnouncerState state;
    // The closing phase 2 row is silent only if the ignored frames left r1 in place; a reset would
    // bring attention again.
    play(state, {{.phase = 2, .want = {attention}},
                 // A 97-byte id changes nothing; phases outside 1..7 neither.
                 {.phase = 2, .round = std::string(97, 'x')},
                 {.phase = 8},
                 {.phase = 0},
                 {.phase = 2}});
    EXPECT_EQ(state.round_id, "r1");
    play(state, {{.phase = 2, .active = false}});
    EXPECT_TRUE(state.round_id.empty());
    EXPECT_EQ(state.lowest_count, 0);
    // Attention for the same r1 shows that the inactive frame cleared what had been said. The
    // empty round id in the next call resets in the same way.
    play(state, {{.phase = 1, .want = {attention}}});
    play(state, {{.phase = 1, .round = "", .active = true}});
    EXPECT_TRUE(state.round_id.empty());
    // A new round restarts the counts.
    play(state, {{.phase = 3, .seconds = 2, .want = {Cue::count(2)}},
                 {.phase = 3, .seconds = 5, .want = {Cue::count(5)}, .round = "r2"}});
}

}  // namespace
