#pragma once
// The avatars every player can wear and the shared animation clips by name, built at start-up
// from the asset folder. Custom avatars are appended later, so indices stay valid.

#include <map>
#include <string>
#include <vector>

#include "kovali/animation_data/animation_data.hpp"

namespace kovali::avatar {

struct Library {
    std::vector<animation_data::AvatarData> avatars;
    // The asset path of each avatar, in the order of `avatars`.
    std::vector<std::string> paths;
    std::map<std::string, animation_data::Clip> clips;
    // Custom avatars by content key: their index in `avatars`.
    std::map<std::string, std::size_t> index;
};

}  // namespace kovali::avatar
