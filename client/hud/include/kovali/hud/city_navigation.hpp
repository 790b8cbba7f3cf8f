#pragma once
// The city map's record as other features read it.

#include <string>

namespace kovali {

// Resource; starts closed with no status.
struct Navigation {
    bool open = false;   // the city map is open; the player does not move meanwhile
    std::string status;  // the travel status line, shown in the developer status text
};

}  // namespace kovali
