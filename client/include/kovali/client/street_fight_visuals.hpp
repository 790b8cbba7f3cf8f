#pragma once
// The street fights as the HUD's prompts read them: whom the local player could rob.

#include <optional>
#include <string>

namespace kovali {

// Resource, rebuilt every frame: the name of the downed player the local player can rob.
struct FightOffer {
    std::optional<std::string> name{};
};

}  // namespace kovali
