#pragma once
// The strict JSON reader's first stage: one complete buffer becomes a compact, read-only tree.
//
// The tree keeps what a DOM would lose: object members in document order with repeated keys
// kept (records refuse them when they bind, see json_bind.hpp), each number's literal kind and
// text, and the exact source span of every value, so a sub-document can be handed on as raw text
// and read again later. Only JSON whitespace may follow the root value; a byte order mark and
// nesting beyond the depth limit are refused.
//
// The tree borrows the source buffer: keep the bytes alive while the document is used, or let
// parse_shared() give the document a copy of its own.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::json {

// A reading failure: what went wrong and where (byte offset, 1-based line and column).
struct Error {
    std::string message;
    std::size_t offset = 0;
    std::size_t line = 1;
    std::size_t column = 1;

    // The message followed by " at line L column C".
    std::string text() const;
};

// Computes line and column of a byte offset: lines end at '\n', columns count bytes.
Error make_error(std::string_view source, std::size_t offset, std::string message);

struct ParseOptions {
    // Nesting levels that may be read; one more fails. The root container is level 1.
    std::size_t max_depth = 127;
};

enum class Kind : std::uint8_t { null, boolean, string, number, array, object };

// How a number was written. JSON integers beyond the 64-bit ranges count as `floating`.
enum class NumberKind : std::uint8_t {
    unsigned_integer,  // no sign, no fraction, no exponent, fits in 64 bits
    negative_integer,  // a minus sign, no fraction or exponent, fits in 64 bits ("-0" included)
    floating,          // a fraction or an exponent, or an integer too long for 64 bits
};

class Document;

namespace detail {
// The reader parse() used before its scanner: nlohmann's SAX parser under the same rules. It
// still words parse()'s errors, and checks the scanner in the fuzz targets.
std::expected<Document, Error> parse_with_sax(std::string_view text, const ParseOptions& options);

// What differs between two readings of one text (their trees, or their errors); none when they
// agree.
std::optional<std::string> difference(const std::expected<Document, Error>& a,
                                      const std::expected<Document, Error>& b);
}  // namespace detail

// A handle to one value of a document; cheap to copy, valid while the document lives.
class Value {
  public:
    Value() = default;

    Kind kind() const;
    bool is_null() const { return kind() == Kind::null; }
    bool is_object() const { return kind() == Kind::object; }
    bool is_array() const { return kind() == Kind::array; }

    bool boolean() const;                  // kind() == boolean
    std::string_view string() const;       // kind() == string: the unescaped text
    NumberKind number_kind() const;        // kind() == number
    std::uint64_t unsigned_value() const;  // unsigned_integer
    std::int64_t signed_value() const;     // negative_integer
    double double_value() const;           // any number (nearest double)
    std::string_view literal() const;      // a number's text exactly as written

    // Number of elements or members of a container; 0 otherwise.
    std::size_t size() const;
    // The key of this value when it is an object member, else empty.
    std::string_view key() const;
    // The exact source text of the value (for containers, from the bracket to its match).
    std::string_view raw() const;
    // Byte offset of the value's first byte, and of its key's opening quote for a member.
    std::size_t offset() const;
    std::size_t key_offset() const;
    std::size_t end_offset() const;

    const Document& document() const { return *doc_; }

    // Children of a container in document order (members of an object carry their key()).
    class Iterator {
      public:
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Value operator*() const { return Value(doc_, index_); }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        friend class Value;
        Iterator(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
        const Document* doc_ = nullptr;
        std::uint32_t index_ = 0;
    };
    Iterator begin() const;
    Iterator end() const;

    // The first member with this key, or an empty (default) handle.
    Value find(std::string_view key) const;
    explicit operator bool() const { return doc_ != nullptr; }

  private:
    friend class Document;
    Value(const Document* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const Document* doc_ = nullptr;
    std::uint32_t index_ = 0;
};

class Document : public std::enable_shared_from_this<Document> {
  public:
    Value root() const { return Value(this, 0); }
    std::string_view source() const { return source_; }

    // This document when parse_shared() made it, so that values read from it can keep their
    // tree; null for one that borrows its bytes.
    std::shared_ptr<const Document> shared() const { return weak_from_this().lock(); }

    // An error located at a byte offset of this document's source.
    Error error_at(std::size_t offset, std::string message) const;

  private:
    friend class Value;
    friend class Builder;
    friend class Scanner;
    friend std::expected<Document, Error> detail::parse_with_sax(std::string_view,
                                                                 const ParseOptions&);
    friend std::expected<std::shared_ptr<const Document>, Error> parse_shared(std::string_view,
                                                                              const ParseOptions&);

    // One value: kind, source span, key (for members), subtree end and payload.
    struct Node {
        Kind kind = Kind::null;
        NumberKind number = NumberKind::unsigned_integer;
        bool string_in_arena = false;
        bool key_in_arena = false;
        std::uint32_t begin = 0;  // raw span of the value
        std::uint32_t end = 0;
        std::uint32_t key_begin = 0;  // offset of the key's opening quote in the source
        std::uint32_t key_at = 0;     // key text: offset into source or arena
        std::uint32_t key_size = 0;
        std::uint32_t next = 0;   // index of the node after this subtree
        std::uint32_t count = 0;  // children of a container
        union {
            std::uint64_t u;
            std::int64_t i;
            double d;
            bool b;
            struct {
                std::uint32_t at;
                std::uint32_t size;
            } s;
        } v{};
    };

    std::string_view text_of(std::uint32_t at, std::uint32_t size, bool in_arena) const {
        return in_arena ? std::string_view(arena_).substr(at, size) : source_.substr(at, size);
    }
    std::string_view source_;
    std::vector<Node> nodes_;
    std::string arena_;  // unescaped texts that differ from their source bytes
    std::shared_ptr<const std::string> owned_;  // the source, when the document keeps a copy
};

// The accessors every binder calls for every value, inline.
inline Kind Value::kind() const {
    return doc_->nodes_[index_].kind;
}
inline bool Value::boolean() const {
    return doc_->nodes_[index_].v.b;
}
inline NumberKind Value::number_kind() const {
    return doc_->nodes_[index_].number;
}
inline std::uint64_t Value::unsigned_value() const {
    return doc_->nodes_[index_].v.u;
}
inline std::int64_t Value::signed_value() const {
    return doc_->nodes_[index_].v.i;
}
inline std::size_t Value::size() const {
    return doc_->nodes_[index_].count;
}
inline Value::Iterator& Value::Iterator::operator++() {
    index_ = doc_->nodes_[index_].next;
    return *this;
}
inline Value::Iterator Value::begin() const {
    return Iterator(doc_, index_ + 1);
}
inline Value::Iterator Value::end() const {
    return Iterator(doc_, doc_->nodes_[index_].next);
}

// Parses one complete buffer strictly. The buffer must outlive the document.
std::expected<Document, Error> parse(std::string_view text, const ParseOptions& options = {});

// The same for a copy of the buffer that the shared document owns (same tree, same errors).
std::expected<std::shared_ptr<const Document>, Error> parse_shared(
    std::string_view text, const ParseOptions& options = {});

// A short description of a value for messages: `null`, `boolean `true``, `string "abc"`,
// `integer `5``, `floating point `1.5``, `sequence`, `map`.
std::string describe(Value value);

}  // namespace kovali::json
