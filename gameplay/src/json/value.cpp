/*
 * Implements the JSON tree: building single values, looking up members, writing compact text and
 * converting to and from `nlohmann::json`. `type` says which field of a `Value` holds the data,
 * and the factories set both together. Writing and both conversions recurse once per nesting
 * level. Members form a list rather than a map, so order and repeated keys survive in `Value` and
 * its text, but not in `nlohmann::json`.
 */
#include "kovali/gameplay/json/value.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace kovali_gameplay::json {

std::string ReadError::text() const {
    if (at.line == 0)
        return message;
    return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

Value Value::null_value() {
    return Value{};
}

Value Value::from_bool(bool b) {
    Value v;
    v.type = Type::boolean;
    v.boolean = b;
    return v;
}

Value Value::from_unsigned(std::uint64_t u) {
    Value v;
    v.type = Type::unsigned_integer;
    v.unsigned_integer = u;
    return v;
}

Value Value::from_signed(std::int64_t i) {
    // Zero and above become `unsigned_integer`, so a number has one form whichever factory made
    // it: 5 is stored unsigned, -5 as `negative_integer`.
    if (i >= 0)
        return from_unsigned(static_cast<std::uint64_t>(i));
    Value v;
    v.type = Type::negative_integer;
    v.negative_integer = i;
    return v;
}

Value Value::from_double(double d) {
    Value v;
    v.type = Type::fractional;
    v.fractional = d;
    return v;
}

Value Value::from_string(std::string s) {
    Value v;
    v.type = Type::string;
    v.string = std::move(s);
    return v;
}

// Anything that is not a number gives 0.0, so check `type` where a real zero matters. Integers
// beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Value::as_double() const {
    switch (type) {
        case Type::unsigned_integer:
            return static_cast<double>(unsigned_integer);
        case Type::negative_integer:
            return static_cast<double>(negative_integer);
        case Type::fractional:
            return fractional;
        default:
            return 0.0;
    }
}

// Linear search that returns the first of any repeated keys, or null if there is none. The pointer
// refers into `members` and dies when that vector is changed or destroyed.
const Value* Value::find(std::string_view k) const {
    for (const Member& m : members) {
        if (m.key == k)
            return &m.value;
    }
    return nullptr;
}

namespace {

void write_string(std::string& out, const std::string& s) {
    // nlohmann does the quoting and escaping. Non-ASCII text stays as UTF-8, and `replace` puts
    // U+FFFD in place of invalid bytes, where the default handler would throw.
    out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write(std::string& out, const Value& v) {
    switch (v.type) {
        case Type::null:
            out += "null";
            return;
        case Type::boolean:
            out += v.boolean ? "true" : "false";
            return;
        case Type::unsigned_integer:
            out += fmt::to_string(v.unsigned_integer);
            return;
        case Type::negative_integer:
            out += fmt::to_string(v.negative_integer);
            return;
        case Type::fractional:
            // nlohmann's form keeps the number fractional when read back: 2.0 is written as `2.0`,
            // not `2`. NaN and infinity come out as `null`.
            out += nlohmann::json(v.fractional).dump();
            return;
        case Type::string:
            write_string(out, v.string);
            return;
        case Type::array:
            out += '[';
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                // The comma goes before each element but the first, so an empty array is `[]` and
                // no comma trails.
                if (i)
                    out += ',';
                write(out, v.items[i]);
            }
            out += ']';
            return;
        case Type::object:
            out += '{';
            for (std::size_t i = 0; i < v.members.size(); ++i) {
                if (i)
                    out += ',';
                write_string(out, v.members[i].key);
                out += ':';
                write(out, v.members[i].value);
            }
            out += '}';
            return;
    }
}

}  // namespace

std::string Value::dump() const {
    std::string out;
    write(out, *this);
    return out;
}

// The result carries no source positions, as `nlohmann::json` is not asked for any. Object members
// come out in nlohmann's iteration order, which is sorted by key for the default `nlohmann::json`.
Value from_nlohmann(const nlohmann::json& j) {
    using nt = nlohmann::json::value_t;
    switch (j.type()) {
        case nt::boolean:
            return Value::from_bool(j.get<bool>());
        case nt::number_unsigned:
            return Value::from_unsigned(j.get<std::uint64_t>());
        case nt::number_integer:
            // nlohmann may also hold a non-negative number as signed, for instance one built from
            // an `int`, so `from_signed` picks the kind by value.
            return Value::from_signed(j.get<std::int64_t>());
        case nt::number_float:
            return Value::from_double(j.get<double>());
        case nt::string:
            return Value::from_string(j.get<std::string>());
        case nt::array: {
            Value v;
            v.type = Type::array;
            v.items.reserve(j.size());
            for (const auto& item : j)
                v.items.push_back(from_nlohmann(item));
            return v;
        }
        case nt::object: {
            Value v;
            v.type = Type::object;
            v.members.reserve(j.size());
            for (const auto& [key, item] : j.items())
                v.members.push_back({key, from_nlohmann(item)});
            return v;
        }
        default:
            return Value{};  // null, binary and discarded have no JSON text of their own
    }
}

nlohmann::json to_nlohmann(const Value& v) {
    switch (v.type) {
        case Type::null:
            return nullptr;
        case Type::boolean:
            return v.boolean;
        case Type::unsigned_integer:
            return v.unsigned_integer;
        case Type::negative_integer:
            return v.negative_integer;
        case Type::fractional:
            return v.fractional;
        case Type::string:
            return v.string;
        case Type::array: {
            // Starts as an explicit array, because a default `nlohmann::json` is null and an empty
            // array would turn into `null`.
            nlohmann::json a = nlohmann::json::array();
            for (const Value& item : v.items)
                a.push_back(to_nlohmann(item));
            return a;
        }
        case Type::object: {
            nlohmann::json o = nlohmann::json::object();
            // Assignment by key lets the last of any repeated keys win: {"a":1,"a":2} becomes
            // {"a":2}, whereas `find` on the same value returns 1.
            for (const Member& m : v.members)
                o[m.key] = to_nlohmann(m.value);
            return o;
        }
    }
    // Reached only if `type` matches none of the cases above.
    return nullptr;
}

}  // namespace kovali_gameplay::json
