/*
 * Builds located errors for record fields and map keys, and searches a JSON tree for numbers that
 * are not finite. The error helpers take a value handle and let its document turn an offset into
 * an error, pointing at the key when the key is at fault and at the value otherwise.
 */
#include "kovali/gameplay/json/record.hpp"

namespace kovali_gameplay::json::detail {

Error check_failed(Value value, const std::string& problem) {
    return value.document().error_at(value.offset(), "invalid value: " + problem);
}

Error bad_map_key(Value member, std::string_view expected) {
    // With key `x1` and `expected` "an integer", the text reads: invalid value: key "x1", expected
    // an integer in decimal.
    return member.document().error_at(
        member.key_offset(),
        fmt::format("invalid value: key \"{}\", expected {} in decimal", member.key(), expected));
}

Error duplicate_map_key(Value member) {
    return member.document().error_at(member.key_offset(),
                                      fmt::format("duplicate key `{}`", member.key()));
}

// Returns the path of the first NaN or infinity, or `nullopt` if there is none. An empty string is
// a hit too: it means `value` itself, so test the optional and not the text. nlohmann writes such
// numbers as `null`, so they can't be told apart after dumping.
std::optional<std::string> non_finite_at(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_float:
            if (!std::isfinite(value.get<double>()))
                return std::string();
            return std::nullopt;
        case nlohmann::json::value_t::array:
            for (std::size_t i = 0; i < value.size(); ++i) {
                // The path is built from the inside out: for {"a": [1.0, inf]} the number gives
                // "", the array "/1" and the object "/a/1".
                if (auto at = non_finite_at(value[i]))
                    return fmt::format("/{}{}", i, *at);
            }
            return std::nullopt;
        case nlohmann::json::value_t::object:
            for (const auto& [key, member] : value.items()) {
                if (auto at = non_finite_at(member))
                    return fmt::format("/{}{}", key, *at);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace kovali_gameplay::json::detail
