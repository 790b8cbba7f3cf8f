// Looking up a drawn prop of a show's scene by its id in the game tests.
#pragma once

#include <cstdint>

#include "kovali/gameplay/show/scene.hpp"

namespace kovali_gameplay::testing {

// The prop with this id, or null when the scene has none.
inline const Prop* find(const Scene& scene, std::uint32_t id) {
    for (const Prop& p : scene.props) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

}  // namespace kovali_gameplay::testing
