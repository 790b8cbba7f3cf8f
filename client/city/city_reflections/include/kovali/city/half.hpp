#pragma once
// IEEE 754 half-precision values as stored in the capture files: exact widening to float and
// narrowing with round-to-nearest, ties to even. Written out because the compiler's own half
// type is not available on every target.

#include <cstdint>

namespace kovali::city_reflections {

float half_to_float(std::uint16_t half);
std::uint16_t float_to_half(float value);

}  // namespace kovali::city_reflections
