// Two running shows that must stay one: a show copied in the middle and ticked beside the
// original, with the same positions, gives the same events, pawns and saved states.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/show/live.hpp"

namespace kovali_gameplay::testing {

// Six players walking back and forth along the deck, each in its own lane, 26 m each way.
inline std::vector<std::pair<std::uint32_t, Vec3>> lanes(std::uint64_t now) {
    std::vector<std::pair<std::uint32_t, Vec3>> out;
    for (std::uint32_t id = 1; id <= 6; ++id) {
        const float phase = std::fmod(static_cast<float>(now) / 9000.0f + 0.1f * id, 2.0f);
        const float z = 26.0f - 52.0f * (phase < 1.0f ? phase : 2.0f - phase);
        out.emplace_back(id, Vec3{(static_cast<float>(id) - 3.5f) * 3.1f, 0.0f, z});
    }
    return out;
}

inline void expect_copy_ticks_as_original(Kind kind, std::uint64_t seed, std::uint64_t split) {
    auto live = show::Live::create(kind, seed);
    ASSERT_TRUE(live);
    for (std::uint32_t id = 1; id <= 6; ++id)
        live->enrol(id);
    const std::uint64_t duration = kind.spec().duration_ms;
    std::uint64_t now = 0;
    for (; now < split; now += 50)
        live->tick(now, 50, seed, duration, lanes(now));
    show::Live twin = *live;
    std::size_t events = 0;
    for (; now <= duration + 100; now += 50) {
        const auto a = live->tick(now, 50, seed, duration, lanes(now));
        const auto b = twin.tick(now, 50, seed, duration, lanes(now));
        ASSERT_EQ(a, b) << "t " << now;
        events += a.size();
        ASSERT_EQ(live->pawns, twin.pawns) << "t " << now;
        ASSERT_EQ(live->mode().save(), twin.mode().save()) << "t " << now;
    }
    EXPECT_GT(events, 0u);
}

}  // namespace kovali_gameplay::testing
