#pragma once

#include <cstdint>
#include <span>

namespace net {

// SipHash-1-3 (one compression round, three finalisation rounds) with a 128-bit key.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);

}  // namespace net
