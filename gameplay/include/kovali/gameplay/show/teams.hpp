// The two sides of the team show games: a pawn's `team` (its join index modulo 2) indexes this
// table. Team games draw their bases, zones and flags in the team colour and name the team in
// banners and hints.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kovali_gameplay::show::teams {

struct Team {
    std::string_view name;   // as banners and hints write it: "CYAN"
    std::string_view title;  // mixed case, for the games that write it so: "Cyan"
    std::uint32_t color;     // 0xRRGGBB
};

inline constexpr std::array<Team, 2> kTeams{{
    {"CYAN", "Cyan", 0x19d3ff},
    {"MAGENTA", "Magenta", 0xff3d9a},
}};

// The other side: 1 for 0, 0 for 1 (only the lowest bit counts).
constexpr std::uint8_t other(std::uint8_t side) {
    return static_cast<std::uint8_t>((side & 1u) ^ 1u);
}

// The entry for a team byte; only its lowest bit counts, so no byte reads past the table.
constexpr const Team& team(std::uint8_t side) {
    return kTeams[side & 1u];
}

}  // namespace kovali_gameplay::show::teams
