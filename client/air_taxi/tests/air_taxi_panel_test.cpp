// The air-taxi panels: the picker's rows, numbers, texts and highlight, and the status chip's
// lines and visibility.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/air_taxi/air_taxi.hpp"
#include "support/air_app.hpp"

namespace {

using namespace air_app;
using vehicle_app::vehicle;
namespace ecs = vehicle_app::ecs;
namespace ui = engine::ui;

constexpr const char* model = "vehicles/airtaxi.glb";

// Reads the first span only and treats a text without spans as empty.
std::string text_of(const ui::Text& text) {
    return text.spans.empty() ? "" : text.spans[0].text;
}

class Panels : public ::testing::Test {
  protected:
    // Pad i costs i credits and lies at 120 + 100 i metres, so each row has its own text and row 0
    // shows none for the price. The frame makes the parked taxi ready before a test presses V.
    Panels() {
        for (std::uint32_t i = 0; i < 12; ++i)
            pads.push_back(pad(700 + i, "Pad " + std::to_string(i),
                               120.0F + 100.0F * static_cast<float>(i), 0.0F, i));
        app.mission().air_pads = pads;
        app.snapshot({vehicle(50, model, {2, 0, 0}, taxi_state("parked"))}, 60);
        app.frame();
    }

    // Looks at the picker for true and at the status chip for false. The first match decides, and
    // inherited visibility counts as shown.
    bool shown(bool picker) {
        if (picker)
            for (const auto& v :
                 ecs::Query<const ui::UiVisibility&, ecs::With<kovali::Picker>>(app.world()))
                return v.value == ui::Visibility::inherited;
        for (const auto& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<kovali::StatusChip>>(app.world()))
            return v.value == ui::Visibility::inherited;
        return false;
    }
    // Part 0 is the row's number, 1 the pad's name and 2 its offer. The question mark stands for a
    // row or part that was not found, which keeps it apart from an empty text.
    std::string row_text(std::size_t row, std::size_t part) {
        for (auto [text, id] : ecs::Query<const ui::Text&, const kovali::RowText&>(app.world()))
            if (id.row == row && id.part == part)
                return text_of(text);
        return "?";
    }
    std::string line(std::size_t index) {
        for (auto [text, id] : ecs::Query<const ui::Text&, const kovali::StatusLine&>(app.world()))
            if (id.line == index)
                return text_of(text);
        return "?";
    }
    struct RowLook {
        bool displayed;
        bool highlighted;
    };
    // A row is hidden through its display mode and highlighted by a background that is not fully
    // transparent. An unknown index gives false for both.
    RowLook row(std::size_t index) {
        for (auto [node, background, id] :
             ecs::Query<const ui::Node&, const ui::BackgroundColor&, const kovali::Row&>(
                 app.world()))
            if (id.index == index)
                return {node.display == ui::Display::flex, background.color.a > 0.0F};
        return {false, false};
    }

    AirApp app;
    std::vector<protocol::AirPad> pads;
};

TEST_F(Panels, TwelveChoicesNumberTheFirstNineRowsAndHideTheLastFour) {
    EXPECT_FALSE(shown(true));
    app.press({KeyCode::KeyV});
    EXPECT_TRUE(shown(true));
    // All sixteen rows exist all the time, so the four unused ones are checked for being hidden
    // and empty too. Rows 9 to 11 are shown without a number, as no digit key reaches them.
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).displayed, i < 12);
        EXPECT_EQ(row(i).highlighted, i == 0);
        EXPECT_EQ(row_text(i, 0), i < 9 ? std::to_string(i + 1) : "");
        EXPECT_EQ(row_text(i, 1), i < 12 ? "Pad " + std::to_string(i) : "");
    }
    // Distances count from the taxi at x = 2 and are then rounded: 118 m reads 120 m, 218 m reads
    // 220 m and 1218 m reads 1.2 km.
    EXPECT_EQ(row_text(0, 2), "120 m");
    EXPECT_EQ(row_text(1, 2), "220 m   1 credit");
    EXPECT_EQ(row_text(11, 2), "1.2 km   11 credits");
    // Wrapping uses the number of choices, so going up from row 0 reaches 11 and not the hidden
    // row 15.
    app.press({KeyCode::ArrowUp});
    EXPECT_TRUE(row(11).highlighted);
    EXPECT_FALSE(row(0).highlighted);
    app.press({KeyCode::Escape});
    EXPECT_FALSE(shown(true));
    // Closing also clears the rows, so no old name is left behind for the next opening.
    EXPECT_FALSE(row(0).displayed);
    EXPECT_EQ(row_text(0, 1), "");
}

TEST_F(Panels, WalkingAwayHidesThePickerInTheSameFrame) {
    app.press({KeyCode::KeyV});
    ASSERT_TRUE(shown(true));
    app.stand_at({30, 0, 0});
    // A single frame has to notice that the taxi is out of reach, close the picker and update its
    // visibility, so the drawing step must come after the closing one.
    app.frame();
    EXPECT_FALSE(shown(true));
}

TEST_F(Panels, TheChipTellsTheRideUnlessTheHudIsHidden) {
    EXPECT_FALSE(shown(false));
    protocol::AirRide ride;
    ride.phase = "doors";
    ride.destination = "Harbour";
    // The mission's ride record alone feeds the chip; the only taxi in the snapshot is still
    // parked with nobody aboard.
    app.mission().air = ride;
    app.frame();
    EXPECT_TRUE(shown(false));
    EXPECT_EQ(line(0), "TO HARBOUR");
    EXPECT_EQ(line(1), "Door closing");

    app.mission().air->phase = "waiting";
    app.mission().air->x = 0.0F;
    // The chip works out the 240 m itself from the ride's position and the player's.
    app.mission().air->z = 240.0F;
    app.frame();
    EXPECT_EQ(line(0), "AIR TAXI WAITING");
    EXPECT_EQ(line(1), "240 m away: walk up to it and press V");

    kovali::hud_visibility::Preference hidden;
    hidden.shown = false;
    // The ride stays the same while the preference changes, so the chip must come back by itself
    // once the HUD is shown again.
    app.world().insert_resource(std::move(hidden));
    app.frame();
    EXPECT_FALSE(shown(false));
    app.world().resource_mut<kovali::hud_visibility::Preference>().shown = true;
    app.frame();
    EXPECT_TRUE(shown(false));

    // A phase without a status row gives an empty headline, and that hides the chip.
    app.mission().air->phase = "taxiing";
    app.frame();
    EXPECT_FALSE(shown(false));
    EXPECT_EQ(line(0), "");
    app.mission().air->phase = "coming";
    // The phase "coming" would show the chip again, so it is the world not being ready that keeps
    // it hidden.
    app.state().world_ready = false;
    app.frame();
    EXPECT_FALSE(shown(false));
}

}  // namespace
