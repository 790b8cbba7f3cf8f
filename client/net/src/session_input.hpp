#pragma once

#include <chrono>
#include <cstdint>

#include "kovali/network/input_cell.hpp"

namespace kovali::network {

// Input older than this (in whole milliseconds) is stale and goes out zeroed.
inline constexpr std::int64_t kInputFreshMs = 250;

// The input to send on one tick: the latest record when the world is ready, the record belongs
// to this session's epoch and it is fresh; otherwise every field zero or false.
protocol::ClientInput connection_input(const InputSample& latest, std::uint64_t session_epoch,
                                       bool ready, std::chrono::steady_clock::time_point now);

}  // namespace kovali::network
