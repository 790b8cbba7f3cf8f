#pragma once
// The hashes behind every visual choice in the city: 32-bit FNV-1a over parts separated by a
// 0xff byte, finished by the lowbias32 mixer. Never a random generator, so every client shows
// the same city.

#include <cstdint>
#include <span>
#include <string_view>

namespace kovali::city_glow {

class Fnv1a {
  public:
    Fnv1a& bytes(std::span<const std::uint8_t> data);
    Fnv1a& text(std::string_view data);
    Fnv1a& byte(std::uint8_t b);
    // Four little-endian bytes.
    Fnv1a& u32(std::uint32_t v);
    Fnv1a& separator() { return byte(0xff); }
    std::uint32_t value() const { return h_; }

  private:
    std::uint32_t h_ = 2166136261U;
};

std::uint32_t lowbias32(std::uint32_t h);

}  // namespace kovali::city_glow
