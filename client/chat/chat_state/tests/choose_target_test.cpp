/*
 * Pins which nearby player a speaker addresses. `choose_target` takes a position, a horizontal
 * facing and the candidates, prefers those in front over nearer ones elsewhere, and returns
 * nothing if nobody is within 5 m.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kovali/chat/voices.hpp"

namespace {

using kovali::chat_state::Candidate;
using kovali::chat_state::choose_target;

TEST(ChooseTarget, PrefersThePlayerInFrontThenTheNearest) {
    const glm::vec3 origin{10.0f, 0.0f, 10.0f};
    const glm::vec2 north{0.0f, -1.0f};  // facing -z
    struct Case {
        const char* name;
        glm::vec2 facing;
        std::vector<Candidate> candidates;
        std::optional<std::uint32_t> chosen;
    };
    // In the first case the candidate 1 m behind loses to the one 4 m ahead; without a facing,
    // distance alone decides. A candidate overhead has almost no horizontal direction, so it
    // counts as in front.
    const Case cases[] = {
        {"ahead beats nearer behind", north, {{1, {10, 0, 11}}, {2, {10, 0, 6}}}, 2},
        {"the nearer of two ahead", north, {{1, {10, 0, 6}}, {2, {10, 0, 8}}}, 2},
        {"never beyond 5 m", north, {{1, {10, 0, 4.5f}}}, std::nullopt},
        {"no facing: the nearest", {0, 0}, {{1, {10, 0, 6}}, {2, {10, 0, 11}}}, 2},
        {"a tie keeps the first", north, {{1, {9, 0, 7}}, {2, {11, 0, 7}}}, 1},
        {"straight above counts as in front", north, {{1, {10, 3, 10.1f}}, {2, {10, 0, 6}}}, 1},
        {"not a number is skipped", north, {{1, {NAN, 0, 8}}, {2, {10, 0, 14}}}, 2},
        {"nobody", north, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_target(origin, c.facing, c.candidates), c.chosen);
    }
}

TEST(ChooseTarget, TheFacingNeedNotBeUnitLength) {
    // Each facing has length 0.5, yet the candidate along it wins, even at 3 m against 1 m to the
    // side.
    const std::vector<Candidate> candidates{{1, {0, 0, 1}}, {2, {3, 0, 0}}};
    EXPECT_EQ(choose_target({0, 0, 0}, {0.5f, 0.0f}, candidates), 2u);
    EXPECT_EQ(choose_target({0, 0, 0}, {0.0f, 0.5f}, candidates), 1u);
}

}  // namespace
