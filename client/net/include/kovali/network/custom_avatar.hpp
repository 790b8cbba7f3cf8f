#pragma once

#include <string>

#include "kovali/animation_data/animation_data.hpp"

namespace kovali::network {

// A custom avatar whose file is checked, cached and parsed; `hash` is its avatar id.
struct CustomAvatar {
    std::string hash;
    animation_data::AvatarData data;
};

}  // namespace kovali::network
