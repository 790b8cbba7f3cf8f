#pragma once
// Little-endian reads and writes of the fixed-width fields of GLB and accessor data.

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kovali::avatar_contract::detail {

// Callers check that offset + 4 lies inside data.
inline std::uint32_t read_u32le(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint32_t>(data[offset]) |
           static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

inline std::uint16_t read_u16le(std::span<const std::uint8_t> data, std::size_t offset) {
    return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
}

inline float read_f32le(std::span<const std::uint8_t> data, std::size_t offset) {
    const std::uint32_t bits = read_u32le(data, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void append_u32le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace kovali::avatar_contract::detail
