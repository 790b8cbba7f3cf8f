/*
 * Checks a GLB container and gives back its JSON text without copying, so the result is valid only
 * as long as the caller's bytes. json_chunk works from front to back, and each check makes the
 * reads after it lie inside the bytes. u32_at, which reads the numbers, leaves bounds to its
 * callers.
 */
#include <engine/glb/glb.hpp>

#include <fmt/format.h>

namespace engine::glb {

namespace {

constexpr std::uint32_t magic = 0x46546C67;      // "glTF"
constexpr std::uint32_t json_type = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t bin_type = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t header_size = 12;
constexpr std::uint64_t chunk_header_size = 8;

// Needs at + 3 below bytes.size(). Low byte first: 67 6C 54 46 ("glTF") gives 0x46546C67.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::unexpected<std::string> refused(std::string_view why) {
    return std::unexpected(std::string(why));
}

}  // namespace

bool is_glb(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && u32_at(bytes, 0) == magic;
}

std::expected<std::string_view, std::string> json_chunk(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < header_size || !is_glb(bytes))
        return refused("not a binary glTF (GLB) file");
    if (const std::uint32_t version = u32_at(bytes, 4); version != 2)
        return std::unexpected(fmt::format("GLB version {} is not 2", version));
    const std::uint64_t length = u32_at(bytes, 8);
    if (length > bytes.size())
        return refused("GLB header declares more bytes than the file has");
    // From here at least 20 bytes exist, which covers the reads at 12 and 16.
    if (length < header_size + chunk_header_size)
        return refused("GLB file has no JSON chunk");
    if (u32_at(bytes, 16) != json_type)
        return refused("the first GLB chunk is not the JSON chunk");
    const std::uint64_t json_length = u32_at(bytes, 12);
    // Summed in 64 bits, so a length near the 32-bit limit cannot wrap round and pass the check
    // below.
    const std::uint64_t json_end = header_size + chunk_header_size + json_length;
    if (json_length == 0)
        return refused("the GLB JSON chunk is empty");
    if (json_end > length)
        return refused("the GLB JSON chunk reaches past the end of the file");
    if (json_end < length) {
        // The order matters: the first test keeps the reads at json_end and json_end + 4 inside
        // the declared length.
        if (json_end + chunk_header_size > length || u32_at(bytes, json_end + 4) != bin_type ||
            json_end + chunk_header_size + u32_at(bytes, json_end) > length)
            return refused("what follows the GLB JSON chunk is no whole BIN chunk");
    }
    return std::string_view(
        reinterpret_cast<const char*>(bytes.data()) + header_size + chunk_header_size, json_length);
}

}  // namespace engine::glb
