#pragma once
// The weapons as other features read them: the weapon the local player has chosen.

#include <cstdint>

namespace kovali::weapons {

// Resource: 0 fists, 1 laser sword, 2 pistol, 3 rifle, 4 baton.
struct Armed {
    std::uint8_t weapon = 0;
};

}  // namespace kovali::weapons
