// A running show copied part-way through (its game with every unsaved member) must play on
// exactly as the original: the check that a game's copy carries all of its server bookkeeping.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay::testing {

inline void expect_copy_plays_on(Kind kind, std::uint64_t seed, std::uint32_t players,
                                 std::uint64_t copy_at) {
    const show::sim::Policy automatic = [](std::uint32_t) { return show::sim::Steer::Auto(); };
    show::sim::Sim original(kind, seed, players);
    while (original.t < copy_at)
        original.step(automatic);
    show::sim::Sim copy = original;
    const std::uint64_t end = kind.spec().duration_ms + 1000;
    while (original.t < end && original.playing() > 0) {
        original.step(automatic);
        copy.step(automatic);
        ASSERT_EQ(copy.events, original.events) << "t " << original.t;
        ASSERT_EQ(copy.session.live->mode().save(), original.session.live->mode().save())
            << "t " << original.t;
    }
    EXPECT_EQ(copy.playing(), 0u);
    EXPECT_EQ(copy.session.live->pawns, original.session.live->pawns);
}

}  // namespace kovali_gameplay::testing
