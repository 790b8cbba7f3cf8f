// The colours of the arena courses (0xRRGGBB).
#pragma once

#include <cstdint>

namespace kovali_gameplay::arena::palette {

inline constexpr std::uint32_t kCyan = 0x00e5ff;  // the default course colour
inline constexpr std::uint32_t kGold = 0xffcc44;
inline constexpr std::uint32_t kSlate = 0x455483;  // walls
inline constexpr std::uint32_t kWater = 0x2277dd;
inline constexpr std::uint32_t kGlass = 0x87cfff;
inline constexpr std::uint32_t kGreen = 0x48ee99;
inline constexpr std::uint32_t kOrange = 0xffaa44;
inline constexpr std::uint32_t kRed = 0xff4266;

}  // namespace kovali_gameplay::arena::palette
