// Conversions and arithmetic whose results the rules fix exactly, without undefined behaviour.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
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

// Rounds to the nearest integer, halves away from zero, into a signed 64-bit integer: NaN gives 0,
// out-of-range values give the nearest bound. Callers narrow further with std::clamp.
inline std::int64_t round_saturate_i64(float value) {
    return saturate_i64(std::round(value));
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

// Times read from a saved state may sit near the top of the range: sums stop at the largest.
constexpr std::uint64_t saturating_add_u64(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// The rules' single-precision turn and half turn.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

// Brings an angle into [0, 2π): the non-negative remainder modulo 2π (std::fmod alone keeps the
// sign of the angle). NaN and infinities give NaN.
inline float wrap_two_pi(float angle) {
    float r = std::fmod(angle, kTwoPi);
    if (r < 0.0f) {
        r += kTwoPi;
        // A tiny negative remainder rounds up to 2π itself; the true value lies just below it.
        if (r >= kTwoPi)
            r = std::nextafter(kTwoPi, 0.0f);
    }
    return r;
}

// Brings an angle into [-π, π): add π, take the non-negative remainder modulo 2π, subtract π.
inline float wrap_pi(float angle) {
    return wrap_two_pi(angle + kPi) - kPi;
}

// IEEE 754 totalOrder on f32: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN, every value equal
// only to itself bit for bit. Sorting by it never meets the incomparable pairs of `<`.
constexpr std::strong_ordering total_order(float a, float b) {
    auto key = [](float v) {
        const auto bits = std::bit_cast<std::int32_t>(v);
        // Negative values: flip the magnitude bits so that larger magnitudes order lower.
        return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    };
    return key(a) <=> key(b);
}

constexpr bool total_less(float a, float b) {
    return total_order(a, b) < 0;
}

}  // namespace kovali_gameplay
