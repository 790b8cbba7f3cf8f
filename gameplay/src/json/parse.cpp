// Text to `Value`, on nlohmann's strict SAX parser: the tree keeps repeated keys and number kinds,
// and a counting input iterator tells where each value ended.
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/json/value.hpp"

namespace kovali_gameplay::json {
namespace {

// One read position shared by the iterators, which move it, and `Builder`, which only reads it.
// `line_start` points just past the last newline read, so it never lies beyond `p` and the column
// cannot go negative.
struct Cursor {
    const char* p = nullptr;
    const char* line_start = nullptr;
    std::uint32_t line = 1;

    // The column is the count of bytes read so far on this line, not of characters. For `[true]`
    // the boolean is stamped with column 5 and the array with column 6.
    Position position() const { return {line, static_cast<std::uint32_t>(p - line_start)}; }
};

// Copies share one `Cursor` through a pointer, so the count holds whichever copy the parser
// advances. The input tag allows only single steps with `++`; an iterator that could jump would
// miss newlines.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* p, Cursor* cursor) : p_(p), cursor_(cursor) {}

    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        if (*p_ == '\n') {
            ++cursor_->line;
            cursor_->line_start = p_ + 1;
        }
        ++p_;
        cursor_->p = p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    // Only the address counts: the end iterator holds the same cursor but is never advanced.
    bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

  private:
    const char* p_ = nullptr;
    Cursor* cursor_ = nullptr;
};

// Receives the parser's events and builds the tree without recursion. The three vectors grow and
// shrink together, one entry per open container, and each finished value goes through `attach`.
// Returning false from an event stops the parse.
class Builder {
  public:
    using number_integer_t = nlohmann::json::number_integer_t;
    using number_unsigned_t = nlohmann::json::number_unsigned_t;
    using number_float_t = nlohmann::json::number_float_t;
    using string_t = nlohmann::json::string_t;
    using binary_t = nlohmann::json::binary_t;

    explicit Builder(const Cursor& cursor) : cursor_(cursor) {}

    bool null() { return put(Value{}); }
    bool boolean(bool b) { return put(Value::from_bool(b)); }
    bool number_integer(number_integer_t i) {
        // Filled in by hand because `from_signed` would turn a zero into an unsigned value; `-0`
        // stays `negative_integer` holding 0.
        Value v;
        v.type = Type::negative_integer;  // the lexer gives signed integers only for a minus sign
        v.negative_integer = i;
        return put(std::move(v));
    }
    bool number_unsigned(number_unsigned_t u) { return put(Value::from_unsigned(u)); }
    // Integers too large for 64 bits also arrive here, while a number that overflows a double,
    // such as 1e999, goes to `parse_error`. The source spelling is dropped.
    bool number_float(number_float_t d, const string_t&) { return put(Value::from_double(d)); }
    bool string(string_t& s) { return put(Value::from_string(std::move(s))); }
    bool binary(binary_t&) { return false; }  // never produced by the JSON lexer

    bool start_object(std::size_t) { return open(Type::object); }
    bool start_array(std::size_t) { return open(Type::array); }
    bool key(string_t& k) {
        // The name waits in the innermost object's slot until its value is complete, however many
        // containers open and close in between.
        keys_.back() = std::move(k);
        key_at_.back() = cursor_.position();
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // The text is copied into the error because the exception lasts only for this call.
        error_ = ReadError{describe(ex.what()), cursor_.position()};
        return false;
    }

    std::optional<ReadError> error_;
    Value root_;

  private:
    static std::string describe(std::string_view what) {
        // nlohmann writes "[json.exception.parse_error.101] parse error at line 1, column 8:
        // syntax error while parsing value - invalid literal; ..."; the position is ours.
        if (const auto colon = what.find(": "); colon != std::string_view::npos) {
            // A message without ": " is kept whole.
            what.remove_prefix(colon + 2);
        }
        if (what.find("expected end of input") != std::string_view::npos) {
            return "trailing characters";
        }
        return std::string(what);
    }

    bool open(Type type) {
        // Counts containers already open, so `kMaxDepth` nested levels pass and the next one
        // fails. This also bounds the recursion of `Value::dump` on a parsed tree.
        if (stack_.size() >= kMaxDepth) {
            error_ = ReadError{"recursion limit exceeded", cursor_.position()};
            return false;
        }
        Value v;
        v.type = type;
        // Must run before the push, while the top of the stack is still the parent that holds this
        // container's key.
        v.key = pending_key();
        stack_.push_back(std::move(v));
        keys_.emplace_back();
        key_at_.emplace_back();
        return true;
    }

    bool close() {
        // The container leaves the stack before `attach` runs, so that `attach` sees the parent on
        // top, or an empty stack for the root.
        Value v = std::move(stack_.back());
        stack_.pop_back();
        keys_.pop_back();
        key_at_.pop_back();
        v.at = cursor_.position();
        return attach(std::move(v));
    }

    Position pending_key() const {
        // Array items and the root have no key, so they get a default position.
        if (stack_.empty() || stack_.back().type != Type::object)
            return {};
        return key_at_.back();
    }

    bool put(Value v) {
        v.at = cursor_.position();
        v.key = pending_key();
        return attach(std::move(v));
    }

    bool attach(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Value& parent = stack_.back();
        if (parent.type == Type::array) {
            parent.items.push_back(std::move(v));
        } else {
            // Appending keeps repeated keys as separate members in source order. Moving the name
            // out is fine, since `key` refills the slot before the next member.
            parent.members.push_back({std::move(keys_.back()), std::move(v)});
        }
        return true;
    }

    // A reference, so each event sees the current position; the cursor must outlive the builder.
    const Cursor& cursor_;
    std::vector<Value> stack_;
    std::vector<std::string> keys_;
    std::vector<Position> key_at_;
};

}  // namespace

std::expected<Value, ReadError> parse(std::string_view text) {
    Cursor cursor{text.data(), text.data(), 1};
    Builder builder(cursor);
    bool ok = false;
    try {
        // The final `true` demands that nothing but whitespace follows the value, so `1 2` is
        // refused. Syntax errors come back as false through `Builder::parse_error`, not as
        // exceptions.
        ok = nlohmann::json::sax_parse(CountingIterator(text.data(), &cursor),
                                       CountingIterator(text.data() + text.size(), &cursor),
                                       &builder, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        // Catches what is thrown while the tree is built, such as a failed allocation, and reports
        // how far reading had got.
        return std::unexpected(ReadError{ex.what(), cursor.position()});
    }
    if (!ok) {
        if (builder.error_)
            return std::unexpected(*builder.error_);
        // Fallback for an event that returned false without recording an error, as `binary` does.
        return std::unexpected(ReadError{"invalid JSON", cursor.position()});
    }
    return std::move(builder.root_);
}

}  // namespace kovali_gameplay::json
