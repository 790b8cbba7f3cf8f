#pragma once
// The roles of the views that several features tell apart: the companion's portrait has a camera
// and an avatar of its own, which the main view's systems (the sky, the weather, the city's
// looks, the camera rig, the players' animation) leave alone; and where the main view aims,
// which the camera writes and the features that act on what the player points at read.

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

// Resource: where the reticle points, from the player's eye; the camera writes it each frame.
struct Aim {
    float yaw = 0.0F;
    float pitch = 0.0F;
    bool grapple_ready = false;  // the line of fire meets geometry from 3.5 m up to the reach
};

}  // namespace kovali
