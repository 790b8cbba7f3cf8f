#pragma once
// The mirror of the server's mission feed as the HUD reads it.

#include <cstdint>
#include <optional>
#include <string>

#include "kovali/gameplay/show/view.hpp"

namespace protocol {
struct MissionUpdate;
}

namespace kovali {

// The running mission.
struct MissionView {
    std::string title;
    std::uint64_t duration_ms = 0;
    bool city = false;  // played in the open city rather than in a mission space of its own
    // The mission's stage: its origin and pawns (goals relative to the origin).
    kovali_gameplay::ShowView show{};
};

// Held inside WorldState; starts with no mission.
struct MissionState {
    // 0 no mission, 1 active, 2 complete, 3 failed.
    std::uint8_t phase = 0;
    std::optional<MissionView> view{};
    // When the screen fade started, in real seconds since start-up; none without a fade.
    std::optional<double> fade_start{};
    // Counts the missions: one more each time a view is stored while none was held.
    std::uint64_t run = 0;
    // The reach of the grapple, 0 .. 120 m.
    float grapple_range = 0.0F;

    bool ended() const { return phase == 2 || phase == 3; }
    // Mirrors one mission update of the local player: "active", "complete" and "failed" are
    // phases, any other text none; the fade starts when a mission ends. The view's `city` and
    // `show` come from the update's mission view document.
    void observe(const protocol::MissionUpdate& update, double now);
    // The fade's opacity at `now`: 1 for the first 0.25 s, then down to 0 at 0.9 s.
    float fade(double now) const;
};

}  // namespace kovali
