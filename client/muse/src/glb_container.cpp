/*
 * Checks a binary glTF container from the front and returns its JSON chunk as a view into the
 * caller's bytes, which must outlive it. Offsets and sums are 64-bit, so adding the 32-bit lengths
 * read from the data cannot wrap.
 */
#include "glb_container.hpp"

namespace kovali::muse {

namespace {

constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kHeader = 12;
constexpr std::uint64_t kChunkHeader = 8;

// Reads little-endian, so the bytes 67 6C 54 46 give kMagic. The caller must make sure that four
// bytes exist at this offset.
std::uint32_t word(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

bool is_glb(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && word(bytes, 0) == kMagic;
}

std::optional<std::string_view> glb_json(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeader + kChunkHeader || !is_glb(bytes) || word(bytes, 4) != 2)
        return std::nullopt;
    const std::uint64_t length = word(bytes, 8);
    const std::uint64_t json_length = word(bytes, 12);
    const std::uint64_t json_end = kHeader + kChunkHeader + json_length;
    // Bytes after the declared length are tolerated, a declared length beyond the buffer is not.
    if (length > bytes.size() || json_length == 0 || json_end > length ||
        word(bytes, 16) != kJsonChunk)
        return std::nullopt;
    if (json_end < length) {
        // What follows must be one whole BIN chunk inside the declared length.
        if (json_end + kChunkHeader > length)
            return std::nullopt;
        // The check above keeps both header words inside the buffer.
        const std::uint64_t bin_length = word(bytes, json_end);
        if (word(bytes, json_end + 4) != kBinChunk || json_end + kChunkHeader + bin_length > length)
            return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char*>(bytes.data() + kHeader + kChunkHeader),
                            json_length);
}

}  // namespace kovali::muse
