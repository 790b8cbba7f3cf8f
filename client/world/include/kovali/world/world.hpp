#pragma once
// The world mirror as other features read it: the mirrored world state and its receive
// systems, the mirror's events, the avatars and their library, the NPC events, the environment
// feed and state, the show stage and the portable mesh buffers.

#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/custom_avatars.hpp"
#include "kovali/world/environment_feed.hpp"
#include "kovali/world/environment_state.hpp"
#include "kovali/world/mirror_events.hpp"
#include "kovali/world/npc_event.hpp"
#include "kovali/world/portable_mesh_buffers.hpp"
#include "kovali/world/show_stage.hpp"
#include "kovali/world/world_receive.hpp"
#include "kovali/world/world_state.hpp"
