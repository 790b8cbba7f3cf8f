/*
 * Hashes bytes to hexadecimal text and checks text for that same form, alone or inside an avatar
 * reference.
 */
#include "kovali/portal/digest.hpp"

#include <openssl/sha.h>

#include <array>

namespace portal_client {

std::string hash_bytes(std::string_view bytes) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // The high half comes first: 0xa7 gives 'a' (10), then '7'.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

bool valid_hash(std::string_view text) {
    if (text.size() != 64)
        return false;
    for (char c : text) {
        // Upper case is refused, so each digest has a single accepted spelling.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::optional<std::string_view> avatar_hash(std::string_view text) {
    constexpr std::string_view prefix = "portal-vrm:";
    constexpr std::string_view suffix = ".vrm";
    // The length must be 11 + 64 + 4 = 79. Together with the prefix and suffix tests this leaves
    // exactly 64 characters between them, so the substr below cannot run into ".vrm".
    if (!text.starts_with(prefix) || !text.ends_with(suffix) ||
        text.size() != prefix.size() + 64 + suffix.size()) {
        return std::nullopt;
    }
    std::string_view digest = text.substr(prefix.size(), 64);
    if (!valid_hash(digest)) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace portal_client
