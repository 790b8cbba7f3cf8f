// Untrusted bytes through casing, trimming and cutting: outputs are valid UTF-8, cuts are
// prefixes on character boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kovali/text/casing.hpp"
#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Casing gets the raw bytes, since it must itself replace invalid sequences.
    if (!kovali::text::is_valid_utf8(kovali::text::to_upper(bytes)) ||
        !kovali::text::is_valid_utf8(kovali::text::to_lower(bytes))) {
        std::abort();
    }
    // The functions below require valid UTF-8, so the input is repaired first. Both views point
    // into this string.
    const std::string text = kovali::text::decode_lossy(bytes);
    const std::string_view trimmed = kovali::text::trim(text);
    const std::size_t count = kovali::text::char_count(text);
    // The input's size picks a cut of 0 to 6 characters: 10 bytes ask for 3, and a shorter text
    // must come back whole.
    const std::string_view cut = kovali::text::first_chars(text, size % 7);
    if (!kovali::text::is_valid_utf8(trimmed) || !kovali::text::is_valid_utf8(cut) ||
        kovali::text::char_count(cut) != std::min<std::size_t>(count, size % 7)) {
        std::abort();
    }
    return 0;
}
