// A JSON document kept exactly as written: members in document order with repeated keys kept,
// each number with its literal kind, and where every value ended in the text. The rules library
// reads its records from this form so that each reader can judge what it was given.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kovali_gameplay::json {

// Line and column (both from 1) in the text just after a value was read; 0 when the value did not
// come from text.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

// A failed read: an English message and where reading stopped.
struct ReadError {
    std::string message;
    Position at;

    // "message at line L column C", or the message alone without a position.
    std::string text() const;
    friend bool operator==(const ReadError&, const ReadError&) = default;
};

enum class Type : std::uint8_t {
    null,
    boolean,
    unsigned_integer,  // written without sign, fraction or exponent; fits in 64 bits
    negative_integer,  // written with a minus sign, no fraction or exponent; fits in 64 bits
    fractional,        // written with a fraction or an exponent, or too large for an integer
    string,
    array,
    object,
};

struct Member;

class Value {
  public:
    Type type = Type::null;
    bool boolean = false;
    std::uint64_t unsigned_integer = 0;
    std::int64_t negative_integer = 0;
    double fractional = 0.0;
    std::string string;
    std::vector<Value> items;
    std::vector<Member> members;
    Position at;   // just after the value (after its closing bracket for a container)
    Position key;  // for a member's value: just after its key

    static Value null_value();
    static Value from_bool(bool b);
    static Value from_unsigned(std::uint64_t v);
    static Value from_signed(std::int64_t v);
    static Value from_double(double v);
    static Value from_string(std::string s);

    bool is_number() const {
        return type == Type::unsigned_integer || type == Type::negative_integer ||
               type == Type::fractional;
    }
    // The number as a double (exact for integers up to 2^53).
    double as_double() const;

    // The first member with this key, or none.
    const Value* find(std::string_view key) const;

    // Text form; repeated members are written as they are kept.
    std::string dump() const;

    friend bool operator==(const Value&, const Value&);
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

inline bool operator==(const Value& a, const Value& b) {
    if (a.type != b.type)
        return false;
    switch (a.type) {
        case Type::null:
            return true;
        case Type::boolean:
            return a.boolean == b.boolean;
        case Type::unsigned_integer:
            return a.unsigned_integer == b.unsigned_integer;
        case Type::negative_integer:
            return a.negative_integer == b.negative_integer;
        case Type::fractional:
            return a.fractional == b.fractional;
        case Type::string:
            return a.string == b.string;
        case Type::array:
            return a.items == b.items;
        case Type::object:
            return a.members == b.members;
    }
    return false;
}

// Nesting allowed: the document's own container is level 1; a container opening level 128 fails.
inline constexpr std::size_t kMaxDepth = 127;

// Reads a whole document: one value and only whitespace after it.
std::expected<Value, ReadError> parse(std::string_view text);

// Conversions from and to the library's writing form. Writing to nlohmann keeps the last of
// repeated keys; the rules never write repeated keys.
Value from_nlohmann(const nlohmann::json& j);
nlohmann::json to_nlohmann(const Value& v);

}  // namespace kovali_gameplay::json
