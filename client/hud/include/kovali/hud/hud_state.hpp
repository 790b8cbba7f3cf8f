#pragma once
// The main HUD's shared state: the phone, the keys-and-help page, the developer status line and
// what the minimap and the prompts remember between frames.

#include <cstdint>
#include <optional>

namespace kovali {

// The view of the last minimap picture, to decide when to draw it again.
struct MapKey {
    float center_x = 0.0F;
    float center_z = 0.0F;
    float forward_x = 0.0F;  // the unit direction drawn up
    float forward_z = 0.0F;
    std::uint64_t city_generation = 0;
    double built_at = 0.0;  // real seconds
    float range = 0.0F;     // metres from the centre to the rim
};

// Resource; never removed and never reset as a whole (a disconnect leaves the flags as they are).
struct HudState {
    // Real seconds at which the world was first seen ready in this connection.
    std::optional<double> entered_at{};
    std::optional<MapKey> map_key{};
    float map_range = 0.0F;  // smoothed; 0 or less means not set yet
    bool phone_open = false;
    bool help_open = false;
    bool status_line = false;  // the developer status text (F7)
    bool grapple_ready = false;
};

}  // namespace kovali
