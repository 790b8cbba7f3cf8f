#pragma once
// The window's first picture, drawn at the end of start-up before the first frame: the
// interface alone, the connecting card reading "Connecting...". The first frame of the 3D view
// then takes seconds on a software renderer (it builds the renderer's programs), and the
// window must not stay black meanwhile.

#include <engine/ecs/world.hpp>

namespace kovali {

// Exclusive start-up system, after the nodes of every feature are spawned.
void show_first_picture(engine::ecs::World& world);

}  // namespace kovali
