/*
 * Turns loosely typed JSON members into checked values. The keyed reads go through find, which
 * treats null like a missing key, then check the kind and report a mismatch through fail with the
 * path built by place. A fallback or empty result therefore does not tell a missing value from a
 * bad one; the recorded error does. One reader is meant to serve a whole run of reads, since its
 * error is never reset.
 */
#include "json_reader.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace engine::vrm::detail {

std::string place(std::string_view where, std::string_view key) {
    return where.empty() ? std::string(key) : fmt::format("{}.{}", where, key);
}

std::string place(std::string_view where, std::size_t i) {
    return fmt::format("{}[{}]", where, i);
}

void JsonReader::fail(std::string message) {
    if (!error_) {
        error_ = std::move(message);
    }
}

const Json* JsonReader::find(const Json& parent, std::string_view key) {
    if (!parent.is_object()) {
        return nullptr;
    }
    // The end test has to come first because an end iterator must not be dereferenced. The
    // returned pointer refers into parent, so it lasts only as long as that value stays in place.
    auto it = parent.find(key);
    return it == parent.end() || it->is_null() ? nullptr : &*it;
}

const Json* JsonReader::object(const Json& parent, std::string_view key, std::string_view where) {
    const Json* value = find(parent, key);
    if (value != nullptr && !value->is_object()) {
        fail(fmt::format("{} is not an object", place(where, key)));
        return nullptr;
    }
    return value;
}

const Json* JsonReader::array(const Json& parent, std::string_view key, std::string_view where) {
    const Json* value = find(parent, key);
    if (value != nullptr && !value->is_array()) {
        fail(fmt::format("{} is not a list", place(where, key)));
        return nullptr;
    }
    return value;
}

std::string JsonReader::text(const Json& parent, std::string_view key, std::string_view where) {
    const Json* value = find(parent, key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_string()) {
        fail(fmt::format("{} is not a text", place(where, key)));
        return {};
    }
    return value->get<std::string>();
}

std::optional<float> JsonReader::number_value(const Json& value, std::string_view where) {
    if (!value.is_number()) {
        fail(fmt::format("{} is not a number", where));
        return std::nullopt;
    }
    const double d = value.get<double>();
    // Checked as a double, before narrowing: 1e39 is a finite double but exceeds the largest
    // float, about 3.4e38.
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
        fail(fmt::format("{} is not a finite number", where));
        return std::nullopt;
    }
    return static_cast<float>(d);
}

float JsonReader::number(const Json& parent, std::string_view key, float fallback,
                         std::string_view where) {
    const Json* value = find(parent, key);
    if (value == nullptr) {
        return fallback;
    }
    return number_value(*value, place(where, key)).value_or(fallback);
}

bool JsonReader::boolean(const Json& parent, std::string_view key, bool fallback,
                         std::string_view where) {
    const Json* value = find(parent, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        fail(fmt::format("{} is not true or false", place(where, key)));
        return fallback;
    }
    return value->get<bool>();
}

glm::vec3 JsonReader::unity_vector(const Json& parent, std::string_view key, glm::vec3 fallback,
                                   std::string_view where) {
    const Json* value = object(parent, key, where);
    if (value == nullptr) {
        return fallback;
    }
    const std::string at = place(where, key);
    // Only values read from the file are flipped, so {x: 1, y: 2, z: 3} gives (1, 2, -3), while
    // the fallback above is returned unchanged and must already be in glTF's axes.
    return {number(*value, "x", 0.0f, at), number(*value, "y", 0.0f, at),
            -number(*value, "z", 0.0f, at)};
}

std::optional<std::uint32_t> JsonReader::index_value(const Json& value, std::size_t count,
                                                     std::string_view what, std::string_view where,
                                                     bool negative_is_none) {
    // is_number_integer also holds for unsigned values, so the second test leaves just the signed
    // ones, which is how the parser stores -1. This must precede the check below, which would
    // report -1 as an error.
    if (negative_is_none && value.is_number_integer() && !value.is_number_unsigned()) {
        return std::nullopt;
    }
    // A number written as 2.0 is stored as floating point and is refused here too.
    if (!value.is_number_unsigned()) {
        fail(fmt::format("{} is not a {} index", where, what));
        return std::nullopt;
    }
    // Compared in 64 bits before narrowing; cut to 32 bits first, 4294967296 would become 0 and
    // pass as a valid index. With a count of 3, 0 to 2 pass, and a count of 0 refuses every index.
    const auto n = value.get<std::uint64_t>();
    if (n >= count) {
        fail(fmt::format("{} names {} {}, which does not exist ({} in the document)", where, what,
                         n, count));
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

std::optional<std::uint32_t> JsonReader::index(const Json& parent, std::string_view key,
                                               std::size_t count, std::string_view what,
                                               std::string_view where, bool negative_is_none) {
    const Json* value = find(parent, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return index_value(*value, count, what, place(where, key), negative_is_none);
}

}  // namespace engine::vrm::detail
