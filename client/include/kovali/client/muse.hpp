#pragma once
// The companion panel's state as other features read and ask for it.

namespace kovali {

// Resource; starts closed.
struct Muse {
    bool open = false;  // the companion panel is open
    // One-shot: asks the companion's controls to open the panel on their next run.
    bool open_request = false;
};

// Marker of the camera that renders the companion's portrait; the third-person camera leaves it.
struct PortraitCamera {};
// Marker of the companion's portrait avatar; it is not counted among the city's avatars.
struct Face {};

}  // namespace kovali
