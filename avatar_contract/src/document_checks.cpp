// Stages 9-10 and 12-13: resource counts, animations, the one buffer and the buffer views.
#include <array>
#include <string_view>
#include <utility>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {

// The limits are inclusive: 64 textures pass and 65 fail. Animations are not budgeted but refused
// from the first one.
Status check_resource_counts(const Upload& upload) {
    static constexpr std::array<std::pair<std::string_view, std::size_t>, 6> limits{{
        {"bufferViews", 4096},
        {"accessors", 4096},
        {"meshes", 128},
        {"materials", 128},
        {"textures", 64},
        {"samplers", 64},
    }};
    for (const auto& [key, limit] : limits) {
        if (array_length(upload.document, key) > limit) {
            return fail("Avatar resource count budget exceeded");
        }
    }
    if (array_length(upload.document, "animations") > 0) {
        return fail("Embedded animations are not supported; the game supplies animation clips");
    }
    return {};
}

// Needs upload.bin, so check_bin_chunk must have run. Later row reads rely on the same layout: one
// buffer, held in the binary chunk.
Status check_buffers(const Upload& upload) {
    const Json& document = upload.document;
    if (!holds_array(document, "buffers"))
        return fail("Missing embedded buffer");
    const Json& buffers = at(document, "buffers");
    // The size test comes first, so buffers[0] is read only when that element exists. A uri would
    // place the data outside the file.
    if (buffers.size() != 1 || present(buffers[0], "uri")) {
        return fail("External or additional buffers are not allowed");
    }
    const auto byte_length = number(at(buffers[0], "byteLength"));
    if (!byte_length)
        return std::unexpected(byte_length.error());
    // The chunk may be longer than the declared length, since GLB pads chunks to a multiple of
    // four bytes.
    if (*byte_length > upload.bin.size()) {
        return fail("External or additional buffers are not allowed");
    }

    if (!holds_array(document, "bufferViews"))
        return fail("Missing buffer views");
    for (const Json& view : at(document, "bufferViews")) {
        const std::uint64_t offset = offset_value(view);
        const auto length = number(at(view, "byteLength"));
        if (!length)
            return std::unexpected(length.error());
        const auto buffer = number(at(view, "buffer"));
        if (!buffer)
            return std::unexpected(buffer.error());
        std::uint64_t end = 0;
        // Only buffer 0 exists. The overflow test keeps a huge offset from wrapping to a small
        // end; offset 96 with length 32 ends at 128 and just fits a chunk of 128 bytes.
        if (*buffer != 0 || __builtin_add_overflow(offset, *length, &end) ||
            end > upload.bin.size()) {
            return fail("Buffer view is out of bounds");
        }
    }
    return {};
}

}  // namespace kovali::avatar_contract::detail
