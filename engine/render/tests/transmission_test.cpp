// How glass is split between the copies of what lies behind it.
#include <gtest/gtest.h>

#include <engine/render/transmission.hpp>

namespace engine::render {
namespace {

TEST(TransmissionShares, SplitsTheBatchesEvenlyWithoutEmptyShares) {
    struct Case {
        std::uint32_t batches;
        std::uint32_t steps;
        std::vector<Batch> shares;
    };
    const Case cases[] = {
        {5, 0, {}},
        {0, 3, {}},
        {5, 1, {{0, 5}}},
        {4, 2, {{0, 2}, {2, 2}}},
        {5, 2, {{0, 3}, {3, 2}}},
        {7, 3, {{0, 3}, {3, 2}, {5, 2}}},
        // More steps than glass: one copy per batch.
        {2, 8, {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transmission_shares(c.batches, c.steps), c.shares)
            << c.batches << " batches, " << c.steps << " steps";
    }
}

}  // namespace
}  // namespace engine::render
