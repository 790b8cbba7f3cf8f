// The solid part of a drawn scene as the collision boxes the clients walk on.
#pragma once

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::show {

// One active solid box per solid prop of a scene drawn around `origin`, in world coordinates;
// each is named `prefix` and its prop id, so two sources of boxes cannot clash.
ArenaView collision_boxes(const Scene& scene, Vec3 origin, char prefix);

}  // namespace kovali_gameplay::show
