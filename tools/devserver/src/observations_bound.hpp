#pragma once

// The server's observations keep the newest entries of each list only: a server that runs for
// hours under many clients keeps no history of every frame and request it saw.

#include <cstddef>
#include <cstdint>
#include <span>

#include "devserver/server.hpp"

namespace devserver {

// Each list keeps at least its newest this many entries, and never twice as many.
inline constexpr std::size_t kObservedMost = 512;

void bound_observations(Observations& seen);

// A received frame is kept up to this many bytes: whole for every message but a voice clip.
inline constexpr std::size_t kObservedFrameBytes = 4096;

void record_frame(Observations& seen, std::span<const std::uint8_t> frame);

}  // namespace devserver
