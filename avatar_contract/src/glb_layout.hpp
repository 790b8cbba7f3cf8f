#pragma once
// The GLB layout the contract reads and prepare writes.

#include <cstdint>

namespace kovali::avatar_contract::detail {

inline constexpr std::uint32_t glb_magic = 0x46546C67;  // "glTF"
inline constexpr std::uint32_t glb_version = 2;
inline constexpr std::uint32_t json_chunk_type = 0x4E4F534A;  // "JSON"
inline constexpr std::uint32_t bin_chunk_type = 0x004E4942;   // "BIN\0"
inline constexpr std::uint64_t glb_header_size = 20;          // header + JSON chunk header
inline constexpr std::uint64_t glb_overhead = 28;             // ... + BIN chunk header

inline constexpr std::uint64_t min_file_size = 28;
inline constexpr std::uint64_t max_file_size = 33'554'432;
inline constexpr std::uint64_t max_json_length = 2'097'152;

}  // namespace kovali::avatar_contract::detail
