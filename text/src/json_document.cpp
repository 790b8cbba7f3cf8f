/*
 * Turns JSON text into a Document, or into an Error with line and column, and implements the
 * accessors that read the finished tree. parse() tries the scanner first and falls back to the SAX
 * reader when the scanner gives nothing, so the fallback's result is the one returned. Accessors
 * look up a node by index and return views, so the text given to parse() must outlive the
 * Document, while parse_shared() keeps its own copy.
 */
#include "kovali/text/json_document.hpp"

#include "json_readers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

namespace kovali::json {

std::string Error::text() const {
    return fmt::format("{} at line {} column {}", message, line, column);
}

Error make_error(std::string_view source, std::size_t offset, std::string message) {
    Error error;
    error.message = std::move(message);
    error.offset = offset;
    std::size_t stop = std::min(offset, source.size());
    std::size_t line_start = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < stop; ++i) {
        if (source[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    error.line = line;
    error.column = stop - line_start + 1;
    return error;
}

Error Document::error_at(std::size_t offset, std::string message) const {
    return make_error(source_, offset, std::move(message));
}

namespace {

std::expected<Document, Error> scan_or_explain(std::string_view text, const ParseOptions& options) {
    try {
        if (auto doc = detail::scan(text, options))
            return std::move(*doc);
    } catch (const std::bad_alloc&) {
        // The SAX reader reports it.
    }
    // Also reached when the scanner ran out of memory, so the result here is not necessarily an
    // error.
    return detail::parse_with_sax(text, options);
}

}  // namespace

std::expected<Document, Error> parse(std::string_view text, const ParseOptions& options) {
#if defined(KOVALI_JSON_CROSS_CHECK)
    // The sanitizer tree's fuzz targets read every text with both readers as well.
    auto scanned = scan_or_explain(text, options);
    if (auto difference = detail::difference(scanned, detail::parse_with_sax(text, options))) {
        std::fprintf(stderr, "json readers disagree: %s\n", difference->c_str());
        std::abort();
    }
    return scanned;
#else
    return scan_or_explain(text, options);
#endif
}

std::expected<std::shared_ptr<const Document>, Error> parse_shared(std::string_view text,
                                                                   const ParseOptions& options) {
    // Copied before parsing because the nodes' offsets refer to these bytes. The string object
    // stays at one heap address, so moving the pointer into the document later leaves its views
    // intact, even for a short text stored inside the string object.
    auto owned = std::make_shared<const std::string>(text);
    auto doc = parse(*owned, options);
    if (!doc)
        return std::unexpected(std::move(doc.error()));
    // Copies of the document share the bytes, so their views stay valid.
    doc->owned_ = std::move(owned);
    return std::make_shared<const Document>(std::move(*doc));
}

// ---- Value ----

std::string_view Value::string() const {
    const auto& n = doc_->nodes_[index_];
    return doc_->text_of(n.v.s.at, n.v.s.size, n.string_in_arena);
}
double Value::double_value() const {
    const auto& n = doc_->nodes_[index_];
    // The number kind tells which member of v holds the value. Integers beyond 2^53 may be
    // rounded.
    switch (n.number) {
        case NumberKind::unsigned_integer:
            return static_cast<double>(n.v.u);
        case NumberKind::negative_integer:
            return static_cast<double>(n.v.i);
        case NumberKind::floating:
            break;
    }
    return n.v.d;
}
std::string_view Value::literal() const {
    return raw();
}
std::string_view Value::key() const {
    const auto& n = doc_->nodes_[index_];
    return doc_->text_of(n.key_at, n.key_size, n.key_in_arena);
}
// For a string this includes the quotes and leaves escapes undecoded, unlike string().
std::string_view Value::raw() const {
    const auto& n = doc_->nodes_[index_];
    return doc_->source_.substr(n.begin, n.end - n.begin);
}
std::size_t Value::offset() const {
    return doc_->nodes_[index_].begin;
}
std::size_t Value::key_offset() const {
    return doc_->nodes_[index_].key_begin;
}
std::size_t Value::end_offset() const {
    return doc_->nodes_[index_].end;
}

// A linear search in document order: with duplicate keys the first member wins. A missing key and
// a non-object both give a default Value.
Value Value::find(std::string_view key) const {
    if (kind() != Kind::object)
        return {};
    for (Value member : *this) {
        if (member.key() == key)
            return member;
    }
    return {};
}

std::string describe(Value value) {
    switch (value.kind()) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return fmt::format("boolean `{}`", value.boolean() ? "true" : "false");
        case Kind::string: {
            std::string_view text = value.string();
            if (text.size() > 64) {
                // Cut at a character boundary so the message stays valid UTF-8.
                std::size_t cut = 64;
                // A character occupying bytes 63 and 64 has a continuation byte at 64, so cut
                // drops to 63 and the character is left out whole.
                while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                    --cut;
                return fmt::format("string \"{}...\"", text.substr(0, cut));
            }
            return fmt::format("string \"{}\"", text);
        }
        case Kind::number:
            if (value.number_kind() == NumberKind::floating) {
                // Numbers are quoted as spelled in the source, so 1e3 is not shown as 1000.
                return fmt::format("floating point `{}`", value.literal());
            }
            return fmt::format("integer `{}`", value.literal());
        case Kind::array:
            return "sequence";
        case Kind::object:
            return "map";
    }
    return "value";
}

}  // namespace kovali::json
