#pragma once
// The weapon the player holds ready: the weapons' keys choose it, the controls send it with every
// input, the vitals HUD shows it.

#include <cstdint>

namespace kovali::weapons {

// Resource: 0 fists, 1 laser sword, 2 pistol, 3 rifle, 4 baton.
struct Armed {
    std::uint8_t weapon = 0;
};

}  // namespace kovali::weapons
