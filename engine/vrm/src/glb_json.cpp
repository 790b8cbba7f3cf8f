/*
 * Locates the JSON text of a GLB file by checking the file header, then the first chunk's header,
 * and returns a view into the caller's bytes, which must outlive it.
 */
#include "glb_json.hpp"

#include <fmt/format.h>

namespace engine::vrm::detail {
namespace {

// Builds the value from little-endian bytes whatever the host's byte order; the caller must have
// checked that at + 4 bytes exist.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

constexpr std::uint32_t json_chunk = 0x4E4F534A;  // "JSON"

}  // namespace

std::expected<std::string_view, std::string> glb_json_chunk(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || bytes[0] != 'g' || bytes[1] != 'l' || bytes[2] != 'T' ||
        bytes[3] != 'F') {
        return std::unexpected(std::string("not a binary glTF (GLB) file"));
    }
    if (std::uint32_t version = u32_at(bytes, 4); version != 2) {
        return std::unexpected(fmt::format("GLB version {} is not 2", version));
    }
    if (u32_at(bytes, 8) > bytes.size()) {
        return std::unexpected(std::string("GLB header declares more bytes than the file has"));
    }
    // The 12-byte header plus the chunk's length and type, four bytes each.
    if (bytes.size() < 20) {
        return std::unexpected(std::string("GLB file has no JSON chunk"));
    }
    const std::uint32_t length = u32_at(bytes, 12);
    if (u32_at(bytes, 16) != json_chunk) {
        return std::unexpected(std::string("the first GLB chunk is not the JSON chunk"));
    }
    // Subtracting cannot wrap, as the size is at least 20 here: in a 100-byte file a length of 80
    // passes and 81 fails.
    if (length > bytes.size() - 20) {
        return std::unexpected(std::string("the GLB JSON chunk reaches past the end of the file"));
    }
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + 20, length);
}

}  // namespace engine::vrm::detail
