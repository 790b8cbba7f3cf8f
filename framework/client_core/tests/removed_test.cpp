/*
 * Runs client_core::removed over a table of previous and current id sets and checks which ids come
 * back, including empty sets and both ends of the 32-bit range.
 */
#include "client_core/removed.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::unordered_set<std::uint32_t> previous;
    std::unordered_set<std::uint32_t> current;
    std::vector<std::uint32_t> gone;  // sorted
};

TEST(Removed, ListsThePreviousIdsThatAreGone) {
    const Case cases[] = {
        {"nothing before", {}, {1, 2}, {}},
        {"all stay", {1, 2}, {1, 2, 3}, {}},
        {"one leaves", {1, 2, 3}, {1, 3}, {2}},
        {"all leave", {4, 5}, {}, {4, 5}},
        {"extremes", {0, 4294967295U}, {7}, {0, 4294967295U}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> got = client_core::removed(c.previous, c.current);
        // Sorted because ids gathered from unordered sets have no fixed order.
        std::ranges::sort(got);
        EXPECT_EQ(got, c.gone) << c.name;
    }
}

}  // namespace
