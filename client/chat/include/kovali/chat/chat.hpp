#pragma once
// The chat as other features read it: the `Chat` resource and its operations, and the chat
// panel's plugin.

#include "kovali/chat/chat_plugin.hpp"
#include "kovali/chat/chat_state.hpp"
