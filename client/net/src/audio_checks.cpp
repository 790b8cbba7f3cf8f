/*
 * Turns a server origin and a path into a download address, and judges the bytes of a WAV.
 * audio_url has audio_path match the whole path before it parses the origin. valid_wav checks the
 * outer header, then steps from chunk to chunk with the little-endian readers below. Those readers
 * check no bounds; the order of tests in valid_wav keeps them inside the block.
 */
#include "audio_checks.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace kovali::network::dialogue {
namespace {

bool audio_path(std::string_view path) {
    for (std::string_view prefix :
         {std::string_view("/public/audio/"), std::string_view("/api/muse/audio/")}) {
        if (!path.starts_with(prefix)) {
            continue;
        }
        std::string_view name = path.substr(prefix.size());
        // 40 is the 36-character stem plus the 4 of ".wav". A slash, dot or percent sign in the
        // stem is refused below.
        if (name.size() != 40 || !name.ends_with(".wav")) {
            return false;
        }
        for (char c : name.substr(0, 36)) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == '-')) {
                return false;
            }
        }
        return true;
    }
    return false;
}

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

}  // namespace

std::optional<std::string> audio_url(std::string_view origin, std::string_view path) {
    if (!audio_path(path)) {
        return std::nullopt;
    }
    auto parsed = boost::urls::parse_uri(origin);
    if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") ||
        parsed->encoded_host().empty()) {
        return std::nullopt;
    }
    boost::urls::url url(*parsed);
    url.remove_query();
    url.remove_fragment();
    url.set_encoded_path(path);
    return std::string(url.buffer());
}

bool valid_wav(std::span<const std::uint8_t> b) {
    // The size field leaves out the first 8 bytes, so a 44-byte file must declare 36; the 64-bit
    // sum keeps a huge field from wrapping.
    if (b.size() < 44 || b.size() > 8'388'608 || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE") ||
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
        // Chunks are padded to an even length: one at 12 with size 5 ends at 12 + 8 + 5 + 1 = 26.
        std::uint64_t end = at + 8 + size + (size & 1);
        if (end > b.size()) {
            return false;
        }
        if (tag(b, at, "fmt ")) {
            // The size test comes before the reads: with 16 bytes or more, and the end checked
            // above, they stay inside the chunk.
            if (format || data || size < 16 || u16(b, at + 8) != 1 || u16(b, at + 10) != 1 ||
                u32(b, at + 12) != 24'000 || u32(b, at + 16) != 48'000 || u16(b, at + 20) != 2 ||
                u16(b, at + 22) != 16) {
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
    return format && data && at == b.size();
}

}  // namespace kovali::network::dialogue
