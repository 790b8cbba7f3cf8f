/*
 * Computes a keyed 64-bit hash by folding the input, eight bytes at a time, into four words of
 * state that are mixed after each block and again at the end.
 */
#include "siphash.hpp"

#include <bit>

namespace net {
namespace {

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t little_endian(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t value = 0;
    // Shifting gives the same value on hosts of either byte order.
    for (std::size_t i = 0; i < n; ++i) {
        value |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return value;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
    State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
            k1 ^ 0x7465646279746573ULL};
    std::size_t whole = data.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        s.absorb(little_endian(data.data() + i, 8));
    }
    // The last block holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below: 11 bytes give 0x0b above three bytes.
    std::uint64_t last = (std::uint64_t{data.size()} & 0xff) << 56;
    last |= little_endian(data.data() + whole, data.size() - whole);
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace net
