#pragma once
// The companions as other features read them: the muse with its plugin and widget, and the
// city residents (NPCs) with their plugin.

#include "kovali/companion/muse.hpp"
#include "kovali/companion/muse_plugin.hpp"
#include "kovali/companion/muse_widget.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/companion/npc_plugin.hpp"
