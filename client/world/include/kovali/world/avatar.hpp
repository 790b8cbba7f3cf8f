#pragma once
// The avatar model entity below each player: which library avatar it shows.

#include <cstddef>

namespace kovali::avatar {

// Component of the avatar model entity; `variant` is the player's avatar in the library.
struct Avatar {
    std::size_t variant = 0;
};

}  // namespace kovali::avatar
