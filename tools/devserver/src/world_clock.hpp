#pragma once
// The server's one day: it runs on from the server's start, the same for every session, so a
// player who reconnects finds the hour where the world is, not at its start again.

#include <chrono>
#include <optional>

#include "devserver/server.hpp"

namespace devserver {

// The environment as a session opened `running` after the server's start first sends it.
std::optional<Environment> environment_after(const std::optional<Environment>& at_start,
                                             std::chrono::steady_clock::duration running);

}  // namespace devserver
