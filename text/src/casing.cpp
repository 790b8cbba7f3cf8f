/*
 * Upper- and lowercases UTF-8 text. Both public functions run one template that first repairs
 * malformed input, then walks the text once, flipping ASCII runs in bulk and sending other
 * characters through a sorted mapping table. Lowercasing has one context rule, the capital sigma,
 * which looks at its neighbours in the source text and not in the output built so far.
 */
#include "kovali/text/casing.hpp"

#include <algorithm>
#include <span>

#include "kovali/text/char_class.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::text {
namespace {

struct CaseMapping {
    char32_t from;
    char32_t to[3];  // unused places are 0
};

#include "casing_tables.inc"

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

// Picks the sequence length by range, then spreads the bits six per continuation byte. U+03A3
// takes two bytes: 0xC0 | 0xE = 0xCE, then 0x80 | 0x23 = 0xA3.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The binary search needs the table in ascending order of `from`. A character without an entry is
// its own mapping and is copied through.
void append_mapped(std::string& out, std::span<const CaseMapping> table, char32_t c) {
    const auto it = std::lower_bound(table.begin(), table.end(), c,
                                     [](const CaseMapping& m, char32_t v) { return m.from < v; });
    if (it == table.end() || it->from != c) {
        append_utf8(out, c);
        return;
    }
    for (char32_t to : it->to) {
        // One character may map to as many as three; the first 0 ends a shorter list.
        if (to == 0) {
            break;
        }
        append_utf8(out, to);
    }
}

// Steps back over continuation bytes to the lead byte and leaves position there, ready for the
// next step back. Position must be above 0 and on a character boundary of valid text.
char32_t previous_code_point(std::string_view text, std::size_t& position) {
    std::size_t start = position - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    position = start;
    return next_code_point(text, start);
}

// A capital sigma is final when a cased letter comes before it and none after it, not
// counting case-ignorable characters (apostrophes, combining marks) in between.
bool is_final_sigma(std::string_view text, std::size_t start, std::size_t end) {
    bool cased_before = false;
    for (std::size_t at = start; at > 0;) {
        const char32_t c = previous_code_point(text, at);
        if (!is_case_ignorable(c)) {
            cased_before = is_cased(c);
            break;
        }
    }
    // A sigma with no cased letter before it, such as one standing alone, takes the ordinary table
    // mapping.
    if (!cased_before) {
        return false;
    }
    for (std::size_t at = end; at < text.size();) {
        const char32_t c = next_code_point(text, at);
        if (!is_case_ignorable(c)) {
            return !is_cased(c);
        }
    }
    return true;
}

template <bool Upper>
std::string convert(std::string_view text) {
    if (!is_valid_utf8(text)) {
        // This recurses once at most, since the repaired text passes the check. The decoding below
        // relies on valid input.
        return convert<Upper>(decode_lossy(text));
    }
    std::string out;
    // Only a first guess: a mapping can be longer or shorter than its source.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            // A run of ASCII is copied at once and flipped in place.
            std::size_t end = at + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) {
                ++end;
            }
            const std::size_t from = out.size();
            out.append(text, at, end - at);
            for (std::size_t i = from; i < out.size(); ++i) {
                const char c = out[i];
                if (Upper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) {
                    // ASCII letter cases differ only in bit 0x20: 'a' 0x61 becomes 'A' 0x41, and
                    // back.
                    out[i] = static_cast<char>(c ^ 0x20);
                }
            }
            at = end;
            continue;
        }
        const std::size_t start = at;
        const char32_t c = next_code_point(text, at);
        if constexpr (Upper) {
            append_mapped(out, kUpper, c);
        } else if (c == kCapitalSigma && is_final_sigma(text, start, at)) {
            append_utf8(out, kFinalSigma);
        } else {
            append_mapped(out, kLower, c);
        }
    }
    return out;
}

}  // namespace

std::string to_upper(std::string_view text) {
    return convert<true>(text);
}

std::string to_lower(std::string_view text) {
    return convert<false>(text);
}

}  // namespace kovali::text
