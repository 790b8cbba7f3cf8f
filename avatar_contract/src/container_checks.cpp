// Stages 1-8: the GLB container, the JSON document and the VRM extension.
#include "glb_layout.hpp"
#include "json_document.hpp"
#include "little_endian.hpp"
#include "upload.hpp"

namespace kovali::avatar_contract::detail {

// Has to run before the other container checks, which depend on json_length and json_text. The
// size test stands first in the condition, so no header field is read from a file below
// min_file_size.
Status check_container(Upload& upload) {
    const Bytes file = upload.file;
    if (file.size() < min_file_size || file.size() > max_file_size ||
        read_u32le(file, 0) != glb_magic) {
        return fail("Upload an embedded VRM0 GLB of at most 32 MiB");
    }
    upload.json_length = read_u32le(file, 12);
    // Checked before the rest of the header.
    if (upload.json_length > max_json_length)
        return fail("Avatar JSON metadata exceeds 2 MiB");
    if (read_u32le(file, 4) != glb_version || read_u32le(file, 8) != file.size() ||
        read_u32le(file, 16) != json_chunk_type) {
        return fail("Invalid GLB header");
    }
    if (file.size() < upload.json_length + glb_overhead)
        return fail("Invalid GLB JSON size");
    upload.json_text = file.subspan(glb_header_size, upload.json_length);
    return {};
}

Status check_json(Upload& upload) {
    auto document = parse_json(upload.json_text);
    if (!document)
        return fail("Invalid GLB JSON");
    // Replacing the document invalidates a vrm pointer taken from the earlier one, so this must
    // run before check_vrm_extension.
    upload.document = std::move(*document);
    return {};
}

Status check_vrm_extension(Upload& upload) {
    const Json& extensions = at(upload.document, "extensions");
    // Refused even beside a VRM 0.x extension.
    if (present(extensions, "VRMC_vrm"))
        return fail("VRM1 is not supported yet; export VRM0");
    if (!holds_object(extensions, "VRM"))
        return fail("VRM0 humanoid metadata is required");
    // Points into upload.document: the extension must not be removed or replaced while vrm is in
    // use.
    upload.vrm = &at(extensions, "VRM");
    return {};
}

Status check_bin_chunk(Upload& upload) {
    const Bytes file = upload.file;
    // The binary chunk header follows the JSON text directly. The sums use 64 bits, so 32-bit
    // lengths from the file cannot wrap them.
    const std::uint64_t chunk = glb_header_size + upload.json_length;
    const std::uint64_t bin_length = read_u32le(file, chunk);
    // Equality leaves no room for a further chunk or trailing bytes. With a bin_length of 500, the
    // file must end exactly 508 bytes after chunk.
    if (read_u32le(file, chunk + 4) != bin_chunk_type || chunk + 8 + bin_length != file.size()) {
        return fail("Exactly one embedded GLB binary chunk is required");
    }
    upload.bin = file.subspan(chunk + 8, bin_length);
    return {};
}

}  // namespace kovali::avatar_contract::detail
