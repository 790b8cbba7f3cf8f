#pragma once
// What `world::receive` hands on when it appends a custom avatar to the avatar library: the
// avatar as the network thread read it, so that the faces, kept beside the library by the
// companion, follow at the same index in the same frame.

#include <memory>

#include "kovali/network/custom_avatar.hpp"

namespace kovali {

// Written once per custom avatar the library took, in the order it took them; never null.
struct CustomAvatarJoined {
    std::shared_ptr<const network::CustomAvatar> avatar;
};

}  // namespace kovali
