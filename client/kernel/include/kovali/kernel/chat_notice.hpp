#pragma once
// A system line for the chat log from a feature that stands below the chat (the anime look's
// F11 switch): the chat logs it, at its time, before the next network lines it takes in.

#include <string>

namespace kovali {

// Message; the writer's plugin and the chat's both register it.
struct ChatNotice {
    std::string text;
    double at = 0.0;  // real seconds since start, as the chat log keeps them
};

}  // namespace kovali
