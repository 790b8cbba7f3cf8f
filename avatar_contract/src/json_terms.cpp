/*
 * Answers questions about the JSON tree without failing on absent parts: at turns a missing key or
 * a parent that is no object into null, so lookups can be chained and only the last value needs a
 * type test. The array and object tests, offset_value and array_length rest on at, while number
 * rests on is_index and turns a bad index into an error for the caller to pass on.
 */
#include "json_terms.hpp"

namespace kovali::avatar_contract::detail {

std::unexpected<std::string> fail(std::string_view message) {
    return std::unexpected(std::string(message));
}

const Json& at(const Json& value, std::string_view key) {
    // Static, so that the reference returned for an absent key outlives the call.
    static const Json null_value;
    if (!value.is_object())
        return null_value;
    const auto found = value.find(key);
    return found == value.end() ? null_value : *found;
}

bool holds_array(const Json& value, std::string_view key) {
    return at(value, key).is_array();
}

bool holds_object(const Json& value, std::string_view key) {
    return at(value, key).is_object();
}

bool present(const Json& value, std::string_view key) {
    return value.is_object() && value.contains(key);
}

// The reader keeps the number kinds apart: only a literal of digits that fits 64 bits reads
// as unsigned; "-0", "2.0" and "1e2" do not.
bool is_index(const Json& value) {
    return value.is_number_unsigned();
}

Result<std::uint64_t> number(const Json& value) {
    if (!is_index(value))
        return fail("Invalid VRM index");
    return value.get<std::uint64_t>();
}

std::uint64_t offset_value(const Json& object) {
    const Json& offset = at(object, "byteOffset");
    return is_index(offset) ? offset.get<std::uint64_t>() : 0;
}

std::optional<double> number_value(const Json& value) {
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::uint64_t array_length(const Json& value, std::string_view key) {
    const Json& array = at(value, key);
    return array.is_array() ? array.size() : 0;
}

}  // namespace kovali::avatar_contract::detail
