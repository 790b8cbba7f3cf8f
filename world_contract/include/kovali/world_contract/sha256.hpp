#pragma once
#include <string>
#include <string_view>

namespace kovali::world_contract {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

}  // namespace kovali::world_contract
