#pragma once
// Sort keys that order single-precision floats by the IEEE total order (-0 before +0, NaN last
// for positive NaN) and break ties by a 32-bit id, as one unsigned comparison.

#include <bit>
#include <cstdint>

namespace city_scheduler::detail {

[[nodiscard]] inline std::uint32_t total_order_bits(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

[[nodiscard]] inline std::uint64_t distance_id_key(float distance, std::uint32_t id) {
    return (std::uint64_t{total_order_bits(distance)} << 32) | id;
}

}  // namespace city_scheduler::detail
