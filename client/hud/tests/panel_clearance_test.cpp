#include "kovali/hud/panel_clearance.hpp"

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

}  // namespace
