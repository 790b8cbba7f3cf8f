#include "kovali/text/json_bind.hpp"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_set>

namespace kovali::json {

namespace detail {

Error invalid_type(Value value, std::string_view expected) {
    return value.document().error_at(
        value.offset(), fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

Error invalid_value(Value value, std::string_view expected) {
    return value.document().error_at(
        value.offset(), fmt::format("invalid value: {}, expected {}", describe(value), expected));
}

Error invalid_length(Value value, std::string_view expected) {
    return value.document().error_at(
        value.offset(), fmt::format("invalid length {}, expected {}", value.size(), expected));
}

Error record_type(Value value, std::string_view name) {
    return invalid_type(value, fmt::format("struct {}", name));
}

Error record_length(Value value, std::string_view name, std::size_t expected) {
    return invalid_length(value, fmt::format("struct {} with {} elements", name, expected));
}

Error duplicate_field(Value member) {
    return member.document().error_at(member.key_offset(),
                                      fmt::format("duplicate field `{}`", member.key()));
}

Error unknown_field(Value member, std::span<const std::string_view> names) {
    std::string expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    }
    std::string message = names.empty()
                              ? fmt::format("unknown field `{}`, there are no fields", member.key())
                              : fmt::format("unknown field `{}`, expected {}{}", member.key(),
                                            names.size() == 1 ? "" : "one of ", expected);
    return member.document().error_at(member.key_offset(), std::move(message));
}

Error missing_field(Value object, std::string_view name) {
    std::size_t at = object.end_offset() == 0 ? 0 : object.end_offset() - 1;
    return object.document().error_at(at, fmt::format("missing field `{}`", name));
}

bool KeySet::insert(std::string_view key) {
    // Records skip few keys: a short list beats hashing until it grows.
    constexpr std::size_t kLinear = 16;
    if (keys_.size() < kLinear) {
        for (std::string_view k : keys_) {
            if (k == key)
                return false;
        }
        keys_.push_back(key);
        return true;
    }
    if (hashed_.empty())
        hashed_.insert(keys_.begin(), keys_.end());
    return hashed_.insert(key).second;
}

}  // namespace detail

Error fixed_array_error(Value value, std::size_t n) {
    std::string expected = fmt::format("an array of length {}", n);
    if (!value.is_array())
        return detail::invalid_type(value, expected);
    return detail::invalid_length(value, expected);
}

Status read_bool(Value value, bool& out) {
    if (value.kind() != Kind::boolean)
        return std::unexpected(detail::invalid_type(value, "a boolean"));
    out = value.boolean();
    return {};
}

Status read_string(Value value, std::string& out) {
    if (value.kind() != Kind::string)
        return std::unexpected(detail::invalid_type(value, "a string"));
    out.assign(value.string());
    return {};
}

Status read_unsigned(Value value, std::uint64_t max, std::string_view name, std::uint64_t& out) {
    if (value.kind() != Kind::number || value.number_kind() == NumberKind::floating) {
        return std::unexpected(detail::invalid_type(value, name));
    }
    if (value.number_kind() == NumberKind::negative_integer) {
        // "-0" is zero, not a negative value.
        if (value.signed_value() != 0)
            return std::unexpected(detail::invalid_value(value, name));
        out = 0;
        return {};
    }
    if (value.unsigned_value() > max)
        return std::unexpected(detail::invalid_value(value, name));
    out = value.unsigned_value();
    return {};
}

Status read_signed(Value value, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out) {
    if (value.kind() != Kind::number || value.number_kind() == NumberKind::floating) {
        return std::unexpected(detail::invalid_type(value, name));
    }
    if (value.number_kind() == NumberKind::unsigned_integer) {
        if (value.unsigned_value() > static_cast<std::uint64_t>(max)) {
            return std::unexpected(detail::invalid_value(value, name));
        }
        out = static_cast<std::int64_t>(value.unsigned_value());
        return {};
    }
    if (value.signed_value() < min || value.signed_value() > max) {
        return std::unexpected(detail::invalid_value(value, name));
    }
    out = value.signed_value();
    return {};
}

namespace {

// The nearest T to the literal straight from the reader's nearest double, where that is exact:
// a double is its own nearest double, and rounding it to a float gives the literal's nearest
// float unless it lies exactly halfway between two floats (no other halfway point can lie
// between the literal and its nearest double). Zeros, the edges of the range and halfway cases
// are left to the text.
template <class T>
bool from_nearest_double(Value value, T& out) {
    const double d = value.double_value();
    const double magnitude = std::fabs(d);
    if constexpr (std::is_same_v<T, double>) {
        if (!std::isnormal(d))
            return false;
        out = d;
        return true;
    } else {
        if (!(magnitude >= 2.0 * std::numeric_limits<float>::min() &&
              magnitude <= 0.5 * std::numeric_limits<float>::max())) {
            return false;
        }
        constexpr std::uint64_t low_bits = (std::uint64_t{1} << 29) - 1;
        if ((std::bit_cast<std::uint64_t>(d) & low_bits) == std::uint64_t{1} << 28)
            return false;
        out = static_cast<float>(d);
        return true;
    }
}

// Converts a number literal to the nearest T. from_chars leaves the value untouched when the
// result is beyond T's range (either way): map it explicitly, never through a narrowing cast.
template <class T>
Status convert(Value value, std::string_view expected, T& out) {
    if (value.kind() != Kind::number)
        return std::unexpected(detail::invalid_type(value, expected));
    if (from_nearest_double(value, out))
        return {};
    std::string_view text = value.literal();
    T result{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    bool negative = !text.empty() && text.front() == '-';
    if (ec == std::errc::result_out_of_range) {
        // Integers always fit; only a literal with an exponent can be out of range, and its
        // nearest double tells overflow from underflow.
        bool overflow = std::fabs(value.double_value()) >= 1.0;
        T magnitude = overflow ? std::numeric_limits<T>::infinity() : T(0);
        result = negative ? -magnitude : magnitude;
    } else if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::unexpected(detail::invalid_value(value, expected));
    }
    out = result;
    return {};
}

}  // namespace

Status read_float(Value value, float& out) {
    return convert(value, "f32", out);
}
Status read_double(Value value, double& out) {
    return convert(value, "f64", out);
}

}  // namespace kovali::json
