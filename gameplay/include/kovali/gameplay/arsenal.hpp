// The melee move table shared by client and server: 22 moves named after the animation state
// that plays them, with their timing and strength.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kovali_gameplay::arsenal {

struct Move {
    std::string_view state;
    std::span<const float> hits;  // seconds after the start at which the move lands
    float duration = 0.0f;
    float damage = 0.0f;
    float reach = 0.0f;
    float cone = 0.0f;  // cosine of the half-angle within which a target counts as in front
    float knockback = 0.0f;
    float stagger = 0.0f;
    std::uint8_t form = 0;
};

// The 22 moves in table order.
std::span<const Move> moves();

// The move for a weapon (0 fists, 1 laser sword, 2 pistol, 3 rifle, 4 baton), an input
// (1 primary, 2 secondary, 3 special) and a combo step (0 reads as 1, above 5 as 5).
std::optional<Move> attack(std::uint8_t weapon, std::uint8_t input, std::uint8_t combo);

// The move whose state is exactly this name.
std::optional<Move> by_state(std::string_view state);

}  // namespace kovali_gameplay::arsenal
