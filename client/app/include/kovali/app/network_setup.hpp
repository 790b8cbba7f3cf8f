#pragma once
// What the network thread is started with, taken from the resolved command line.

#include "kovali/kernel/config.hpp"
#include "kovali/network/bridge.hpp"

namespace kovali {

// The connection to the configured server origin with the player's name, avatar, extra CA,
// access code and saved-login place. A malformed origin is each connection attempt's failure.
network::ThreadSetup network_setup(const Config& config);

}  // namespace kovali
