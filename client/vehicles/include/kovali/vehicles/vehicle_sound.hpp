#pragma once
// The vehicle loops, synthesised: three engine timbres, road noise, a brake squeal and an
// air-taxi rotor, each two seconds of 24 kHz mono 16-bit PCM that loops without a jump.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kovali::vehicle_sound {

inline constexpr std::size_t sound_count = 6;
inline constexpr std::size_t sample_count = 48'000;
inline constexpr std::size_t file_size = 44 + 2 * sample_count;

// Sound numbers.
inline constexpr std::size_t standard_engine = 0;
inline constexpr std::size_t sport_engine = 1;
inline constexpr std::size_t heavy_engine = 2;
inline constexpr std::size_t road_noise = 3;
inline constexpr std::size_t brake_squeal = 4;
inline constexpr std::size_t rotor = 5;

// The unclamped value of sound `number` (0 to 5) at `seconds`.
double value(std::size_t number, double seconds);

// The whole WAV file of sound `number` (0 to 5); the same number always gives the same bytes.
std::vector<std::uint8_t> wav(std::size_t number);

}  // namespace kovali::vehicle_sound
