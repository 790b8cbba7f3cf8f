#include "kovali/gameplay/json/record.hpp"

namespace kovali_gameplay::json::detail {

std::string describe(const Value& v) {
    switch (v.type) {
        case Type::null:
            return "null";
        case Type::boolean:
            return fmt::format("boolean `{}`", v.boolean);
        case Type::unsigned_integer:
            return fmt::format("integer `{}`", v.unsigned_integer);
        case Type::negative_integer:
            return fmt::format("integer `{}`", v.negative_integer);
        case Type::fractional:
            return fmt::format("floating point `{}`", v.fractional);
        case Type::string:
            return fmt::format("string {}",
                               nlohmann::json(v.string).dump(
                                   -1, ' ', false, nlohmann::json::error_handler_t::replace));
        case Type::array:
            return "sequence";
        case Type::object:
            return "map";
    }
    return "value";
}

ReadError invalid_type(const Value& v, std::string_view expected) {
    return ReadError{fmt::format("invalid type: {}, expected {}", describe(v), expected), v.at};
}

ReadError invalid_length(const Value& v, std::size_t n, std::string_view expected) {
    return ReadError{fmt::format("invalid length {}, expected {}", n, expected), v.at};
}

}  // namespace kovali_gameplay::json::detail
