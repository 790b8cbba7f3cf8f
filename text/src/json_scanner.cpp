// The strict reader's fast path: one pass over the bytes that builds the node tree directly.
//
// It accepts exactly the grammar the reference reader (json_sax_reader.cpp) accepts and builds
// the same nodes, but has no error texts of its own: on anything it does not accept it gives up,
// and parse() lets the reference reader read the document again to word the error. Documents are
// read once; only malformed ones, and numbers beyond the double range, are read twice.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json_readers.hpp"
#include "kovali/text/json_plain_run.hpp"

// The per-value steps, inlined into the scanning loop.
#if defined(__GNUC__)
#define KOVALI_HOT [[gnu::always_inline]] inline
#else
#define KOVALI_HOT inline
#endif

namespace kovali::json {

class Scanner {
  public:
    using Node = Document::Node;

    static std::optional<Document> read(std::string_view text, const ParseOptions& options) {
        if (text.size() >= UINT32_MAX)
            return std::nullopt;
        Document doc;
        doc.source_ = text;
        // Sized once for every node the text can hold; the scanner fills it through a cursor.
        doc.nodes_.resize(node_bound(text));
        Scanner scanner(doc, options.max_depth);
        if (!scanner.run())
            return std::nullopt;
        doc.nodes_.resize(scanner.count());
        // Give back storage that turned out far too large.
        if (doc.nodes_.capacity() > 2 * doc.nodes_.size() + 64)
            doc.nodes_.shrink_to_fit();
        return doc;
    }

    // At most this many values fit in the text: every value but the root follows a comma or
    // an opening bracket. Commas and brackets inside strings only raise the bound, so the tree
    // is built without growing its storage (a document of short numbers would otherwise copy
    // its nodes several times over).
    static std::size_t node_bound(std::string_view text) {
        std::size_t separators = 0;
        const char* p = text.data();
        const char* end = p + text.size();
#if defined(__SSE2__)
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i square = _mm_set1_epi8('[');
        const __m128i curly = _mm_set1_epi8('{');
        // Per-byte counters (a hit is -1), summed into the total before any can wrap.
        while (end - p >= 16) {
            __m128i counts = _mm_setzero_si128();
            for (int round = 0; round < 255 && end - p >= 16; ++round, p += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i hits = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, square)),
                    _mm_cmpeq_epi8(bytes, curly));
                counts = _mm_sub_epi8(counts, hits);
            }
            const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
            separators +=
                static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        }
#endif
        for (; p < end; ++p)
            separators += *p == ',' || *p == '[' || *p == '{';
        return separators + 1;
    }

  private:
    Scanner(Document& doc, std::size_t max_depth)
        : doc_(doc),
          max_depth_(max_depth),
          begin_(doc.source_.data()),
          at_(begin_),
          end_(begin_ + doc.source_.size()),
          nodes_(doc.nodes_.data()),
          cursor_(nodes_) {}

    std::uint32_t count() const {
        return index(cursor_);
    }

    bool run() {
        // A byte order mark or a zero byte fails below like any other byte out of place.
        skip_space();
        if (!value())
            return false;
        while (!open_.empty()) {
            if (!continue_container())
                return false;
        }
        skip_space();
        return at_ == end_;
    }

  private:
    std::uint32_t index(const Node* n) const {
        return static_cast<std::uint32_t>(n - nodes_);
    }

    std::uint32_t offset(const char* p) const {
        return static_cast<std::uint32_t>(p - begin_);
    }

    KOVALI_HOT void skip_space() {
        // Every byte above the space is something else: one compare for the common case.
        while (at_ < end_ && static_cast<unsigned char>(*at_) <= ' ' &&
               (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    // The next node, its fields zero. It fits: every push but the root's follows the reading of a
    // comma or an opening bracket of its own, and node_bound() counted them all.
    KOVALI_HOT Node& push(Kind kind, const char* start) {
        Node& n = *cursor_++;
        n = Node{};
        n.kind = kind;
        n.begin = offset(start);
        n.next = index(cursor_);
        if (have_key_) {
            n.key_begin = key_begin_;
            n.key_at = key_at_;
            n.key_size = key_size_;
            n.key_in_arena = key_in_arena_;
            have_key_ = false;
        }
        return n;
    }

    // One value at at_ (whitespace skipped). A container is opened and left for
    // continue_container() to fill.
    KOVALI_HOT bool value() {
        if (at_ == end_)
            return false;
        const char* start = at_;
        switch (*at_) {
            case '{':
            case '[':
                return open(*at_ == '{' ? Kind::object : Kind::array);
            case '"': {
                std::uint32_t text_at = 0;
                std::uint32_t size = 0;
                bool in_arena = false;
                if (!string(text_at, size, in_arena))
                    return false;
                Node& n = push(Kind::string, start);
                n.end = offset(at_);
                n.v.s.at = text_at;
                n.v.s.size = size;
                n.string_in_arena = in_arena;
                return true;
            }
            case 't':
                return word("true", Kind::boolean, true);
            case 'f':
                return word("false", Kind::boolean, false);
            case 'n':
                return word("null", Kind::null, false);
            default:
                return short_unsigned() || number();
        }
    }

    bool word(std::string_view text, Kind kind, bool truth) {
        if (static_cast<std::size_t>(end_ - at_) < text.size() ||
            std::memcmp(at_, text.data(), text.size()) != 0) {
            return false;
        }
        Node& n = push(kind, at_);
        at_ += text.size();
        n.end = offset(at_);
        n.v.b = truth;
        return true;
    }

    bool open(Kind kind) {
        if (open_.size() + 1 > max_depth_)
            return false;
        Node& n = push(kind, at_);
        n.end = n.begin + 1;
        ++at_;
        open_.push_back({index(cursor_) - 1, 0, kind, true});
        return true;
    }

    // Reads members or elements of the innermost open container until it closes or a container
    // opens inside it.
    bool continue_container() {
        // The count and the first flag stay local while the loop runs (the node stores could
        // otherwise change them, for all the compiler knows).
        Open& top = open_.back();
        const bool object = top.kind == Kind::object;
        const char close = object ? '}' : ']';
        std::uint32_t count = top.count;
        for (bool first = top.first;; first = false) {
            skip_space();
            if (at_ == end_)
                return false;
            if (*at_ == close) {
                top.count = count;
                return close_container();
            }
            if (!first) {
                if (*at_ != ',')
                    return false;
                ++at_;
                skip_space();
            }
            ++count;
            if (object) {
                if (at_ == end_ || *at_ != '"')
                    return false;
                key_begin_ = offset(at_);
                if (!string(key_at_, key_size_, key_in_arena_))
                    return false;
                skip_space();
                if (at_ == end_ || *at_ != ':')
                    return false;
                ++at_;
                skip_space();
                have_key_ = true;
            }
            if (at_ != end_ && (*at_ == '{' || *at_ == '[')) {
                top.count = count;
                top.first = false;
                return value();
            }
            if (!value())
                return false;
        }
    }

    bool close_container() {
        Node& n = nodes_[open_.back().node];
        n.count = open_.back().count;
        open_.pop_back();
        ++at_;
        n.end = offset(at_);
        n.next = index(cursor_);
        return true;
    }

    // One well-formed UTF-8 character at p (no overlong forms, no surrogates, at most U+10FFFF);
    // its length, or 0.
    std::size_t utf8_character(const char* p) const {
        const auto byte = [&](std::size_t i) {
            return p + i < end_ ? static_cast<unsigned char>(p[i]) : 0u;
        };
        const unsigned c = byte(0);
        const auto tail = [&](std::size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
        if (c >= 0xC2 && c <= 0xDF)
            return tail(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            const unsigned c1 = byte(1);
            const bool ok = c == 0xE0   ? (c1 >= 0xA0 && c1 <= 0xBF)
                            : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F)
                                        : (c1 & 0xC0u) == 0x80u;
            return ok && tail(2) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            const unsigned c1 = byte(1);
            const bool ok = c == 0xF0   ? (c1 >= 0x90 && c1 <= 0xBF)
                            : c == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F)
                                        : (c1 & 0xC0u) == 0x80u;
            return ok && tail(2) && tail(3) ? 4 : 0;
        }
        return 0;
    }

    // Four hex digits at p; -1 when they are not.
    long hex4(const char* p) const {
        if (end_ - p < 4)
            return -1;
        long value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    static void append_utf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The string token at at_ (its opening quote). Text without escapes stays in the source;
    // escaped text is unescaped into the arena.
    bool string(std::uint32_t& text_at, std::uint32_t& size, bool& in_arena) {
        const char* body = at_ + 1;
        const char* p = body;
        std::string* arena = nullptr;
        std::size_t arena_start = 0;
        const char* copied = body;  // source bytes up to here are in the arena already
        for (;;) {
            p = json::plain_run(p, end_);
            if (p == end_)
                return false;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c >= 0x80) {
                const std::size_t length = utf8_character(p);
                if (length == 0)
                    return false;
                p += length;
                continue;
            }
            if (c != '\\')
                return false;  // a raw control byte
            if (arena == nullptr) {
                arena = &doc_.arena_;
                arena_start = arena->size();
            }
            arena->append(copied, p);
            if (end_ - p < 2)
                return false;
            const char kind = p[1];
            p += 2;
            switch (kind) {
                case '"':
                case '\\':
                case '/':
                    *arena += kind;
                    break;
                case 'b':
                    *arena += '\b';
                    break;
                case 'f':
                    *arena += '\f';
                    break;
                case 'n':
                    *arena += '\n';
                    break;
                case 'r':
                    *arena += '\r';
                    break;
                case 't':
                    *arena += '\t';
                    break;
                case 'u': {
                    const long unit = hex4(p);
                    if (unit < 0)
                        return false;
                    p += 4;
                    auto code = static_cast<std::uint32_t>(unit);
                    if (code >= 0xDC00 && code <= 0xDFFF)
                        return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (end_ - p < 6 || p[0] != '\\' || p[1] != 'u')
                            return false;
                        const long low = hex4(p + 2);
                        if (low < 0xDC00 || low > 0xDFFF)
                            return false;
                        p += 6;
                        code = 0x10000 + ((code - 0xD800) << 10) +
                               (static_cast<std::uint32_t>(low) - 0xDC00);
                    }
                    append_utf8(*arena, code);
                    break;
                }
                default:
                    return false;
            }
            copied = p;
        }
        if (arena == nullptr) {
            text_at = offset(body);
            size = static_cast<std::uint32_t>(p - body);
            in_arena = false;
        } else {
            arena->append(copied, p);
            text_at = static_cast<std::uint32_t>(arena_start);
            size = static_cast<std::uint32_t>(arena->size() - arena_start);
            in_arena = true;
        }
        at_ = p + 1;
        return true;
    }

    static bool digit(char c) {
        return c >= '0' && c <= '9';
    }

    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

    // Eight bytes at p as one word, the first byte lowest.
    static std::uint64_t word_at(const char* p) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        return w;
    }

    // A plain unsigned integer of one to seven digits followed by a byte that ends it, read
    // eight bytes at a time; false (nothing read) for anything else.
    KOVALI_HOT bool short_unsigned() {
        if (end_ - at_ < 8)
            return false;
        const std::uint64_t w = word_at(at_);
        // A byte is a digit when its high half is 3 and adding 6 keeps it so; the lowest byte
        // that is not a digit ends the run (carries only run towards later bytes).
        constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
        constexpr std::uint64_t threes = 0x3030303030303030ull;
        const std::uint64_t other =
            ((w & high) ^ threes) | (((w + 0x0606060606060606ull) & high) ^ threes);
        if (other == 0)
            return false;  // eight digits or more
        const int digits = __builtin_ctzll(other) / 8;
        if (digits == 0 || (digits > 1 && (w & 0xFF) == '0'))
            return false;
        const char after = at_[digits];
        if (after == '.' || after == 'e' || after == 'E')
            return false;
        // The digits moved to the top bytes, zeros below them, then combined in pairs, fours
        // and eights.
        std::uint64_t v = (w - threes) << (8 * (8 - digits));
        v = (v * 10) + (v >> 8);
        v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
        Node& n = push(Kind::number, at_);
        n.number = NumberKind::unsigned_integer;
        n.v.u = v;
        at_ += digits;
        n.end = offset(at_);
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?; integers that fit 64 bits keep their kind.
    [[gnu::noinline]] bool number() {
        const char* start = at_;
        const char* p = at_;
        const bool negative = p < end_ && *p == '-';
        if (negative)
            ++p;
        if (p == end_ || !digit(*p))
            return false;
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end_ && digit(*p)) {
                const auto d = static_cast<std::uint64_t>(*p - '0');
                if (magnitude > (UINT64_MAX - d) / 10)
                    overflow = true;
                magnitude = magnitude * 10 + d;
                ++p;
            }
        }
        // The significant digits and the power of ten, for short decimals that need no
        // general conversion.
        const std::size_t integer_digits = static_cast<std::size_t>(p - start) - (negative ? 1 : 0);
        std::uint64_t mantissa = magnitude;
        std::size_t digits = integer_digits;
        int power = 0;
        bool floating = false;
        if (p < end_ && *p == '.') {
            ++p;
            if (p == end_ || !digit(*p))
                return false;
            while (p < end_ && digit(*p)) {
                if (++digits <= 19) {
                    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
                    --power;
                }
                ++p;
            }
            floating = true;
        }
        if (p < end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            bool below = false;
            if (p < end_ && (*p == '+' || *p == '-'))
                below = *p++ == '-';
            if (p == end_ || !digit(*p))
                return false;
            int exponent = 0;
            while (p < end_ && digit(*p)) {
                if (exponent < 100000)
                    exponent = exponent * 10 + (*p - '0');
                ++p;
            }
            power += below ? -exponent : exponent;
            floating = true;
        }
        Node n_value{};
        if (!floating && !overflow && !negative) {
            n_value.number = NumberKind::unsigned_integer;
            n_value.v.u = magnitude;
        } else if (!floating && !overflow && magnitude <= (std::uint64_t{1} << 63)) {
            n_value.number = NumberKind::negative_integer;
            n_value.v.i = static_cast<std::int64_t>(0 - magnitude);
        } else {
            n_value.number = NumberKind::floating;
            if (!overflow && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 &&
                power <= 22) {
                // Both operands are exact doubles, so one rounding gives the nearest double.
                const auto m = static_cast<double>(mantissa);
                const double d = power < 0 ? m / kPowersOfTen[-power] : m * kPowersOfTen[power];
                n_value.v.d = negative ? -d : d;
            } else {
                double d = 0;
                const auto [stop, ec] = std::from_chars(start, p, d);
                // Beyond the double range: the reference reader says how (or takes an underflow).
                if (ec != std::errc{} || stop != p)
                    return false;
                n_value.v.d = d;
            }
        }
        Node& n = push(Kind::number, start);
        n.number = n_value.number;
        n.v = n_value.v;
        at_ = p;
        n.end = offset(at_);
        return true;
    }

    struct Open {
        std::uint32_t node;
        std::uint32_t count;  // children so far
        Kind kind;
        bool first;
    };

    Document& doc_;
    std::size_t max_depth_;
    const char* begin_;
    const char* at_;
    const char* end_;
    std::vector<Open> open_;
    Node* nodes_;
    Node* cursor_;  // the next node to write
    bool have_key_ = false;
    bool key_in_arena_ = false;
    std::uint32_t key_begin_ = 0;
    std::uint32_t key_at_ = 0;
    std::uint32_t key_size_ = 0;
};

namespace detail {

std::optional<Document> scan(std::string_view text, const ParseOptions& options) {
    return Scanner::read(text, options);
}

}  // namespace detail

}  // namespace kovali::json
