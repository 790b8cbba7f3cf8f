/*
 * Casts rays at axis-aligned boxes and compares the distance to the entry point, or nothing when
 * no box is entered within the maximum.
 */
#include "kovali/client/show_stage.hpp"

#include <gtest/gtest.h>

namespace {

struct RayCase {
    const char* name;
    glm::vec3 origin, direction;
    float max;
    std::optional<float> want;
};

TEST(ShowStage, RayEntersTheNearestSolidBox) {
    kovali::ShowStage stage;
    // A box is a centre and half extents, so along x these are entered at 9 and 4.5. The farther
    // one comes first, so taking the first hit would fail. From x = 5, inside the small box, the
    // answer is 9 - 5 = 4.
    stage.solids = {{glm::vec3(10, 0, 0), glm::vec3(1)}, {glm::vec3(5, 0, 0), glm::vec3(0.5F)}};
    const RayCase cases[] = {
        {"nearest of two", {0, 0, 0}, {1, 0, 0}, 20, 4.5F},
        {"beyond the maximum", {0, 0, 0}, {1, 0, 0}, 4, std::nullopt},
        {"exactly at the maximum", {0, 0, 0}, {1, 0, 0}, 4.5F, 4.5F},
        {"pointing away", {0, 0, 0}, {-1, 0, 0}, 20, std::nullopt},
        {"parallel and outside the slab", {0, 2, 0}, {1, 0, 0}, 20, std::nullopt},
        {"inside a box: the next one counts", {5, 0, 0}, {1, 0, 0}, 20, 4.0F},
        {"diagonal", {5, 0, -5}, {0, 0, 1}, 20, 4.5F},
    };
    for (const RayCase& c : cases)
        EXPECT_EQ(stage.ray(c.origin, c.direction, c.max), c.want) << c.name;
    EXPECT_FALSE(kovali::ShowStage{}.ray({0, 0, 0}, {1, 0, 0}, 100)) << "no solid boxes";
}

}  // namespace
