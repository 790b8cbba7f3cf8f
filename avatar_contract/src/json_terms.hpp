#pragma once
// The terms in which the contract reads the JSON document: lookups that read absent keys as
// null, "holds an array/object", "present", indices and number values.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kovali::avatar_contract::detail {

using Json = nlohmann::json;
using Status = std::expected<void, std::string>;
template <class T>
using Result = std::expected<T, std::string>;

// A fixed rule message as an error value.
std::unexpected<std::string> fail(std::string_view message);

// The value at key, or null when the key is absent or the value is no object.
const Json& at(const Json& value, std::string_view key);

bool holds_array(const Json& value, std::string_view key);
bool holds_object(const Json& value, std::string_view key);
// The key exists in the object, whatever its value.
bool present(const Json& value, std::string_view key);

// A plain non-negative integer literal.
bool is_index(const Json& value);
// The index, else "Invalid VRM index".
Result<std::uint64_t> number(const Json& value);
// "byteOffset" when it is an index, else 0.
std::uint64_t offset_value(const Json& object);
// Any JSON number as a 64-bit float; nothing for other values.
std::optional<double> number_value(const Json& value);

// Length of the array at key; 0 when the key holds no array.
std::uint64_t array_length(const Json& value, std::string_view key);

}  // namespace kovali::avatar_contract::detail
