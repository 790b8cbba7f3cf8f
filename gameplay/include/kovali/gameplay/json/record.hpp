// The declarative record description shared by every view and every game's saved state: one
// list of keys and members drives both the strict reader (kovali_text's binder) and the writer.
//
//     template <> struct kovali_gameplay::json::Record<State> {
//         static constexpr std::string_view name = "State";
//         static constexpr auto fields = std::make_tuple(
//             json::field("seed", &State::seed),
//             json::field("hunter", &State::hunter),            // std::optional: may be absent
//             json::field("hp", &State::hp, json::defaulted));  // may be left out entirely
//         // Optional: refuse a state whose values break the game's own tables.
//         static std::optional<std::string> check(const State&);
//         // Optional: settle a value just read (before `check`), e.g. lower a count to its cap.
//         static void adjust(State&);
//         // Optional: the one form the record takes, read and written (default: an object when
//         // written, an object or an array when read).
//         static constexpr kovali::json::Forms forms = kovali::json::Forms::array;
//         // Optional: what an array longer than the fields is refused as expecting (default:
//         // the record's name and field count, as for a short array).
//         static constexpr std::string_view long_array = "fewer elements in array";
//     };
//
// Reading: a record is a JSON object (keys matched byte for byte in any order, unknown keys
// skipped however often they occur, a named key given twice or a required key missing fails) or a
// JSON array of its fields in declaration order (trailing defaulted fields may be left off).
// Integers refuse fractions, exponents and values outside their width; floats take any number;
// pairs and tuples are arrays of their size; a map keyed by integer ids is an object whose keys are
// the ids in decimal. A failed read gives no partial value. A record read starts from T{}: every
// field that the saved form does not carry stays zero, false, empty or none.
//
// Writing: records become objects with their keys in byte order (a record whose only form is the
// array becomes the array of its fields in declaration order), f32 values are widened to f64,
// an absent optional is null. A value holding a non-finite float is refused with an error that
// names where it sits: JSON has no form for it that the reader would take back.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <expected>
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

#include "kovali/gameplay/vec3.hpp"
#include "kovali/text/json_bind.hpp"
#include "kovali/text/json_document.hpp"

namespace kovali_gameplay::json {

using kovali::json::Error;
using kovali::json::RawJson;
using kovali::json::Value;

template <class T>
struct Record;

// How a field may be left out.
enum class Presence : std::uint8_t {
    required,   // needed in both forms (a std::optional may still be absent from an object)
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
concept HasAdjust = requires(T& t) {
    { Record<T>::adjust(t) } -> std::same_as<void>;
};

template <class T>
concept HasLongArray = requires {
    { Record<T>::long_array } -> std::convertible_to<std::string_view>;
};

// The forms a record is read in: its own when it names one.
template <class T>
constexpr kovali::json::Forms forms_of() {
    if constexpr (requires { Record<T>::forms; }) {
        return Record<T>::forms;
    } else {
        return kovali::json::Forms::object_or_array;
    }
}

// Reads a value of a parsed document as a T.
template <class T>
std::expected<T, Error> read(Value value) {
    return kovali::json::bind<T>(value);
}

// Parses a whole text and reads it as a T.
template <class T>
std::expected<T, Error> read_text(std::string_view text) {
    return kovali::json::read<T>(text);
}

// The same for a view that carries saved states: each kept state (RawJson) also keeps its parsed
// tree, so that restoring the game from it parses nothing again.
template <class T>
std::expected<T, Error> read_view_text(std::string_view text) {
    auto doc = kovali::json::parse_shared(text);
    if (!doc)
        return std::unexpected(std::move(doc.error()));
    return kovali::json::bind<T>((*doc)->root());
}

// Writer<T>::write(const T&) -> nlohmann::json; floats are kept as they are, non-finite ones
// included, for write() to refuse.
template <class T, class = void>
struct Writer;

namespace detail {

// The place ("/grid/cell") of the first non-finite number in a written value, if any.
std::optional<std::string> non_finite_at(const nlohmann::json& value);

}  // namespace detail

// The JSON form of a value, or why it cannot be saved.
template <class T>
std::expected<nlohmann::json, std::string> write(const T& value) {
    nlohmann::json out = Writer<T>::write(value);
    if (auto at = detail::non_finite_at(out))
        return std::unexpected(
            fmt::format("non-finite number at {} cannot be saved", at->empty() ? "/" : *at));
    return out;
}

namespace detail {

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <class T, std::size_t I>
constexpr auto text_field() {
    constexpr auto f = std::get<I>(Record<T>::fields);
    auto named = kovali::json::field<f.member>(f.key);
    if (f.presence == Presence::defaulted)
        named.field.optional = true;
    return named;
}

template <class T>
constexpr std::size_t field_count() {
    return std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;
}

// The fewest elements of the array form: trailing defaulted fields may be left off.
template <class T>
constexpr std::size_t min_elements() {
    std::size_t n = field_count<T>();
    std::apply(
        [&](const auto&... f) {
            const Presence p[] = {f.presence...};
            while (n > 0 && p[n - 1] == Presence::defaulted)
                --n;
        },
        Record<T>::fields);
    return n;
}

template <class T>
constexpr auto text_record() {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return kovali::json::record<T>(Record<T>::name, text_field<T, I>()...)
            .skip_every_unknown()
            .forms(forms_of<T>())
            .with_min_elements(min_elements<T>());
    }
    (std::make_index_sequence<field_count<T>()>{});
}

Error check_failed(Value value, const std::string& problem);
Error bad_map_key(Value member, std::string_view expected);
Error duplicate_map_key(Value member);

}  // namespace detail

template <>
struct Writer<bool> {
    static nlohmann::json write(bool b) { return b; }
};
template <detail::Integer T>
struct Writer<T> {
    static nlohmann::json write(T v) { return v; }
};
template <>
struct Writer<float> {
    static nlohmann::json write(float f) { return static_cast<double>(f); }
};
template <>
struct Writer<double> {
    static nlohmann::json write(double d) { return d; }
};
template <>
struct Writer<std::string> {
    static nlohmann::json write(const std::string& s) { return s; }
};
template <>
struct Writer<Vec3> {
    static nlohmann::json write(const Vec3& p) {
        return nlohmann::json::array(
            {Writer<float>::write(p.x), Writer<float>::write(p.y), Writer<float>::write(p.z)});
    }
};
// A kept sub-document is written back as the value it holds.
template <>
struct Writer<RawJson> {
    static nlohmann::json write(const RawJson& raw) {
        nlohmann::json value = nlohmann::json::parse(raw.text, nullptr, false);
        if (value.is_discarded())
            return nullptr;  // kept text that is not JSON
        return value;
    }
};
template <class T>
struct Writer<std::optional<T>> {
    static nlohmann::json write(const std::optional<T>& o) {
        if (!o)
            return nullptr;
        return Writer<T>::write(*o);
    }
};
template <class T>
struct Writer<std::vector<T>> {
    static nlohmann::json write(const std::vector<T>& list) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& item : list)
            a.push_back(Writer<T>::write(item));
        return a;
    }
};
template <class T, std::size_t N>
struct Writer<std::array<T, N>> {
    static nlohmann::json write(const std::array<T, N>& list) {
        nlohmann::json a = nlohmann::json::array();
        for (const T& item : list)
            a.push_back(Writer<T>::write(item));
        return a;
    }
};
template <class... Ts>
struct Writer<std::tuple<Ts...>> {
    static nlohmann::json write(const std::tuple<Ts...>& t) {
        nlohmann::json a = nlohmann::json::array();
        std::apply(
            [&](const auto&... item) {
                (a.push_back(Writer<std::remove_cvref_t<decltype(item)>>::write(item)), ...);
            },
            t);
        return a;
    }
};
template <class A, class B>
struct Writer<std::pair<A, B>> {
    static nlohmann::json write(const std::pair<A, B>& p) {
        return nlohmann::json::array({Writer<A>::write(p.first), Writer<B>::write(p.second)});
    }
};
template <detail::Integer K, class V>
struct Writer<std::map<K, V>> {
    static nlohmann::json write(const std::map<K, V>& map) {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [key, value] : map)
            o[fmt::to_string(key)] = Writer<V>::write(value);
        return o;
    }
};
template <HasRecord T>
struct Writer<T> {
    static nlohmann::json write(const T& value) {
        if constexpr (forms_of<T>() == kovali::json::Forms::array) {
            nlohmann::json a = nlohmann::json::array();
            std::apply(
                [&](const auto&... f) {
                    (a.push_back(Writer<std::remove_cvref_t<decltype(value.*(f.member))>>::write(
                         value.*(f.member))),
                     ...);
                },
                Record<T>::fields);
            return a;
        }
        nlohmann::json o = nlohmann::json::object();
        std::apply(
            [&](const auto&... f) {
                ((o[std::string(f.key)] =
                      Writer<std::remove_cvref_t<decltype(value.*(f.member))>>::write(value.*
                                                                                      (f.member))),
                 ...);
            },
            Record<T>::fields);
        return o;
    }
};

}  // namespace kovali_gameplay::json

// Readers of the rules library's types for kovali_text's binder.
namespace kovali::json {

template <kovali_gameplay::json::HasRecord T>
struct Binder<T> {
    static Status read(Value value, T& out) {
        static constexpr auto rec = kovali_gameplay::json::detail::text_record<T>();
        if constexpr (kovali_gameplay::json::HasLongArray<T>) {
            if (value.is_array() && rec.form != Forms::object &&
                value.size() > kovali_gameplay::json::detail::field_count<T>())
                return std::unexpected(
                    detail::invalid_length(value, kovali_gameplay::json::Record<T>::long_array));
        }
        if (Status s = read_record(value, rec, out); !s)
            return s;
        if constexpr (kovali_gameplay::json::HasAdjust<T>)
            kovali_gameplay::json::Record<T>::adjust(out);
        if constexpr (kovali_gameplay::json::HasCheck<T>) {
            if (auto problem = kovali_gameplay::json::Record<T>::check(out)) {
                return std::unexpected(
                    kovali_gameplay::json::detail::check_failed(value, *problem));
            }
        }
        return {};
    }
};

template <>
struct Binder<kovali_gameplay::Vec3> {
    static Status read(Value v, kovali_gameplay::Vec3& out) {
        std::array<float, 3> a{};
        if (Status s = Binder<std::array<float, 3>>::read(v, a); !s)
            return s;
        out = {a[0], a[1], a[2]};
        return {};
    }
};

// Tuples and pairs: arrays of exactly their size.
template <class... Ts>
struct Binder<std::tuple<Ts...>> {
    static Status read(Value v, std::tuple<Ts...>& out) {
        static const std::string expected = fmt::format("a tuple of size {}", sizeof...(Ts));
        if (!v.is_array())
            return std::unexpected(detail::invalid_type(v, expected));
        if (v.size() != sizeof...(Ts))
            return std::unexpected(detail::invalid_length(v, expected));
        Status status{};
        auto element = v.begin();
        std::apply(
            [&](auto&... slot) {
                ((status ? (status =
                                Binder<std::remove_cvref_t<decltype(slot)>>::read(*element++, slot))
                         : status),
                 ...);
            },
            out);
        return status;
    }
};

template <class A, class B>
struct Binder<std::pair<A, B>> {
    static Status read(Value v, std::pair<A, B>& out) {
        std::tuple<A, B> t{};
        if (Status s = Binder<std::tuple<A, B>>::read(v, t); !s)
            return s;
        out = {std::move(std::get<0>(t)), std::move(std::get<1>(t))};
        return {};
    }
};

// Maps keyed by integer ids: objects whose keys are the ids in plain decimal (no sign on an
// unsigned id, no leading zeros). A key given twice fails, as in a record.
template <kovali_gameplay::json::detail::Integer K, class V>
struct Binder<std::map<K, V>> {
    static Status read(Value v, std::map<K, V>& out) {
        if (!v.is_object())
            return std::unexpected(detail::invalid_type(v, "a map"));
        out.clear();
        for (Value member : v) {
            const auto key = parse_key(member.key());
            if (!key) {
                return std::unexpected(kovali_gameplay::json::detail::bad_map_key(
                    member, kovali::json::detail::integer_name<K>()));
            }
            V value{};
            if (Status s = Binder<V>::read(member, value); !s)
                return s;
            if (!out.emplace(*key, std::move(value)).second) {
                return std::unexpected(kovali_gameplay::json::detail::duplicate_map_key(member));
            }
        }
        return {};
    }

  private:
    static std::optional<K> parse_key(std::string_view text) {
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

}  // namespace kovali::json
