// Upload preparation: the enlarged check, texture shrinking, geometry compaction, the rebuilt
// file, and the standard check of the result.
#include "kovali/avatar_contract/prepare.hpp"

#include <string>

#include "compact_geometry.hpp"
#include "glb_layout.hpp"
#include "json_document.hpp"
#include "little_endian.hpp"
#include "texture_reencode.hpp"
#include "view_data.hpp"

namespace kovali::avatar_contract {
namespace {

using namespace detail;

// Appends at most three bytes: a size of 5 grows to 8, and a size of 8 stays.
void pad(std::vector<std::uint8_t>& data, std::uint8_t filler) {
    while (data.size() % 4 != 0)
        data.push_back(filler);
}

// Lays out every view's bytes in list order, each from a 4-byte boundary, and points the views
// at their new places.
Result<std::vector<std::uint8_t>> rebuild_bin(Json& document, std::span<const std::uint8_t> bin,
                                              const ReencodedImages& reencoded,
                                              const AppendedData& appended) {
    std::vector<std::uint8_t> block;
    for (std::uint64_t index = 0; index < document["bufferViews"].size(); ++index) {
        Json& view = document["bufferViews"][index];
        std::span<const std::uint8_t> bytes;
        // A re-encoded image wins over appended geometry for the same view; a view in neither map
        // keeps its old bytes. Those are located through the view's old offset and length, so
        // view_data has to run before the two fields are overwritten below.
        if (const auto png = reencoded.find(index); png != reencoded.end()) {
            bytes = png->second;
        } else if (const auto data = appended.find(index); data != appended.end()) {
            bytes = data->second;
        } else {
            const auto old = view_data(view, bin);
            if (!old)
                return std::unexpected(old.error());
            bytes = *old;
        }
        // Padding comes before the offset is recorded, so that the offset is a multiple of 4:
        // after a 5-byte view at 0, the next one starts at 8.
        pad(block, 0);
        // Tested before the copy, so the block never grows past the limit by a whole view.
        if (block.size() + bytes.size() > max_file_size) {
            return fail("Prepared avatar exceeds file-size budget");
        }
        view["byteOffset"] = block.size();
        view["byteLength"] = bytes.size();
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    // Set before the last padding, so the buffer's length leaves out the trailing filler while the
    // BIN chunk length written by rebuild includes it.
    document["buffers"][0]["byteLength"] = block.size();
    pad(block, 0);
    return block;
}

Result<std::vector<std::uint8_t>> rebuild(Json& document, std::span<const std::uint8_t> bin,
                                          const ReencodedImages& reencoded,
                                          const AppendedData& appended) {
    if (holds_array(document, "images")) {
        for (Json& image : document["images"]) {
            // The reencoded map is keyed by buffer view, not by image, so each image is looked up
            // through its view. Its type must follow the new bytes, which are PNG even where the
            // old ones were JPEG.
            const auto view = number(at(image, "bufferView"));
            if (!view)
                return std::unexpected(view.error());
            if (reencoded.contains(*view))
                image["mimeType"] = "image/png";
        }
    }
    // Must come before the dump, because it writes the new offsets and lengths into the document.
    auto block = rebuild_bin(document, bin, reencoded, appended);
    if (!block)
        return block;

    std::string json;
    try {
        // Compact, with object keys in ascending order.
        json = document.dump();
    } catch (const Json::exception&) {
        // dump throws on a string that is not valid UTF-8; the exception becomes an ordinary error
        // here.
        return fail("Cannot prepare VRM metadata");
    }
    // Spaces are JSON whitespace, so the filler can count as part of the chunk without changing
    // the value read back.
    while (json.size() % 4 != 0)
        json.push_back(' ');
    // rebuild_bin limited the binary block alone; this limits the whole file, headers and JSON
    // included.
    if (glb_overhead + json.size() + block->size() > max_file_size) {
        return fail("Prepared avatar exceeds file-size budget");
    }

    std::vector<std::uint8_t> glb;
    glb.reserve(glb_overhead + json.size() + block->size());
    append_u32le(glb, glb_magic);
    append_u32le(glb, glb_version);
    // The total covers the headers and both padded chunks. After it, each chunk is written as
    // length, type and bytes, in that order.
    append_u32le(glb, static_cast<std::uint32_t>(glb_overhead + json.size() + block->size()));
    append_u32le(glb, static_cast<std::uint32_t>(json.size()));
    append_u32le(glb, json_chunk_type);
    glb.insert(glb.end(), json.begin(), json.end());
    append_u32le(glb, static_cast<std::uint32_t>(block->size()));
    append_u32le(glb, bin_chunk_type);
    glb.insert(glb.end(), block->begin(), block->end());
    return glb;
}

}  // namespace

// Checks the file against the enlarged limits, collects replacement bytes for images and geometry,
// rebuilds the file if there are any, and checks the outcome again. An error at any step ends the
// call with that step's message.
std::expected<PreparedAvatar, std::string> prepare(std::span<const std::uint8_t> file) {
    if (auto checked = validate_budget(file, prepare_texture_budget, prepare_scale); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    // The first check has read the container, so the chunk lengths are sound.
    const std::uint32_t json_length = read_u32le(file, 12);
    auto document = parse_json(file.subspan(glb_header_size, json_length));
    if (!document)
        return std::unexpected(std::string("Invalid JSON"));
    const auto bin = file.subspan(glb_overhead + json_length);

    const auto reencoded = reencode_large_images(*document, bin);
    if (!reencoded)
        return std::unexpected(reencoded.error());
    const auto appended = compact_geometry(*document, bin);
    if (!appended)
        return std::unexpected(appended.error());

    PreparedAvatar prepared;
    // With nothing to replace, the file is kept byte for byte; a rebuild would still reorder keys
    // and move views.
    if (reencoded->empty() && appended->empty()) {
        prepared.glb.assign(file.begin(), file.end());
    } else {
        auto glb = rebuild(*document, bin, *reencoded, *appended);
        if (!glb)
            return std::unexpected(glb.error());
        prepared.glb = std::move(*glb);
    }
    // Uses validate, not the enlarged limits from above, so a file that is still too large after
    // shrinking is refused. The metadata therefore describes the prepared file, not the uploaded
    // one.
    auto metadata = validate(prepared.glb);
    if (!metadata)
        return std::unexpected(std::move(metadata.error()));
    prepared.metadata = std::move(*metadata);
    return prepared;
}

}  // namespace kovali::avatar_contract
