// How far a drawn box reaches from the camera, and which blended batches lie behind the rest.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/render/draw_reach.hpp>

namespace engine::render {
namespace {

// Checks the nearest and farthest distance from a point to a transformed box, and then how such
// reaches decide which blended batches can be drawn ahead of the rest. The first part compares
// box_reach with distances worked out by hand. The second gives batches_behind_the_rest lists of
// reaches in draw order and expects the length of the leading run that lies wholly behind what
// follows.
TEST(DrawReach, BoxReachesFromItsNearestToItsFarthestPoint) {
    // The rotation applies first, about the plane's own centre and the y axis, so the plane stays
    // level at height 550.
    const glm::mat4 turned_plane =
        glm::rotate(glm::translate(glm::mat4(1.0F), glm::vec3(10.0F, 550.0F, -20.0F)), 1.13F,
                    glm::vec3(0.0F, 1.0F, 0.0F));
    glm::mat4 sheared(1.0F);
    // glm indexes by column, so this adds y to x. The axes are no longer perpendicular, and the
    // expected reach is that of a sphere: half diagonal 5 times the longest column 1.4142 is 7.07,
    // giving 12.93 to 27.07.
    sheared[1][0] = 1.0F;
    struct Case {
        const char* name;
        glm::mat4 model;
        // Centre and half extents are in the model's own space: scaled by 2, centre 1 and half
        // extent 1 span x from 0 to 4, which is 6 to 10 away from x = 10.
        glm::vec3 centre;
        glm::vec3 half_extents;
        glm::vec3 from;
        float nearest;
        float farthest;
    };
    const Case cases[] = {
        {"unit box beside",
         glm::mat4(1.0F),
         {0, 0, 0},
         {1, 1, 1},
         {3, 0, 0},
         2.0F,
         std::sqrt(18.0F)},
        {"inside",
         glm::mat4(1.0F),
         {0, 0, 0},
         {1, 1, 1},
         {0.5F, 0, 0},
         0.0F,
         std::sqrt(1.5F * 1.5F + 2.0F)},
        {"off-centre box, scaled",
         glm::scale(glm::mat4(1.0F), glm::vec3(2.0F)),
         {1, 0, 0},
         {1, 1, 1},
         {10, 0, 0},
         6.0F,
         std::sqrt(10.0F * 10.0F + 8.0F)},
        // A cloud layer high above: its sphere would hold the camera, its box does not.
        {"flat layer overhead, turned",
         turned_plane,
         {0, 0, 0},
         {2500, 0, 2500},
         {10, 0, -20},
         550.0F,
         std::sqrt(2.0F * 2500.0F * 2500.0F + 550.0F * 550.0F)},
        {"sheared: the sphere",
         sheared,
         {0, 0, 0},
         {3, 0, 4},
         {20, 0, 0},
         20.0F - 5.0F * 1.4142135F,
         20.0F + 5.0F * 1.4142135F},
    };
    for (const Case& c : cases) {
        const Reach r = box_reach(c.model, c.centre, c.half_extents, c.from);
        // The tolerance grows with the distance but stays at 0.001 when the point is inside and
        // the nearest distance is 0.
        EXPECT_NEAR(r.nearest, c.nearest, 1e-3F * (1.0F + c.nearest)) << c.name;
        EXPECT_NEAR(r.farthest, c.farthest, 1e-3F * (1.0F + c.farthest)) << c.name;
    }
}

TEST(DrawReach, OnlyBatchesBehindEverythingAfterThemGoFirst) {
    struct Case {
        const char* name;
        std::vector<Reach> batches;
        // How far everything outside the batch list reaches; 0 when there is nothing else.
        float rest_farthest;
        std::uint32_t behind;
    };
    // In the last case two batches cannot go first, since the second starts at 550 and the third
    // reaches 600. One can: it starts at 900, beyond 800, 600 and 30.
    const Case cases[] = {
        {"nothing blended", {}, 50.0F, 0},
        {"two layers, then rain at the camera", {{900, 3000}, {550, 2600}, {0, 30}}, 40.0F, 2},
        {"layers alone", {{900, 3000}, {550, 2600}}, 0.0F, 2},
        {"glass beyond the layers", {{900, 3000}, {550, 2600}}, 5000.0F, 0},
        {"layers that overlap each other in depth stay together",
         {{500, 900}, {600, 700}},
         0.0F,
         2},
        // Their order among themselves is kept: only what is left must lie in front.
        {"a later batch reaching behind the first", {{500, 900}, {100, 1000}}, 0.0F, 2},
        {"a later batch reaching into the second", {{900, 3000}, {550, 800}, {20, 600}}, 30.0F, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batches_behind_the_rest(c.batches, c.rest_farthest), c.behind) << c.name;
    }
}

}  // namespace
}  // namespace engine::render
