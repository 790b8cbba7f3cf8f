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

}  // namespace
