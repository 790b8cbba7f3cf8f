// Stage 26: the summary of an accepted avatar.
#include <string>
#include <string_view>

#include "upload.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// Counted in code points, not bytes, so the kept text can take up to 640 bytes.
constexpr std::size_t max_text_characters = 160;

// Length of the UTF-8 sequence that starts with this byte; the reader has checked the text.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// The lead byte gives its low 5, 4 or 3 bits and each later byte its low 6: C2 85 becomes 2 << 6 |
// 5 = 133, which is_control then rejects.
std::uint32_t code_point(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        case 3:
            return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        default:
            return (byte(0) & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
                   (byte(3) & 0x3Fu);
    }
}

// The ranges are 0 to 31, and 127 with the block 128 to 159 that follows it.
bool is_control(std::uint32_t c) {
    return c <= 31 || (c >= 127 && c <= 159);
}

// The string's characters without control characters, cut after 160; empty for a non-string.
std::string meta_text(const Json& value) {
    if (!value.is_string())
        return {};
    const std::string& text = value.get_ref<const std::string&>();
    std::string kept;
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < text.size() && characters < max_text_characters;) {
        // The minimum keeps the view inside the text even if the lead byte announces more bytes
        // than remain.
        const std::size_t length =
            std::min(sequence_length(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const std::string_view sequence(text.data() + pos, length);
        pos += length;
        // pos has already moved on, so a dropped character neither stalls the loop nor counts
        // towards the 160.
        if (is_control(code_point(sequence)))
            continue;
        kept.append(sequence);
        ++characters;
    }
    return kept;
}

}  // namespace

// upload.vrm must be set, since it is dereferenced untested. The counts are copied as they stand,
// so the stages that fill them must have run; check_nodes sets node_count. An absent title or
// author becomes an empty string.
Metadata build_metadata(const Upload& upload) {
    const Json& meta = at(*upload.vrm, "meta");
    return Metadata{.title = meta_text(at(meta, "title")),
                    .author = meta_text(at(meta, "author")),
                    .node_count = upload.node_count,
                    .triangle_count = upload.triangle_count,
                    .texture_bytes = upload.texture_bytes};
}

}  // namespace kovali::avatar_contract::detail
