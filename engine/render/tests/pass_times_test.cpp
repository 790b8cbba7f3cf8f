// The pass times of a frame: a pass run for two cameras counts once with its total, and the
// status readout takes the costliest first.
#include <gtest/gtest.h>

#include <engine/render/pass_times.hpp>

namespace engine::render {
namespace {

TEST(PassTimes, APassRunTwiceCountsOnceInTheOrderFirstRun) {
    std::vector<PassTime> times;
    add_pass_time(times, "shadows", 2.0);
    add_pass_time(times, "opaque", 5.0);
    add_pass_time(times, "shadows", 1.5);
    EXPECT_EQ(times, (std::vector<PassTime>{{"shadows", 3.5}, {"opaque", 5.0}}));
}

TEST(PassTimes, TheCostliestComeFirstAndTiesKeepTheirOrder) {
    const std::vector<PassTime> times = {
        {"shadows", 3.0}, {"opaque", 9.0}, {"sky", 3.0}, {"bloom", 1.0}};
    EXPECT_EQ(costliest_passes(times, 3),
              (std::vector<PassTime>{{"opaque", 9.0}, {"shadows", 3.0}, {"sky", 3.0}}));
    EXPECT_EQ(costliest_passes(times, 10).size(), 4U);
    EXPECT_TRUE(costliest_passes({}, 3).empty());
}

}  // namespace
}  // namespace engine::render
