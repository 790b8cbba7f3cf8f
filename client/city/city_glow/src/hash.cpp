/*
 * Folds input into a running 32-bit FNV-1a state byte by byte; the other feeding methods all go
 * through byte(). Lengths are not hashed, so callers put separators between variable parts.
 */
#include "kovali/city/hash.hpp"

namespace kovali::city_glow {

Fnv1a& Fnv1a::byte(std::uint8_t b) {
    h_ ^= b;
    h_ *= 16777619U;
    return *this;
}

Fnv1a& Fnv1a::bytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) {
        byte(b);
    }
    return *this;
}

Fnv1a& Fnv1a::text(std::string_view data) {
    for (char c : data) {
        byte(static_cast<std::uint8_t>(c));
    }
    return *this;
}

Fnv1a& Fnv1a::u32(std::uint32_t v) {
    // Shifting instead of reading memory gives the same hash on any byte order.
    for (int shift = 0; shift < 32; shift += 8) {
        byte(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
}

std::uint32_t lowbias32(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

}  // namespace kovali::city_glow
