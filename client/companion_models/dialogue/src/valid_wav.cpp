/*
 * Walks the RIFF chunks from offset 12 and accepts only if one matching format chunk and then one
 * data chunk were met by the exact end of the block. The byte readers do no bounds checks, so
 * valid_wav establishes that each range lies inside the block before calling them.
 */
#include "kovali/companion/valid_wav.hpp"

#include <algorithm>
#include <string_view>

namespace kovali::dialogue {
namespace {

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header.
constexpr std::size_t kSmallest = 44;
constexpr std::size_t kLargest = 8'388'608;

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool tag(std::span<const std::uint8_t> b, std::size_t at, std::string_view four) {
    return std::equal(four.begin(), four.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

bool speech_format(std::span<const std::uint8_t> b, std::size_t body, std::uint64_t size) {
    // The size test must come first: it keeps the reads inside the chunk. 48,000 bytes a second is
    // 24,000 samples of 2 bytes.
    return size >= 16 && u16(b, body) == 1 && u16(b, body + 2) == 1 && u32(b, body + 4) == 24'000 &&
           u32(b, body + 8) == 48'000 && u16(b, body + 12) == 2 && u16(b, body + 14) == 16;
}

}  // namespace

bool valid_wav(std::span<const std::uint8_t> b) {
    if (b.size() < kSmallest || b.size() > kLargest || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE") ||
        std::uint64_t{u32(b, 4)} + 8 != b.size()) {
        return false;
    }
    bool format = false;
    bool data = false;
    std::size_t at = 12;
    while (at < b.size()) {
        if (b.size() - at < 8) {
            return false;
        }
        std::uint64_t size = u32(b, at + 4);
        // Summed in 64 bits so a huge size cannot wrap; a chunk at 12 with size 16 ends at 36.
        std::uint64_t end = at + 8 + size + (size & 1);
        if (end > b.size()) {
            return false;
        }
        if (tag(b, at, "fmt ")) {
            if (format || data || !speech_format(b, at + 8, size)) {
                return false;
            }
            format = true;
        } else if (tag(b, at, "data")) {
            if (!format || data || size == 0 || size % 2 != 0) {
                return false;
            }
            data = true;
        }
        at = static_cast<std::size_t>(end);
    }
    return format && data;
}

}  // namespace kovali::dialogue
