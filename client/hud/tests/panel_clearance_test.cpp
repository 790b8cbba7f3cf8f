#include "kovali/hud/panel_clearance.hpp"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace clear = kovali::panel_clearance;

TEST(PanelClearance, APanelMovesPastTheObstaclesInItsOwnColumnsOnly) {
    // The standings, 18 to 200 px across, 150 px from the top; the minimap reaches down to 200
    // and the place card to 266 in the same columns.
    const clear::Obstacle minimap{{18, 200}, 200};
    const clear::Obstacle card{{18, 180}, 266};
    const clear::Obstacle beside{{210, 400}, 500};
    struct Row {
        const char* name;
        std::vector<clear::Obstacle> obstacles;
        float offset;
    };
    const Row rows[] = {
        {"nothing in the way", {}, 150},
        {"the minimap", {minimap}, 208},
        {"the minimap and the card", {minimap, card}, 274},
        {"the card first", {card, minimap}, 274},
        {"a panel beside it", {beside}, 150},
        {"touching edges only", {{{200, 300}, 500}}, 150},
        {"an obstacle short of its own place", {{{18, 200}, 100}}, 150},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(clear::offset(150, {18, 200}, row.obstacles), row.offset) << row.name;
}

TEST(PanelClearance, APanelMovesPastTheBlocksItWouldOverlapWhereItStands) {
    // The games strip of a 960 x 600 window: 269 to 691 px across, 93 px tall, 157 px from the
    // top below the vitals panel; the invitation in the right column from 140 to 402 px.
    const clear::Block invitation{{574, 938}, {140, 402}};
    const clear::Block announcer{{230, 470}, {486, 548}};
    struct Row {
        const char* name;
        std::vector<clear::Block> blocks;
        float from;
        float offset;
    };
    const Row rows[] = {
        {"nothing in the way", {}, 157, 157},
        {"the invitation in its columns and rows", {invitation}, 157, 410},
        {"the invitation further down (a large window)", {{{893, 1257}, {340, 600}}}, 157, 157},
        {"the invitation beside it", {{{700, 938}, {140, 402}}}, 157, 157},
        {"touching rows only", {{{574, 938}, {250, 402}}}, 157, 157},
        {"past one block into the next", {invitation, announcer}, 157, 556},
        {"a block it has already passed", {announcer, invitation}, 157, 410},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(clear::past(row.from, 93, {269, 691}, row.blocks), row.offset) << row.name;
}

TEST(PanelClearance, TheJoinCardTakesItsBoxFromThePromptRowAndTheWidget) {
    // The show's join card centred at the foot of a window, 760 px wide at most and 176 px
    // tall, above the announcer bar (its bottom 122 px above the window's); the prompt row from
    // 46 % of the width to 150 px from the right, 66 px above the bottom, as tall as its chips
    // (36 px, or 100 px where their labels wrap in a narrow row); the closed companion widget,
    // 120 px wide, 18 px from the right.
    struct Row {
        const char* window;
        float width;
        float height;
        float chips;
        bool yields;
        float widget_bottom;
    };
    const Row rows[] = {
        {"1920 x 1080", 1920, 1080, 36, false, 18},
        {"1280 x 800", 1280, 800, 36, false, 18},
        {"1100 x 700: the widget beside the card", 1100, 700, 36, false, 18},
        {"1036 x 700: the widget's left edge on the card's right edge", 1036, 700, 36, false, 18},
        {"1034 x 700: the widget one pixel under the card", 1034, 700, 36, false, 306},
        {"1024 x 768 with chips on one line", 1024, 768, 36, false, 306},
        {"1024 x 768 with wrapped chips", 1024, 768, 100, true, 306},
        {"960 x 600", 960, 600, 100, true, 306},
        {"960 x 600, chips reaching the card's bottom edge", 960, 600, 56, false, 306},
        {"960 x 600, chips a pixel over it", 960, 600, 57, true, 306},
    };
    for (const Row& row : rows) {
        const float card_width = row.width - 36 < 760 ? row.width - 36 : 760;
        const float card_left = (row.width - card_width) / 2;
        const clear::Box card{card_left, row.height - 298, card_left + card_width,
                              row.height - 122};
        const clear::Box prompts{0.46F * row.width, row.height - 66 - row.chips, row.width - 150,
                                 row.height - 66};
        EXPECT_EQ(clear::yields(prompts, card), row.yields) << row.window;
        const clear::Span widget{row.width - 138, row.width - 18};
        EXPECT_FLOAT_EQ(clear::widget_bottom(row.height, widget, card), row.widget_bottom)
            << row.window;
        EXPECT_FLOAT_EQ(clear::widget_bottom(row.height, widget, std::nullopt), 18)
            << row.window << " without the card";
    }
}

}  // namespace
