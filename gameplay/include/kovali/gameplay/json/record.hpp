// The declarative record reader and writer shared by every view and every game's saved state.
//
// A record type T is described once by specialising `Record<T>`:
//
//     template <> struct json::Record<State> {
//         static constexpr std::string_view name = "State";
//         static constexpr auto fields = std::make_tuple(
//             json::field("seed", &State::seed),
//             json::field("hunter", &State::hunter),             // std::optional: may be absent
//             json::field("hp", &State::hp, json::defaulted));   // may be left off entirely
//         // Optional: refuse a state whose values break the record's own tables.
//         static std::optional<std::string> check(const State&);
//     };
//
// Reading rules: a record is a JSON object (keys matched byte for byte in any order, unknown keys
// skipped, a key given twice or a required key missing fails) or a JSON array of its fields in
// declaration order (trailing defaulted fields may be left off). Integers refuse fractions,
// exponents and values outside their width; floats take any number; a map keyed by integer ids is
// an object whose keys are the ids in decimal. A failed read gives no partial value.
//
// Writing: records become objects (keys in byte order), f32 values are widened to f64 and
// non-finite ones written as null, an absent optional as null.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/json/value.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::json {

template <class T>
struct Record;

// How a field may be left out.
enum class Presence : std::uint8_t {
    required,   // needed in both forms (an optional type may be absent from an object, null ok)
    defaulted,  // may be absent from an object and left off the end of an array
};
inline constexpr Presence defaulted = Presence::defaulted;

template <class T, class M>
struct Field {
    std::string_view key;
    M T::*member;
    Presence presence;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member,
                            Presence presence = Presence::required) {
    return {key, member, presence};
}

// Codec<T>: read(const Value&) -> expected<T, ReadError>, write(const T&) -> nlohmann::json.
template <class T, class = void>
struct Codec;

template <class T>
std::expected<T, ReadError> read(const Value& v) {
    return Codec<T>::read(v);
}

template <class T>
nlohmann::json write(const T& value) {
    return Codec<T>::write(value);
}

// Reads a whole text as a T (one value, whitespace after it).
template <class T>
std::expected<T, ReadError> read_text(std::string_view text) {
    auto doc = parse(text);
    if (!doc)
        return std::unexpected(doc.error());
    return read<T>(*doc);
}

namespace detail {

std::string describe(const Value& v);  // "integer `5`", "string \"a\"", "map", ...
ReadError invalid_type(const Value& v, std::string_view expected);
ReadError invalid_length(const Value& v, std::size_t n, std::string_view expected);

template <class T>
constexpr std::string_view integer_name() {
    if constexpr (std::same_as<T, std::uint8_t>)
        return "u8";
    if constexpr (std::same_as<T, std::uint16_t>)
        return "u16";
    if constexpr (std::same_as<T, std::uint32_t>)
        return "u32";
    if constexpr (std::same_as<T, std::uint64_t>)
        return "u64";
    if constexpr (std::same_as<T, std::int8_t>)
        return "i8";
    if constexpr (std::same_as<T, std::int16_t>)
        return "i16";
    if constexpr (std::same_as<T, std::int32_t>)
        return "i32";
    if constexpr (std::same_as<T, std::int64_t>)
        return "i64";
}

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <class T>
concept HasRecord = requires {
    Record<T>::fields;
    Record<T>::name;
};

template <class T>
concept HasCheck = requires(const T& t) {
    { Record<T>::check(t) } -> std::same_as<std::optional<std::string>>;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

}  // namespace detail

template <>
struct Codec<bool> {
    static std::expected<bool, ReadError> read(const Value& v) {
        if (v.type != Type::boolean)
            return std::unexpected(detail::invalid_type(v, "a boolean"));
        return v.boolean;
    }
    static nlohmann::json write(bool b) { return b; }
};

template <detail::Integer T>
struct Codec<T> {
    static std::expected<T, ReadError> read(const Value& v) {
        constexpr auto name = detail::integer_name<T>();
        if (v.type == Type::unsigned_integer) {
            if (v.unsigned_integer <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return static_cast<T>(v.unsigned_integer);
            }
        } else if (v.type == Type::negative_integer) {
            if constexpr (std::is_signed_v<T>) {
                if (v.negative_integer >= std::numeric_limits<T>::min()) {
                    return static_cast<T>(v.negative_integer);
                }
            } else if (v.negative_integer == 0) {
                return T{0};  // "-0"
            }
        } else {
            return std::unexpected(detail::invalid_type(v, name));
        }
        return std::unexpected(ReadError{
            fmt::format("invalid value: {}, expected {}", detail::describe(v), name), v.at});
    }
    static nlohmann::json write(T value) { return value; }
};

template <>
struct Codec<float> {
    static std::expected<float, ReadError> read(const Value& v) {
        if (!v.is_number())
            return std::unexpected(detail::invalid_type(v, "f32"));
        if (v.type == Type::unsigned_integer)
            return static_cast<float>(v.unsigned_integer);
        if (v.type == Type::negative_integer)
            return static_cast<float>(v.negative_integer);
        return static_cast<float>(v.fractional);
    }
    static nlohmann::json write(float f) {
        if (!std::isfinite(f))
            return nullptr;
        return static_cast<double>(f);
    }
};

template <>
struct Codec<double> {
    static std::expected<double, ReadError> read(const Value& v) {
        if (!v.is_number())
            return std::unexpected(detail::invalid_type(v, "f64"));
        return v.as_double();
    }
    static nlohmann::json write(double d) {
        if (!std::isfinite(d))
            return nullptr;
        return d;
    }
};

template <>
struct Codec<std::string> {
    static std::expected<std::string, ReadError> read(const Value& v) {
        if (v.type != Type::string)
            return std::unexpected(detail::invalid_type(v, "a string"));
        return v.string;
    }
    static nlohmann::json write(const std::string& s) { return s; }
};

// Any JSON value, kept as it was written.
template <>
struct Codec<Value> {
    static std::expected<Value, ReadError> read(const Value& v) { return v; }
    static nlohmann::json write(const Value& v) { return to_nlohmann(v); }
};

template <>
struct Codec<Vec3> {
    static std::expected<Vec3, ReadError> read(const Value& v) {
        if (v.type != Type::array)
            return std::unexpected(detail::invalid_type(v, "an array of length 3"));
        if (v.items.size() != 3) {
            return std::unexpected(
                detail::invalid_length(v, v.items.size(), "an array of length 3"));
        }
        Vec3 out;
        float* slots[3] = {&out.x, &out.y, &out.z};
        for (std::size_t i = 0; i < 3; ++i) {
            auto f = Codec<float>::read(v.items[i]);
            if (!f)
                return std::unexpected(f.error());
            *slots[i] = *f;
        }
        return out;
    }
    static nlohmann::json write(const Vec3& p) {
        return nlohmann::json::array(
            {Codec<float>::write(p.x), Codec<float>::write(p.y), Codec<float>::write(p.z)});
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::expected<std::optional<T>, ReadError> read(const Value& v) {
        if (v.type == Type::null)
            return std::optional<T>{};
        auto inner = Codec<T>::read(v);
        if (!inner)
            return std::unexpected(inner.error());
        return std::optional<T>{std::move(*inner)};
    }
    static nlohmann::json write(const std::optional<T>& o) {
        if (!o)
            return nullptr;
        return Codec<T>::write(*o);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::expected<std::vector<T>, ReadError> read(const Value& v) {
        if (v.type != Type::array)
            return std::unexpected(detail::invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.items.size());
        for (const Value& item : v.items) {
            auto element = Codec<T>::read(item);
            if (!element)
                return std::unexpected(element.error());
            out.push_back(std::move(*element));
        }
        return out;
    }
    static nlohmann::json write(const std::vector<T>& list) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& item : list)
            a.push_back(Codec<T>::write(item));
        return a;
    }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
    static std::expected<std::array<T, N>, ReadError> read(const Value& v) {
        static const std::string expected = fmt::format("an array of length {}", N);
        if (v.type != Type::array)
            return std::unexpected(detail::invalid_type(v, expected));
        if (v.items.size() != N) {
            return std::unexpected(detail::invalid_length(v, v.items.size(), expected));
        }
        std::array<T, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            auto element = Codec<T>::read(v.items[i]);
            if (!element)
                return std::unexpected(element.error());
            out[i] = std::move(*element);
        }
        return out;
    }
    static nlohmann::json write(const std::array<T, N>& list) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& item : list)
            a.push_back(Codec<T>::write(item));
        return a;
    }
};

// Tuples and pairs are JSON arrays of exactly their size.
template <class... Ts>
struct Codec<std::tuple<Ts...>> {
    static std::expected<std::tuple<Ts...>, ReadError> read(const Value& v) {
        static const std::string expected = fmt::format("a tuple of size {}", sizeof...(Ts));
        if (v.type != Type::array)
            return std::unexpected(detail::invalid_type(v, expected));
        if (v.items.size() != sizeof...(Ts)) {
            return std::unexpected(detail::invalid_length(v, v.items.size(), expected));
        }
        std::tuple<Ts...> out{};
        std::optional<ReadError> error;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((error ? void() : [&] {
                 auto element = Codec<Ts>::read(v.items[I]);
                 if (element) {
                     std::get<I>(out) = std::move(*element);
                 } else {
                     error = element.error();
                 }
             }()),
             ...);
        }
        (std::index_sequence_for<Ts...>{});
        if (error)
            return std::unexpected(*error);
        return out;
    }
    static nlohmann::json write(const std::tuple<Ts...>& t) {
        nlohmann::json a = nlohmann::json::array();
        std::apply([&](const auto&... item) { (a.push_back(write_one(item)), ...); }, t);
        return a;
    }

  private:
    template <class U>
    static nlohmann::json write_one(const U& u) {
        return Codec<U>::write(u);
    }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
    static std::expected<std::pair<A, B>, ReadError> read(const Value& v) {
        auto t = Codec<std::tuple<A, B>>::read(v);
        if (!t)
            return std::unexpected(t.error());
        return std::pair<A, B>{std::move(std::get<0>(*t)), std::move(std::get<1>(*t))};
    }
    static nlohmann::json write(const std::pair<A, B>& p) {
        return nlohmann::json::array({Codec<A>::write(p.first), Codec<B>::write(p.second)});
    }
};

// Maps keyed by integer ids: objects whose keys are the ids in plain decimal. A key given twice
// fails, as a record's would.
template <detail::Integer K, class V>
struct Codec<std::map<K, V>> {
    static std::expected<std::map<K, V>, ReadError> read(const Value& v) {
        if (v.type != Type::object)
            return std::unexpected(detail::invalid_type(v, "a map"));
        std::map<K, V> out;
        for (const Member& m : v.members) {
            auto key = parse_key(m.key);
            if (!key) {
                return std::unexpected(ReadError{
                    fmt::format("invalid value: string {}, expected {} in decimal",
                                nlohmann::json(m.key).dump(
                                    -1, ' ', false, nlohmann::json::error_handler_t::replace),
                                detail::integer_name<K>()),
                    m.value.key});
            }
            auto value = Codec<V>::read(m.value);
            if (!value)
                return std::unexpected(value.error());
            if (!out.emplace(*key, std::move(*value)).second) {
                return std::unexpected(
                    ReadError{fmt::format("duplicate key `{}`", *key), m.value.key});
            }
        }
        return out;
    }
    static nlohmann::json write(const std::map<K, V>& map) {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [key, value] : map)
            o[fmt::to_string(key)] = Codec<V>::write(value);
        return o;
    }

  private:
    static std::optional<K> parse_key(const std::string& text) {
        // Canonical decimal only: digits, an optional leading minus for signed ids, no leading
        // zeros, no sign on unsigned ids.
        std::string_view digits = text;
        if (std::is_signed_v<K> && digits.starts_with('-'))
            digits.remove_prefix(1);
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
            return std::nullopt;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
        }
        K key{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (ec != std::errc{} || end != text.data() + text.size())
            return std::nullopt;
        return key;
    }
};

// Records described by Record<T>.
template <detail::HasRecord T>
struct Codec<T> {
    static constexpr auto& fields = Record<T>::fields;
    static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    static_assert(N > 0 && N <= 64);

    static std::expected<T, ReadError> read(const Value& v) {
        if (v.type == Type::object)
            return read_object(v);
        if (v.type == Type::array)
            return read_array(v);
        return std::unexpected(detail::invalid_type(v, struct_name()));
    }

    static nlohmann::json write(const T& value) {
        nlohmann::json o = nlohmann::json::object();
        std::apply(
            [&](const auto&... f) {
                ((o[std::string(f.key)] = write_member(value.*(f.member))), ...);
            },
            fields);
        return o;
    }

  private:
    template <class M>
    static nlohmann::json write_member(const M& m) {
        return Codec<M>::write(m);
    }

    static const std::string& struct_name() {
        static const std::string name = fmt::format("struct {}", Record<T>::name);
        return name;
    }
    static const std::string& struct_with_length() {
        static const std::string name =
            fmt::format("struct {} with {} elements", Record<T>::name, N);
        return name;
    }

    // Fields that may be left off the end of an array.
    static constexpr std::size_t min_length() {
        std::size_t n = N;
        bool trailing = true;
        std::apply(
            [&](const auto&... f) {
                const Presence p[] = {f.presence...};
                for (std::size_t i = N; i-- > 0;) {
                    if (trailing && p[i] == Presence::defaulted) {
                        --n;
                    } else {
                        trailing = false;
                    }
                }
            },
            fields);
        return n;
    }

    template <std::size_t I>
    static std::optional<ReadError> read_field(const Value& v, T& out) {
        const auto& f = std::get<I>(fields);
        using M = std::remove_cvref_t<decltype(out.*(f.member))>;
        auto value = Codec<M>::read(v);
        if (!value)
            return value.error();
        out.*(f.member) = std::move(*value);
        return std::nullopt;
    }

    static std::expected<T, ReadError> finish(T&& out, const Value& v) {
        if constexpr (detail::HasCheck<T>) {
            if (auto problem = Record<T>::check(out)) {
                return std::unexpected(ReadError{"invalid value: " + *problem, v.at});
            }
        }
        return std::move(out);
    }

    static std::expected<T, ReadError> read_object(const Value& v) {
        T out{};
        std::array<bool, N> seen{};
        for (const Member& m : v.members) {
            std::optional<ReadError> error;
            bool known = false;
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                ((known || std::get<I>(fields).key != m.key ? void() : [&] {
                     known = true;
                     if (seen[I]) {
                         error = ReadError{fmt::format("duplicate field `{}`", m.key), m.value.key};
                         return;
                     }
                     seen[I] = true;
                     error = read_field<I>(m.value, out);
                 }()),
                 ...);
            }
            (std::make_index_sequence<N>{});
            if (error)
                return std::unexpected(*error);
        }
        std::optional<ReadError> missing;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((missing || seen[I] || !required_in_object<I>() ? void() : [&] {
                 missing = ReadError{
                     fmt::format("missing field `{}`", std::get<I>(fields).key), v.at};
             }()),
             ...);
        }
        (std::make_index_sequence<N>{});
        if (missing)
            return std::unexpected(*missing);
        return finish(std::move(out), v);
    }

    template <std::size_t I>
    static constexpr bool required_in_object() {
        const auto& f = std::get<I>(fields);
        using M = std::remove_cvref_t<decltype(std::declval<T&>().*(f.member))>;
        return f.presence == Presence::required && !detail::is_optional<M>::value;
    }

    static std::expected<T, ReadError> read_array(const Value& v) {
        const std::size_t n = v.items.size();
        if (n < min_length() || n > N) {
            return std::unexpected(detail::invalid_length(v, n, struct_with_length()));
        }
        T out{};
        std::optional<ReadError> error;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((error || I >= n ? void() : [&] { error = read_field<I>(v.items[I], out); }()), ...);
        }
        (std::make_index_sequence<N>{});
        if (error)
            return std::unexpected(*error);
        return finish(std::move(out), v);
    }
};

}  // namespace kovali_gameplay::json
