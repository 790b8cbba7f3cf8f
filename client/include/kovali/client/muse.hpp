#pragma once
// The companion panel's state as other features read and ask for it, and the marker of its
// portrait avatar.

namespace kovali {

// Resource; starts closed.
struct Muse {
    bool open = false;  // the companion panel is open
    // One-shot: asks the companion's controls to open the panel on their next run.
    bool open_request = false;
};

// Marker of the camera that renders the companion's portrait; the third-person camera leaves it.
struct PortraitCamera {};
// Component of the companion's portrait avatar: prepared and swinging, but no player's, so it
// neither plays clips nor moves its mouth with the players, nor counts among their rigs.
struct Face {};

}  // namespace kovali
