// How a piece of floor that warns, falls and goes is drawn at a show time, in the game tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "kovali/gameplay/show/scene.hpp"

namespace kovali_gameplay::testing {

// At show time t: whether the piece is drawn at all and, while it is, whether it bears weight and
// its colour.
struct PieceLook {
    std::uint64_t t;
    bool drawn;
    bool solid;
    std::uint32_t color;
};

// Checks the piece's prop (null when the scene has none) against the look.
inline void expect_looks(const Prop* piece, const PieceLook& look) {
    ASSERT_EQ(piece != nullptr, look.drawn) << "t " << look.t;
    if (!piece)
        return;
    EXPECT_EQ(piece->solid, look.solid) << "t " << look.t;
    EXPECT_EQ(piece->color, look.color) << "t " << look.t;
}

}  // namespace kovali_gameplay::testing
