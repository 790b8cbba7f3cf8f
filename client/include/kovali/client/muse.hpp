#pragma once
// The companion panel's state as other features read and ask for it.

namespace kovali {

// Resource; starts closed.
struct Muse {
    bool open = false;  // the companion panel is open
    // One-shot: asks the companion's controls to open the panel on their next run.
    bool open_request = false;
};

}  // namespace kovali
