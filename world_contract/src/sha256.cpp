/*
 * Turns bytes into the lowercase hex text of their SHA-256 digest, 64 characters for 32 bytes.
 */
#include "kovali/world_contract/sha256.hpp"

#include <openssl/evp.h>

#include <array>

namespace kovali::world_contract {

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // The high nibble comes first, so byte 0x3A is written as "3a".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

}  // namespace kovali::world_contract
