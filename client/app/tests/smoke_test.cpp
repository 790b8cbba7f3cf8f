/*
 * Tests the diagnostic run from its timing to its verdict. The timing is a pure decision: given
 * the state so far, the time, the length and whether a screenshot is wanted, it says what this
 * frame must do, so the tables need no clock and no rendering. The summary tests fill in a result,
 * compare the printed lines and check which conditions make a run count as passed. The last test
 * writes screenshots to disk and reads them back.
 */
#include "kovali/app/smoke.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "kovali/app/smoke_system.hpp"
#include "kovali/kernel/screenshot_file.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

using kovali::ScreenshotOutcome;
using kovali::Smoke;
using kovali::smoke::decide;

// One frame of the decision: the state before, the time, the options, and what must happen.
struct FrameCase {
    const char* name;
    // Each row supplies the state directly, so a case late in a run does not depend on the frames
    // before it.
    Smoke before;
    double t;
    // No value means a run without a set length, which is different from a length of zero.
    std::optional<double> seconds;
    bool path;
    // The last two are compared only in rows that end the run; elsewhere their false is a filler.
    bool request, step_done, end, good, timed_out;
};

class SmokeDecision : public testing::TestWithParam<FrameCase> {};

TEST_P(SmokeDecision, Frame) {
    const FrameCase& c = GetParam();
    const auto frame = decide(c.before, c.t, c.seconds, c.path);
    EXPECT_EQ(frame.request_screenshot, c.request);
    EXPECT_EQ(frame.finish_screenshot_step, c.step_done);
    EXPECT_EQ(frame.end, c.end);
    // Whether the screenshot was good or timed out has a meaning only in the frame that ends the
    // run.
    if (c.end) {
        EXPECT_EQ(frame.screenshot_good, c.good);
        EXPECT_EQ(frame.timed_out, c.timed_out);
    }
}

// State after a screenshot was requested at the given time: the step is done, the run is not
// finished, and the outcome is the caller's.
Smoke requested(double at, ScreenshotOutcome outcome) {
    return {at, true, false, outcome};
}
// State after the screenshot step passed with no screenshot wanted, hence without a request time.
Smoke stepped() {
    return {std::nullopt, true, false, ScreenshotOutcome::Pending};
}

// The rows place the step 2 s before the end, but not before 2 s: 18 for a length of 20, and 2 for
// a length of 1. A pending save gets 15 s from the request or from the asked end, whichever is
// later. Requested at 18.2 in a run of 20, it still waits at 34.9, past 33.2, and gives up at 35.
// Requested at 2.01 in a run of 1, it gives up by 17.02, not at 16.
INSTANTIATE_TEST_SUITE_P(
    Table, SmokeDecision,
    testing::Values(
        // S = 20 without a screenshot: the step passes at 18 s, the end comes at 20 s.
        FrameCase{"NoShotBefore18", {}, 17.9, 20.0, false, false, false, false, false, false},
        FrameCase{"NoShotStepAfter18", {}, 18.01, 20.0, false, false, true, false, false, false},
        FrameCase{"NoShotEndAt20", stepped(), 20.0, 20.0, false, false, false, true, true, false},
        // S = 20 with a screenshot: requested strictly after 18 s, the end waits for the save.
        FrameCase{"ShotNotAt18", {}, 18.0, 20.0, true, false, false, false, false, false},
        FrameCase{"ShotRequestAfter18", {}, 18.2, 20.0, true, true, true, false, false, false},
        FrameCase{"ShotSavedEnds", requested(18.2, ScreenshotOutcome::Saved), 20.0, 20.0, true,
                  false, false, true, true, false},
        FrameCase{"ShotFailedEnds", requested(18.2, ScreenshotOutcome::Failed), 20.0, 20.0, true,
                  false, false, true, false, false},
        FrameCase{"ShotPendingWaits", requested(18.2, ScreenshotOutcome::Pending), 34.9, 20.0, true,
                  false, false, false, false, false},
        FrameCase{"ShotPendingTimesOut", requested(18.2, ScreenshotOutcome::Pending), 35.0, 20.0,
                  true, false, false, true, false, true},
        // S = 1: the screenshot only after 2 s, the wait counted from the request.
        FrameCase{"OneSecondShotAfterTwo", {}, 1.5, 1.0, true, false, false, false, false, false},
        FrameCase{"OneSecondRequest", {}, 2.01, 1.0, true, true, true, false, false, false},
        FrameCase{"OneSecondWaitsFromRequest", requested(2.01, ScreenshotOutcome::Pending), 16.5,
                  1.0, true, false, false, false, false, false},
        FrameCase{"OneSecondTimesOut", requested(2.01, ScreenshotOutcome::Pending), 17.02, 1.0,
                  true, false, false, true, false, true},
        // S = 0 ends in the first frame; a finished run prints nothing more.
        FrameCase{"ZeroEndsAtOnce", {}, 0.0, 0.0, false, false, false, true, true, false},
        FrameCase{"FinishedStaysQuiet",
                  {std::nullopt, true, true, ScreenshotOutcome::Pending},
                  30.0,
                  20.0,
                  false,
                  false,
                  false,
                  false,
                  false,
                  false},
        // Without a run length: a screenshot at 6 s and no end.
        FrameCase{
            "NoLengthShotAtSix", {}, 6.1, std::nullopt, true, true, true, false, false, false},
        FrameCase{"NoLengthNeverEnds", requested(6.1, ScreenshotOutcome::Saved), 1000.0,
                  std::nullopt, true, false, false, false, false, false}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// A run whose errand ends early ends 2 s after it, taking its screenshot as the errand ends; the
// length asked for still bounds it, and a run without a length never ends by it.
TEST(SmokeLength, AnErrandDoneEndsTheRunSooner) {
    using kovali::smoke::run_length;
    struct Case {
        std::optional<double> seconds, done_at, length;
    };
    // Done at 23 gives 23 + 2 = 25, earlier than 170, so 25 holds. Done at 30 would give 32, so
    // the asked 20 stays. Without a length the result has none either, whenever the errand was
    // done.
    for (const Case& c : {Case{170.0, std::nullopt, 170.0}, Case{170.0, 23.0, 25.0},
                          Case{20.0, 30.0, 20.0}, Case{std::nullopt, 23.0, std::nullopt}})
        EXPECT_EQ(run_length(c.seconds, c.done_at), c.length)
            << c.seconds.value_or(-1) << " " << c.done_at.value_or(-1);
    const Smoke done{};
    // With the length cut to 25 the screenshot step falls at 23, so the frame at 23.1 already asks
    // for it but does not end the run.
    const auto shot = decide(done, 23.1, run_length(170.0, 23.0), true);
    EXPECT_TRUE(shot.request_screenshot);
    EXPECT_FALSE(shot.end);
    const Smoke saved = {23.1, true, false, ScreenshotOutcome::Saved};
    EXPECT_TRUE(decide(saved, 25.0, run_length(170.0, 23.0), true).end);
}

// A result that passes once the assets are marked ready. That flag is left false on purpose: the
// tests of the verdict set it themselves, while the test of the printed lines expects the false.
kovali::smoke::Summary good_summary() {
    kovali::smoke::Summary s;
    s.connected = true;
    s.snapshots = 40;
    s.players = 1;
    s.avatars_ready = 1;
    s.animated_frames = 100;
    s.spring_steps = 50;
    return s;
}

TEST(SmokeSummary, TheTalkPanelAndCompanionCountsFillTheirLines) {
    kovali::NpcUi npc;
    npc.replies = 2;
    npc.audio_started = 1;
    // Queued, played and underrun samples, in the order in which the line prints them.
    npc.last_stats = {7200, 7100, 240};
    kovali::Muse muse;
    muse.matched_replies = 3;
    muse.portrait_ready = true;
    auto s = good_summary();
    s.assets_ready = true;
    kovali::smoke::add_conversation(s, &npc, &muse);
    EXPECT_EQ(kovali::smoke::summary_lines(s)[4],
              "NPC_SMOKE replies=2 audio_started=1 queued_samples=7200 played_samples=7100 "
              "underrun_samples=240");
    EXPECT_EQ(s.muse_text_replies, 3U);
    // The last of the four checks asks for the companion, which needs both the counted replies and
    // the finished portrait set above.
    EXPECT_TRUE(kovali::smoke::succeeded(s, {true, false, false, true}));

    auto absent = good_summary();
    absent.assets_ready = true;
    // Null stands for a panel or companion that is not there. The counts then stay at zero, so the
    // run fails the companion check instead of crashing.
    kovali::smoke::add_conversation(absent, nullptr, nullptr);
    EXPECT_FALSE(kovali::smoke::succeeded(absent, {true, false, false, true}))
        << "no companion reply counted";
}

TEST(SmokeSummary, LinesInOrderWithTheirForms) {
    auto s = good_summary();
    // Quote and newline come out escaped, which keeps the summary on one line and the quoted field
    // readable to a parser.
    s.asset_error = "bad \"x\"\n";
    // Fractions are printed with three decimals, so 12.34567 is rounded to 12.346.
    s.hour = 12.34567;
    s.ready = 40;
    s.planned = 52;
    const auto lines = kovali::smoke::summary_lines(s);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(
        lines[0],
        "SMOKE_SUMMARY connected=true snapshots=40 server_tick=0 players=1 avatars_ready=1 "
        "animated_bones=0 animated_frames=100 spring_chains=0 spring_joints=0 "
        "spring_steps=50 invalid_springs=0 assets_ready=false asset_error=\"bad \\\"x\\\"\\n\"");
    EXPECT_EQ(lines[1],
              "ENVIRONMENT_SMOKE atmospheric=false day_night=false weather=false hour=12.346 "
              "precipitation=0.000 cloud_cover=0.000 wetness=0.000");
    EXPECT_EQ(lines[2],
              "CITY_VISUALS_SUMMARY imported_accents=0 active_accents=0 local_probes=0 "
              "pending_blends=0 reflections=\"\"");
    EXPECT_EQ(lines[3], "SCREENSHOT_SMOKE requested=false saved=false timed_out=false");
    EXPECT_TRUE(lines[4].starts_with("NPC_SMOKE replies=0 "));
    EXPECT_TRUE(lines[5].starts_with("CHAT_SMOKE said=0 "));
    EXPECT_NE(lines[6].find(" ready=40/52 "), std::string::npos) << lines[6];

    // Adding the chunk part puts its line at index 1 and moves the later ones down by one; code
    // that picks lines by index has to allow for that.
    s.chunks.emplace();
    const auto regional = kovali::smoke::summary_lines(s);
    ASSERT_EQ(regional.size(), 8u);
    EXPECT_TRUE(regional[1].starts_with("WORLD_CHUNKS_SUMMARY resident=0 ")) << regional[1];
}

struct ConditionCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; they get
    // all they change through the two references.
    void (*change)(kovali::smoke::Summary&, kovali::smoke::Checks&);
};

class SmokeConditions : public testing::TestWithParam<ConditionCase> {};

TEST_P(SmokeConditions, OneFailingConditionFailsTheRun) {
    auto s = good_summary();
    s.assets_ready = true;
    kovali::smoke::Checks checks{.screenshot_good = true};
    // The run must pass before the change. Otherwise the failure below could come from something
    // else and the row would prove nothing.
    ASSERT_TRUE(kovali::smoke::succeeded(s, checks));
    GetParam().change(s, checks);
    EXPECT_FALSE(kovali::smoke::succeeded(s, checks));
}

using S = kovali::smoke::Summary;
using C = kovali::smoke::Checks;
// Each row spoils the passing run in its own way. Some do it by a mismatch: two players against
// one ready avatar fails although both counts are valid, and a chunk part counts as not ready
// until its flag is set.
INSTANTIATE_TEST_SUITE_P(
    Each, SmokeConditions,
    testing::Values(ConditionCase{"Screenshot", [](S&, C& c) { c.screenshot_good = false; }},
                    ConditionCase{"NotConnected", [](S& s, C&) { s.connected = false; }},
                    ConditionCase{"NoSnapshots", [](S& s, C&) { s.snapshots = 0; }},
                    ConditionCase{"AssetsNotReady", [](S& s, C&) { s.assets_ready = false; }},
                    ConditionCase{"AvatarMissing", [](S& s, C&) { s.players = 2; }},
                    ConditionCase{"NoFrames", [](S& s, C&) { s.animated_frames = 0; }},
                    ConditionCase{"NoSpringSteps", [](S& s, C&) { s.spring_steps = 0; }},
                    ConditionCase{"InvalidSprings", [](S& s, C&) { s.invalid_springs = 1; }},
                    ConditionCase{"AssetError", [](S& s, C&) { s.asset_error = "x"; }},
                    ConditionCase{"StreamFailed", [](S& s, C&) { s.failed = 1; }},
                    ConditionCase{"ChunksNotReady", [](S& s, C&) { s.chunks.emplace(); }},
                    ConditionCase{"TourTwoVisits",
                                  [](S& s, C& c) {
                                      c.smoke_city = true;
                                      s.tour_complete = true;
                                      // The tour is marked complete, but two visits are too few;
                                      // the passing run further down has three.
                                      s.visits = 2;
                                  }},
                    ConditionCase{"NoChatReply", [](S&, C& c) { c.smoke_npc = true; }},
                    ConditionCase{"NoPortrait",
                                  [](S& s, C& c) {
                                      c.smoke_muse = true;
                                      s.muse_text_replies = 1;
                                  }}),
    [](const testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

TEST(SmokeConditions, RegionalWorldAndOptionsThatHold) {
    auto s = good_summary();
    s.assets_ready = true;
    s.chunks.emplace();
    s.chunks->local_scene_ready = true;
    // Everything planned has arrived. With the chunk part present, this run also covers the
    // regional conditions.
    s.planned = s.ready = 52;
    s.tour_complete = true;
    s.visits = 3;
    s.tour_regions = s.atlas_regions = 4;
    s.chat_replies = 1;
    s.muse_text_replies = 2;
    s.muse_portrait_ready = true;
    EXPECT_TRUE(kovali::smoke::succeeded(s, {true, true, true, true}));
    // Three of the atlas's four regions were toured, so the city check fails although the tour is
    // complete and has its three visits.
    s.tour_regions = 3;
    EXPECT_FALSE(kovali::smoke::succeeded(s, {true, true, true, true}));
}

TEST(ScreenshotFile, WritesByExtension) {
    ScratchFolder scratch;
    const std::uint32_t w = 4, h = 2;
    std::vector<std::uint8_t> rgba;
    // Eight pixels of four bytes each, 32 bytes in all, the size that a 4 by 2 image needs.
    for (std::uint32_t i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {110, 158, 199, 255});
    // The upper-case name shows that the case of the extension does not matter.
    for (const char* name : {"shot.png", "shot.JPG", "shot.jpeg"}) {
        const auto path = scratch.path() / name;
        ASSERT_TRUE(kovali::smoke::save_screenshot(path, w, h, rgba)) << name;
        int x = 0, y = 0, n = 0;
        // The 3 asks for three channels in the returned pixels, while n reports how many the file
        // itself has. That is why n can prove that no alpha was written.
        unsigned char* pixels = stbi_load(path.c_str(), &x, &y, &n, 3);
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(x, 4);
        EXPECT_EQ(y, 2);
        EXPECT_EQ(n, 3) << "alpha is dropped";
        // JPEG is lossy, so the colour may be off by a few steps; the same tolerance serves all
        // three names.
        EXPECT_NEAR(pixels[0], 110, 3);
        EXPECT_NEAR(pixels[2], 199, 3);
        stbi_image_free(pixels);
    }
    // An extension without an encoder is an error and must not leave a file behind.
    const auto bmp = kovali::smoke::save_screenshot(scratch.path() / "shot.bmp", w, h, rgba);
    ASSERT_FALSE(bmp);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "shot.bmp"));
    // The missing directories are not created; the save fails.
    EXPECT_FALSE(
        kovali::smoke::save_screenshot(scratch.path() / "no/such/dir/shot.png", w, h, rgba));
    // Only 8 of the 32 bytes are handed over, so the size must be refused before pixels are read
    // past the end.
    EXPECT_FALSE(
        kovali::smoke::save_screenshot(scratch.path() / "short.png", w, h, {rgba.data(), 8}));
}

}  // namespace
