/*
 * Builds protobuf wire data from small pieces, each helper returning a byte vector of its own.
 * Field helpers put a key before the payload, and cat() joins fields into a message. Nested
 * messages are built from the inside out, since ld() needs the finished body to write its length.
 */
#pragma once
// Hand-built wire bytes for tests: keys, varints and length-delimited fields.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace protocol::test {

using Bytes = std::vector<uint8_t>;

// Low seven bits go first, with the high bit set while more follow: 300 gives AC 02, and 0 still
// gives one byte.
inline Bytes varint(uint64_t v) {
    Bytes out;
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v) | 0x80);
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes key(uint32_t tag, uint32_t wire_type) {
    // Widened first so that the shift loses no tag bits; tag 1 with wire type 2 gives 0A.
    return varint((static_cast<uint64_t>(tag) << 3) | wire_type);
}

// A varint field.
inline Bytes vf(uint32_t tag, uint64_t v) {
    return cat({key(tag, 0), varint(v)});
}

// A float field.
inline Bytes ff(uint32_t tag, float f) {
    Bytes out = key(tag, 5);
    uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    out.insert(out.end(), raw, raw + 4);
    return out;
}

// A length-delimited field holding `body`.
inline Bytes ld(uint32_t tag, const Bytes& body) {
    return cat({key(tag, 2), varint(body.size()), body});
}

inline Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Parses "0A 0C 08" into bytes.
inline Bytes hex(std::string_view s) {
    Bytes out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(s.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

}  // namespace protocol::test
