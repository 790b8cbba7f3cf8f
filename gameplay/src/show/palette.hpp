// The neon colours the show games and missions draw with (0xRRGGBB).
#pragma once

#include <cstdint>

namespace kovali_gameplay::show::palette {

inline constexpr std::uint32_t kRed = 0xff2d43;
inline constexpr std::uint32_t kAmber = 0xffb02e;
inline constexpr std::uint32_t kGreen = 0x35f2a0;
inline constexpr std::uint32_t kCyan = 0x19d3ff;
inline constexpr std::uint32_t kPink = 0xff3d9a;
inline constexpr std::uint32_t kViolet = 0x8a5cff;
inline constexpr std::uint32_t kWhite = 0xeaf6ff;
inline constexpr std::uint32_t kDim = 0x2a3442;

}  // namespace kovali_gameplay::show::palette
