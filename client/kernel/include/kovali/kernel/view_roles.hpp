#pragma once
// The roles of the views that several features tell apart: the companion's portrait has a camera
// and an avatar of its own, which the main view's systems (the sky, the weather, the city's
// looks, the camera rig, the players' animation) leave alone.

#include <cstddef>

namespace kovali {

// Marker of the camera that renders the companion's portrait; the third-person camera leaves it.
struct PortraitCamera {};

// Component of the companion's portrait avatar: prepared and swinging, but no player's, so it
// neither plays clips nor moves its mouth with the players, nor counts among their rigs.
// `index` is the avatar-library avatar it shows.
struct Face {
    std::size_t index = 0;
};

}  // namespace kovali
