// The SAX reader: nlohmann's parser under the strict rules. parse() reads with the scanner and
// comes here for the wording of an error; the fuzz targets compare the two.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "kovali/text/json_document.hpp"

namespace kovali::json {

namespace {

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// Builds the node vector from nlohmann's SAX events.
class Builder {
  public:
    using Node = Document::Node;

    Builder(Document& doc, std::size_t max_depth, const char* begin, const char* end)
        : doc_(doc), max_depth_(max_depth), begin_(begin), end_(end) {}

    bool null() {
        return literal(Kind::null, 4, [](Node&) {});
    }
    bool boolean(bool value) {
        return literal(Kind::boolean, value ? 4 : 5, [&](Node& n) { n.v.b = value; });
    }
    bool number_integer(std::int64_t value) {
        return number(NumberKind::negative_integer, [&](Node& n) { n.v.i = value; });
    }
    bool number_unsigned(std::uint64_t value) {
        return number(NumberKind::unsigned_integer, [&](Node& n) { n.v.u = value; });
    }
    bool number_float(double value, const std::string&) {
        return number(NumberKind::floating, [&](Node& n) { n.v.d = value; });
    }
    bool string(std::string& value) {
        std::uint32_t start = value_start();
        std::uint32_t stop = string_end(start, value);
        Node& n = push(Kind::string, start, stop);
        store_text(value, start, stop, n.v.s.at, n.string_in_arena);
        n.v.s.size = static_cast<std::uint32_t>(value.size());
        prev_end_ = stop;
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // not produced by the JSON lexer

    bool start_object(std::size_t) { return open(Kind::object); }
    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& value) {
        std::uint32_t start = value_start();
        std::uint32_t stop = string_end(start, value);
        key_begin_ = start;
        store_text(value, start, stop, key_at_, key_in_arena_);
        key_size_ = static_cast<std::uint32_t>(value.size());
        have_key_ = true;
        prev_end_ = stop;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        if (failure_)
            return false;
        std::size_t at = position == 0 ? 0 : position - 1;
        at = std::min<std::size_t>(at, static_cast<std::size_t>(end_ - begin_));
        if (root_done_) {
            // The lexer stops after the root value: anything but whitespace is trailing data.
            fail(skip_space(prev_end_), "trailing characters");
            return false;
        }
        // A number beyond the double range is reported once its token has been read: point at
        // its first byte.
        if (ex.id == 406)
            at = value_start();
        fail(at, library_message(ex.what()));
        return false;
    }

    bool failed() const { return failure_.has_value(); }
    Error take_error() { return std::move(*failure_); }

  private:
    std::uint32_t size() const { return static_cast<std::uint32_t>(end_ - begin_); }

    std::uint32_t skip_space(std::uint32_t at) const {
        while (at < size() && is_json_space(begin_[at]))
            ++at;
        return at;
    }

    // SAX events carry no positions, so spans are measured on the source from the end of the
    // previous token. A value starts after that token, its whitespace and one ',' or ':'.
    std::uint32_t value_start() const {
        std::uint32_t at = prev_end_;
        std::uint32_t size = static_cast<std::uint32_t>(end_ - begin_);
        while (at < size && is_json_space(begin_[at]))
            ++at;
        if (at < size && (begin_[at] == ',' || begin_[at] == ':')) {
            ++at;
            while (at < size && is_json_space(begin_[at]))
                ++at;
        }
        return at;
    }

    // The offset just past the closing quote of the string token starting at `start`.
    std::uint32_t string_end(std::uint32_t start, const std::string& value) const {
        // Unescaped text equal to the source bytes and followed by a quote can only be a
        // string without escapes.
        std::uint32_t body = start + 1;
        if (body + value.size() < size() && begin_[body + value.size()] == '"' &&
            std::string_view(begin_ + body, value.size()) == value) {
            return static_cast<std::uint32_t>(body + value.size() + 1);
        }
        std::uint32_t at = body;
        while (at < size() && begin_[at] != '"')
            at += begin_[at] == '\\' ? 2 : 1;
        return std::min(at + 1, size());
    }

    void store_text(const std::string& value, std::uint32_t start, std::uint32_t stop,
                    std::uint32_t& at, bool& in_arena) {
        // Escapes always shorten the text, so an equal length means the bytes are the source's.
        if (value.size() + 2 == stop - start) {
            at = start + 1;
            in_arena = false;
        } else {
            at = static_cast<std::uint32_t>(doc_.arena_.size());
            doc_.arena_ += value;
            in_arena = true;
        }
    }

    Node& push(Kind kind, std::uint32_t start, std::uint32_t stop) {
        Node& n = doc_.nodes_.emplace_back();
        n.kind = kind;
        n.begin = start;
        n.end = stop;
        n.next = static_cast<std::uint32_t>(doc_.nodes_.size());
        if (!open_.empty()) {
            ++doc_.nodes_[open_.back()].count;
        }
        if (have_key_) {
            n.key_begin = key_begin_;
            n.key_at = key_at_;
            n.key_size = key_size_;
            n.key_in_arena = key_in_arena_;
            have_key_ = false;
        }
        if (open_.empty())
            root_done_ = true;
        return n;
    }

    template <class Fill>
    bool literal(Kind kind, std::uint32_t length, Fill fill) {
        std::uint32_t start = value_start();
        std::uint32_t stop = std::min(start + length, size());
        fill(push(kind, start, stop));
        prev_end_ = stop;
        return true;
    }

    template <class Fill>
    bool number(NumberKind kind, Fill fill) {
        // The lexer has read one byte past a number (or reached the end), so measure the
        // literal from its start instead.
        std::uint32_t start = value_start();
        std::uint32_t stop = start;
        std::uint32_t size = static_cast<std::uint32_t>(end_ - begin_);
        while (stop < size && is_number_char(begin_[stop]))
            ++stop;
        Node& n = push(Kind::number, start, stop);
        n.number = kind;
        fill(n);
        prev_end_ = stop;
        return true;
    }

    bool open(Kind kind) {
        std::uint32_t start = value_start();
        if (open_.size() + 1 > max_depth_) {
            fail(start, fmt::format("nesting deeper than {} levels is not allowed", max_depth_));
            return false;
        }
        bool was_root = open_.empty();
        push(kind, start, start + 1);
        if (was_root)
            root_done_ = false;
        open_.push_back(static_cast<std::uint32_t>(doc_.nodes_.size() - 1));
        prev_end_ = start + 1;
        return true;
    }

    bool close() {
        Node& n = doc_.nodes_[open_.back()];
        open_.pop_back();
        n.end = std::min(skip_space(prev_end_) + 1, size());
        n.next = static_cast<std::uint32_t>(doc_.nodes_.size());
        prev_end_ = n.end;
        if (open_.empty())
            root_done_ = true;
        return true;
    }

    void fail(std::size_t at, std::string message) {
        failure_ = make_error(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)), at,
                              std::move(message));
    }

    // nlohmann's what() reads "[json.exception.parse_error.101] parse error at line 1,
    // column 8: syntax error while parsing ..."; keep the part after the location.
    static std::string library_message(std::string_view what) {
        if (what.starts_with("[json.exception.")) {
            std::size_t close = what.find("] ");
            if (close != std::string_view::npos)
                what.remove_prefix(close + 2);
        }
        std::size_t colon = what.find(": ");
        if (what.starts_with("parse error") && colon != std::string_view::npos) {
            what.remove_prefix(colon + 2);
        }
        return std::string(what);
    }

    Document& doc_;
    std::size_t max_depth_;
    const char* begin_;
    const char* end_;
    std::vector<std::uint32_t> open_;
    std::uint32_t prev_end_ = 0;
    bool have_key_ = false;
    bool key_in_arena_ = false;
    std::uint32_t key_begin_ = 0;
    std::uint32_t key_at_ = 0;
    std::uint32_t key_size_ = 0;
    bool root_done_ = false;
    std::optional<Error> failure_;
};

namespace detail {

std::expected<Document, Error> parse_with_sax(std::string_view text, const ParseOptions& options) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(make_error({}, 0, "document larger than 4 GiB"));
    }
    // nlohmann skips a UTF-8 byte order mark silently; documents here must not carry one.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(make_error(text, 0, "byte order mark is not allowed"));
    }
    // nlohmann's lexer takes a zero byte for the end of the input, which would let anything
    // after it through; JSON allows no raw zero byte anywhere.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        return std::unexpected(make_error(text, zero, "zero byte is not allowed"));
    }
    Document doc;
    doc.source_ = text;
    Builder builder(doc, options.max_depth, text.data(), text.data() + text.size());
    try {
        doc.nodes_.reserve(text.size() / 16 + 4);
        bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder,
                                            nlohmann::json::input_format_t::json, true);
        if (!ok || builder.failed()) {
            if (builder.failed())
                return std::unexpected(builder.take_error());
            return std::unexpected(make_error(text, text.size(), "malformed document"));
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(make_error(text, 0, "document too large to read"));
    } catch (const std::exception& ex) {
        return std::unexpected(make_error(text, 0, ex.what()));
    }
    doc.nodes_.shrink_to_fit();
    return doc;
}

}  // namespace detail

}  // namespace kovali::json
