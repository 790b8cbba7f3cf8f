#pragma once
// The hack target in the local player's aim, as the HUD's prompts read it.

#include <optional>
#include <string>

namespace kovali {

// Resource, rebuilt every frame: the prompt text of the hack target in view, none without one.
struct HackOffer {
    std::optional<std::string> text{};
};

}  // namespace kovali
