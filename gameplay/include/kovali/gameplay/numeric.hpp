// Conversions and arithmetic whose results the rules fix exactly, without undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovali_gameplay {

// Truncates toward zero into an unsigned 64-bit integer: NaN and negatives give 0, values too
// large give the largest.
constexpr std::uint64_t saturate_u64(float value) {
    if (!(value > 0.0f))
        return 0;  // NaN, zero and negatives
    if (value >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// Truncates toward zero into a signed 64-bit integer: NaN gives 0, out-of-range values give the
// nearest bound.
constexpr std::int64_t saturate_i64(float value) {
    if (value != value)
        return 0;
    if (value >= 9223372036854775808.0f)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0f)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Time differences that stop at 0 (the previous tick of a first tick is 0).
constexpr std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

}  // namespace kovali_gameplay
