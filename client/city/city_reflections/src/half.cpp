#include "kovali/city/half.hpp"

#include <bit>
#include <cmath>

namespace kovali::city_reflections {

float half_to_float(std::uint16_t half) {
    const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000U) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    const std::uint32_t mantissa = half & 0x3FFU;
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    if (exponent == 0x1F) {
        return std::bit_cast<float>(sign | 0x7F80'0000U | (mantissa << 13));
    }
    return std::bit_cast<float>(sign | ((exponent + 112U) << 23) | (mantissa << 13));
}

std::uint16_t float_to_half(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000U;
    const std::uint32_t exponent = (bits >> 23) & 0xFFU;
    std::uint32_t mantissa = bits & 0x7F'FFFFU;
    if (exponent == 0xFF) {
        // Infinity stays infinite; a NaN stays a (quiet) NaN.
        return static_cast<std::uint16_t>(sign | 0x7C00U |
                                          (mantissa != 0 ? 0x200U | (mantissa >> 13) : 0U));
    }
    const int biased = static_cast<int>(exponent) - 127 + 15;
    if (biased >= 0x1F) {
        return static_cast<std::uint16_t>(sign | 0x7C00U);
    }
    if (biased <= 0) {
        // Below the smallest normal half: a subnormal, or zero under half of the smallest one.
        if (biased < -10) {
            return static_cast<std::uint16_t>(sign);
        }
        mantissa |= 0x80'0000U;
        const auto shift = static_cast<std::uint32_t>(14 - biased);
        std::uint32_t result = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1U << shift) - 1U);
        const std::uint32_t halfway = 1U << (shift - 1U);
        if (rest > halfway || (rest == halfway && (result & 1U) != 0)) {
            ++result;  // a carry makes the smallest normal, as it should
        }
        return static_cast<std::uint16_t>(sign | result);
    }
    std::uint32_t result = sign | (static_cast<std::uint32_t>(biased) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFU;
    if (rest > 0x1000U || (rest == 0x1000U && (result & 1U) != 0)) {
        ++result;  // a carry into the exponent rounds up to the next power, or to infinity
    }
    return static_cast<std::uint16_t>(result);
}

}  // namespace kovali::city_reflections
