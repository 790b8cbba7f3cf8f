#pragma once

#include <string>

#include "kovali/animation_data/animation_data.hpp"
#include "kovali/companion/face_spec.hpp"

namespace kovali::network {

// A custom avatar whose file is checked, cached and parsed; `hash` is its avatar id.
struct CustomAvatar {
    std::string hash;
    animation_data::AvatarData data;
    muse::FaceSpec face;  // read from the same file
};

}  // namespace kovali::network
