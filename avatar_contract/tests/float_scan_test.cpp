// The non-finite float search must give the same first element as reading every element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "float_scan.hpp"

namespace kovali::avatar_contract::detail {
namespace {

std::optional<std::uint64_t> read_each(std::span<const std::uint8_t> data, const FloatLane& lane) {
    for (std::uint64_t e = 0; e < lane.count; ++e) {
        float value;
        std::memcpy(&value, data.data() + lane.start + e * lane.stride, 4);
        if (!std::isfinite(value))
            return e;
    }
    return std::nullopt;
}

TEST(FloatScan, MatchesReadingEveryElement) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> data(4096 + random() % 4096);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(random());
        // Mostly finite data with a few infinities and NaNs at any byte offset.
        for (std::size_t p = 0; p + 4 <= data.size(); p += 4) {
            const float value = static_cast<float>(random() % 1000) / 7.0f;
            std::memcpy(&data[p], &value, 4);
        }
        for (int i = 0; i < 6; ++i) {
            const float bad = i % 2 ? std::numeric_limits<float>::infinity()
                                    : std::numeric_limits<float>::quiet_NaN();
            std::memcpy(&data[random() % (data.size() - 4)], &bad, 4);
        }
        std::vector<FloatLane> lanes;
        for (int i = 0; i < 200; ++i) {
            FloatLane lane{.start = random() % (data.size() - 4),
                           .stride = 4 * (1 + random() % 20),
                           .count = 0};
            const std::uint64_t room = (data.size() - 4 - lane.start) / lane.stride + 1;
            lane.count = random() % (room + 1);
            lanes.push_back(lane);
        }
        NonFiniteSearch search(data, lanes);
        // Asked in a scrambled order: a lane answered with its group must keep its answer.
        for (std::size_t n = 0; n < lanes.size(); ++n) {
            const std::size_t i = (n * 37) % lanes.size();
            EXPECT_EQ(search.first(i), read_each(data, lanes[i]))
                << "round " << round << " lane " << i;
        }
    }
}

}  // namespace
}  // namespace kovali::avatar_contract::detail
