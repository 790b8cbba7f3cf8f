#pragma once
// The avatars as other features read them: the avatar plugin and the avatar rig.

#include "kovali/avatars/avatar_plugin.hpp"
#include "kovali/avatars/avatar_rig.hpp"
