#pragma once
// The glowing boxes that mark a city game in the world: the column over the venue the player is
// guided to, the course's pads and rails near it, and the game's targets. Worked out from
// scratch every frame from the round mirror; the screens reconcile their entities with it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "kovali/games/arcade_state.hpp"

namespace kovali::venue_markers {

// The eight marker colours as 0xRRGGBB, in palette order.
inline constexpr std::array<std::uint32_t, 8> palette{0x26ACFF, 0xFF5DCD, 0xFFC84F, 0x50E3A4,
                                                      0xFF445E, 0xF0F8FF, 0x694FFF, 0x26384D};
inline constexpr std::uint8_t cyan = 0;
inline constexpr std::uint8_t mint = 3;
inline constexpr std::uint8_t hazard_red = 4;
inline constexpr std::uint8_t dim = 7;  // inactive targets and those not yet due

// The nearest palette entry by the squared differences of the 8-bit channels; the lower index
// wins a tie.
std::uint8_t palette_index(std::uint32_t rgb);

// One box: its centre, its size in metres, its palette colour; never rotated.
struct Wanted {
    glm::vec3 centre{0.0F};
    glm::vec3 size{1.0F};
    std::uint8_t colour = 0;
    friend bool operator==(const Wanted&, const Wanted&) = default;
};

// The course and targets show within this horizontal distance of the start.
inline constexpr float near_m = 180.0F;
inline constexpr double stale_after_s = 1.5;
inline constexpr std::size_t max_targets = 32;

struct Inputs {
    const ArcadeState& arcade;
    bool tracking = false;  // the invitation guides the player to the venue
    bool world_ready = false;
    double now = 0.0;
    std::optional<glm::vec3> position{};
};

// The markers wanted now, by key.
std::unordered_map<std::string, Wanted> wanted(const Inputs& in);

}  // namespace kovali::venue_markers
