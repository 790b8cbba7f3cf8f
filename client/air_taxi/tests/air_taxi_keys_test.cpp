// The air-taxi keys against a recording command queue: calling, the picker's keys and mouse,
// boarding, skipping, what blocks them, the full queue and the unattended smoke run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/air_taxi/air_taxi.hpp"
#include "support/air_app.hpp"

namespace {

using namespace air_app;
using vehicle_app::vehicle;
using Strings = std::vector<std::string>;

constexpr const char* model = "vehicles/airtaxi.glb";

// A parked taxi (id 50) beside the player and `count` pads 100 m and more away, pad i at
// 100 + 10 i metres with id 900 + i.
class Picker : public ::testing::Test {
  protected:
    // Twenty pads are more than the sixteen rows, so the tests also cover the cut-off.
    void SetUp() override { place(20); }

    // The pads and the snapshot must be in place before the frame, since that frame works out
    // which taxi is ready.
    void place(std::size_t count) {
        std::vector<protocol::AirPad> pads;
        for (std::size_t i = 0; i < count; ++i)
            pads.push_back(pad(static_cast<std::uint32_t>(900 + i), "Pad " + std::to_string(i),
                               100.0F + 10.0F * static_cast<float>(i), 0.0F));
        // Listed farthest first: the picker orders them.
        std::reverse(pads.begin(), pads.end());
        app.mission().air_pads = pads;
        app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
        app.frame();
        ASSERT_TRUE(app.air().ready);
    }
    // A failed assertion in here ends only this helper, and the calling test goes on with the
    // picker closed.
    void open() {
        app.press({KeyCode::KeyV});
        ASSERT_TRUE(app.air().picker);
    }

    // The test framework builds a new fixture for each test, so no key state, selection or sent
    // request carries over.
    AirApp app;
};

TEST_F(Picker, SixteenRowsWrapAndDigitsReachTheFirstNine) {
    open();
    EXPECT_EQ(app.air().selected, 0U);
    // Going up from the first row lands on index 15, the last of the sixteen rows and not the last
    // of the twenty pads.
    app.press({KeyCode::ArrowUp});
    EXPECT_EQ(app.air().selected, 15U);
    app.press({KeyCode::ArrowDown});
    EXPECT_EQ(app.air().selected, 0U);
    app.press({KeyCode::ArrowDown});
    app.press({KeyCode::ArrowDown});
    EXPECT_EQ(app.air().selected, 2U);
    testing::internal::CaptureStdout();
    // The digit picks its row directly: 9 is index 8 and so pad 908, whatever the selection (here
    // 2) says.
    app.press({KeyCode::Digit9});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AIR_BOARD_REQUEST taxi=50 pad=908\n");
    // Reading the sent requests also clears them, as the later check in this test lists only the
    // second boarding.
    EXPECT_EQ(app.sent(), Strings{"board 50 908"});
    EXPECT_FALSE(app.air().picker);

    open();
    // Five steps up from row 0 pass 15, 14, 13 and 12 and stop at 11, a row that no digit reaches.
    for (int i = 0; i < 5; ++i)
        app.press({KeyCode::ArrowUp});
    app.press({KeyCode::Enter});
    EXPECT_EQ(app.sent(), Strings{"board 50 911"});
}

TEST_F(Picker, VClosesItAgainAndEscapeClosesItWithoutFocus) {
    open();
    app.press({KeyCode::KeyV});
    EXPECT_FALSE(app.air().picker);
    open();
    app.press({KeyCode::ArrowDown});
    app.press({KeyCode::KeyV});
    open();
    EXPECT_EQ(app.air().selected, 0U);  // opening starts at the first row
    // Without window focus the digit is ignored, so the picker stays open and nothing is sent, but
    // Escape still closes it.
    app.set_focused(false);
    app.press({KeyCode::Digit1});
    EXPECT_TRUE(app.air().picker);
    app.press({KeyCode::Escape});
    EXPECT_FALSE(app.air().picker);
    EXPECT_TRUE(app.sent().empty());
}

TEST(AirTaxiKeys, ThreeChoicesIgnoreDigitFiveAndEnterBoardsTheSelection) {
    AirApp app;
    app.mission().air_pads = {pad(1, "A", 100, 0), pad(2, "B", 200, 0), pad(3, "C", 300, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    app.frame();
    app.press({KeyCode::KeyV});
    app.press({KeyCode::ArrowDown});
    // There is no fifth row, so the key neither sends a request nor closes the picker.
    app.press({KeyCode::Digit5});
    EXPECT_TRUE(app.sent().empty());
    EXPECT_TRUE(app.air().picker);
    // With both keys in one frame Enter wins, and a single request goes out for the selected
    // second row instead of the first.
    app.press({KeyCode::Digit1, KeyCode::Enter});
    EXPECT_EQ(app.sent(), Strings{"board 50 2"});
}

TEST(AirTaxiKeys, TheTalkPanelHoldsDigitsAndEnterButNotEscapeArrowsOrClicks) {
    AirApp app;
    // The test adds this resource itself so that it can switch on who holds the keyboard.
    app.world().insert_resource(kovali::KeyboardOwner{});
    app.mission().air_pads = {pad(1, "A", 100, 0), pad(2, "B", 200, 0), pad(3, "C", 300, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    app.frame();
    app.press({KeyCode::KeyV});
    ASSERT_TRUE(app.air().picker);
    app.world().resource_mut<kovali::KeyboardOwner>().chat_typing = true;
    // Arrows still move the selection while the player types, because they write no text.
    app.press({KeyCode::ArrowDown});
    EXPECT_EQ(app.air().selected, 1U);
    // These four keys could belong to the typed message, so none of them may choose, call or
    // close.
    app.press({KeyCode::Digit1, KeyCode::Enter, KeyCode::KeyV, KeyCode::KeyK});
    EXPECT_TRUE(app.sent().empty());
    EXPECT_TRUE(app.air().picker);

    // A click on the third row boards it; hovering moves the selection.
    std::vector<vehicle_app::ecs::Entity> rows(3);
    for (auto [entity, row] :
         vehicle_app::ecs::Query<vehicle_app::ecs::Entity, const kovali::Row&>(app.world()))
        if (row.index < 3)
            rows[row.index] = entity;
    // The selection was moved to row 1 above, so a return to 0 proves that hovering sets it.
    app.world().insert(rows[0], engine::ui::Interaction::hovered);
    app.frame();
    EXPECT_EQ(app.air().selected, 0U);
    // The press on row 2 boards pad 3 although the selection is at row 0 and typing still holds
    // the keyboard.
    app.world().insert(rows[2], engine::ui::Interaction::pressed);
    app.frame();
    EXPECT_EQ(app.sent(), Strings{"board 50 3"});
    EXPECT_FALSE(app.air().picker);

    // Typing has to end first, or V would be held back and the picker would not open for the last
    // check.
    app.world().resource_mut<kovali::KeyboardOwner>().chat_typing = false;
    app.press({KeyCode::KeyV});
    // An open conversation, set without typing, does not hold Escape back either.
    app.world().resource_mut<kovali::KeyboardOwner>().conversation = 7;
    app.press({KeyCode::Escape});
    EXPECT_FALSE(app.air().picker);
}

TEST(AirTaxiKeys, PadsAllWithinSixtyMetresCloseThePickerAtOnce) {
    AirApp app;
    // The distances count from the taxi at x = 2. There is 61.9 m from the origin but 59.9 m from
    // the taxi, just under the limit, so no pad is left to offer.
    app.mission().air_pads = {pad(1, "Here", 30, 0), pad(2, "There", 61.9F, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    app.frame();
    // The frame that handles V leaves the picker open, and the following one finds nothing to
    // offer and closes it.
    app.press({KeyCode::KeyV});
    EXPECT_TRUE(app.air().picker);
    app.frame();
    EXPECT_FALSE(app.air().picker);
    EXPECT_TRUE(app.sent().empty());
}

TEST(AirTaxiKeys, KCallsUnlessARoundADriveOrAStageMissionHoldsThePlayer) {
    AirApp app;
    app.snapshot({}, 60);
    testing::internal::CaptureStdout();
    app.press({KeyCode::KeyK});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AIR_CALL_REQUEST\n");
    EXPECT_EQ(app.sent(), Strings{"call"});

    // Each block is lifted before the next is set, so every press of K below is stopped by one
    // cause alone. The empty list at the end covers all four presses.
    app.arcade().round.round_id = "round-3";
    app.press({KeyCode::KeyK});
    app.arcade().round.round_id.clear();
    app.world().insert_resource(kovali::Vehicles{.driving = 12});
    app.press({KeyCode::KeyK});
    app.world().insert_resource(kovali::Vehicles{});
    app.mission().view.emplace();
    // A mission outside the city blocks the call. One in the city does not, as the later press
    // with the flag set to true goes through.
    app.mission().view->city = false;
    app.press({KeyCode::KeyK});
    // Focus is taken away before the mission is changed to a city one, so that the next press has
    // just the missing focus against it.
    app.set_focused(false);
    app.mission().view->city = true;
    app.press({KeyCode::KeyK});
    EXPECT_TRUE(app.sent().empty());
    app.set_focused(true);
    app.press({KeyCode::KeyK});
    // A taxi already standing by is called again all the same.
    app.mission().air_pads = {pad(1, "A", 100, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 120);
    app.press({KeyCode::KeyK});
    // One call comes from the press after focus returned and one from the press beside the parked
    // taxi.
    EXPECT_EQ(app.sent(), (Strings{"call", "call"}));
}

TEST(AirTaxiKeys, AFullQueueDropsTheRequestWithoutItsLine) {
    AirApp app;
    app.mission().air_pads = {pad(1, "A", 100, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    app.frame();
    app.press({KeyCode::KeyV});
    // The picker is opened before the queue starts to refuse, so both requests below, the call and
    // the boarding, meet a full queue.
    app.net().refuse(true);
    testing::internal::CaptureStdout();
    app.press({KeyCode::KeyK});
    app.press({KeyCode::Digit1});
    // The console line is printed only for a request that the queue took, so a log never shows one
    // that was lost.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(app.air().picker);  // the choice was made; only its request was lost
    app.net().refuse(false);
    EXPECT_TRUE(app.sent().empty());
}

TEST(AirTaxiKeys, VAboardSkipsOnlyWhenTheRideAllowsIt) {
    AirApp app;
    app.mission().air_pads = {pad(1, "A", 100, 0)};
    app.snapshot({vehicle(50, model, {0, 30, 0}, taxi_state("flying", {1}))}, 60);
    app.frame();
    ASSERT_TRUE(app.air().ride);
    // Two sources work together here: the snapshot's taxi makes the player a passenger, while the
    // permission to skip comes from the mission's own ride record.
    protocol::AirRide ride;
    ride.phase = "flying";
    ride.can_skip = false;
    app.mission().air = ride;
    // In the air V neither skips without permission nor opens the picker, and K does not call a
    // second taxi.
    app.press({KeyCode::KeyV, KeyCode::KeyK});
    EXPECT_TRUE(app.sent().empty());
    app.mission().air->can_skip = true;
    app.press({KeyCode::KeyV});
    EXPECT_EQ(app.sent(), Strings{"skip"});
    EXPECT_FALSE(app.air().picker);
}

TEST(AirTaxiKeys, WithoutASessionNothingIsSent) {
    AirApp app;
    // The keys must cope with a missing bridge resource, which here means doing nothing and
    // printing nothing.
    app.world().remove_resource<kovali::network::Bridge>();
    testing::internal::CaptureStdout();
    app.press({KeyCode::KeyK});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Builds a configuration for the unattended run; the id chooses the pad to board for, and 0 asks
// for the call alone.
kovali::Config smoke_for(std::uint32_t pad_id) {
    kovali::Config config;
    config.smoke_air = pad_id;
    return config;
}

TEST(AirTaxiSmoke, PadZeroOnlyCalls) {
    AirApp app(smoke_for(0));
    app.frame();
    EXPECT_TRUE(app.sent().empty());  // no pads listed yet
    app.mission().air_pads = {pad(1, "A", 100, 0)};
    // Capturing starts before the snapshot, so the line about the ready taxi belongs to the
    // expected output.
    testing::internal::CaptureStdout();
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    // Ten seconds pass beside a ready taxi, yet one call is all that may go out.
    for (int i = 0; i < 10; ++i)
        app.frame(1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AIR_TAXI_READY id=50\nAIR_SMOKE called\n");
    EXPECT_EQ(app.sent(), Strings{"call"});
}

TEST(AirTaxiSmoke, APadIdBoardsEveryFourSecondsUntilAboard) {
    AirApp app(smoke_for(7));
    app.mission().air_pads = {pad(7, "A", 100, 0)};
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
    testing::internal::CaptureStdout();
    // Ten frames of one second have room for three boarding requests four seconds apart. The call
    // goes out once, before the first of them.
    for (int i = 0; i < 10; ++i)
        app.frame(1.0);
    // The passenger list now holds the player, which ends the repeating: the next ten seconds add
    // the one line about being aboard and no request.
    app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("doors", {1}))}, 660);
    for (int i = 0; i < 10; ++i)
        app.frame(1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AIR_TAXI_READY id=50\n"
              "AIR_SMOKE called\n"
              "AIR_BOARD_REQUEST taxi=50 pad=7\n"
              "AIR_BOARD_REQUEST taxi=50 pad=7\n"
              "AIR_BOARD_REQUEST taxi=50 pad=7\n"
              "AIR_SMOKE aboard\n");
    EXPECT_EQ(app.sent(), (Strings{"call", "board 50 7", "board 50 7", "board 50 7"}));
}

}  // namespace
