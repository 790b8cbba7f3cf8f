#pragma once
// The strict JSON reader's second stage: binding a parsed value into plain structs.
//
// A struct takes part by declaring, in its own namespace, a constexpr function found by
// argument-dependent lookup:
//
//     constexpr auto json_record(kovali::json::Tag<Point>) {
//         return kovali::json::record<Point>("Point", kovali::json::field<&Point::x>("x"),
//                                            kovali::json::field<&Point::y>("y"));
//     }
//
// Object form: keys in any order, each at most once (also unknown ones), every field required
// unless its member is a std::optional (missing or null then mean none). Unknown keys are
// refused by default, skipped with `.skip_unknown()`, or skipped however often each occurs with
// `.skip_every_unknown()` (named keys still at most once). The array form (values in declaration
// order) is off by default and enabled per record with `.forms(Forms::object_or_array)` or
// `Forms::array`. Integer fields take only integer literals within their width; float fields
// take any number, converted from the literal text (beyond the range: an infinity, below it: a
// zero of the literal's sign).
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "kovali/text/json_document.hpp"

namespace kovali::json {

using Status = std::expected<void, Error>;

template <class T>
struct Tag {};

// Binder<T>::read(Value, T&) reads one value; specialise it for types of your own.
template <class T>
struct Binder;

enum class UnknownKeys : std::uint8_t { refuse, skip, skip_repeated };
enum class Forms : std::uint8_t { object, object_or_array, array };

template <class T>
struct Field {
    Status (*read)(Value, T&) = nullptr;
    bool optional = false;
};

template <class T, std::size_t N>
struct Record {
    std::string_view name;
    std::array<std::string_view, N> names{};
    std::array<Field<T>, N> fields{};
    UnknownKeys unknown = UnknownKeys::refuse;
    Forms form = Forms::object;
    std::size_t min_elements = N;  // fewest values in the array form (trailing optionals)

    constexpr Record skip_unknown() const {
        Record r = *this;
        r.unknown = UnknownKeys::skip;
        return r;
    }
    constexpr Record skip_every_unknown() const {
        Record r = *this;
        r.unknown = UnknownKeys::skip_repeated;
        return r;
    }
    constexpr Record forms(Forms f) const {
        Record r = *this;
        r.form = f;
        return r;
    }
    constexpr Record with_min_elements(std::size_t n) const {
        Record r = *this;
        r.min_elements = n;
        return r;
    }
};

template <class T>
struct NamedField {
    std::string_view name;
    Field<T> field;
};

template <class T, class... F>
constexpr Record<T, sizeof...(F)> record(std::string_view name, F... fields) {
    Record<T, sizeof...(F)> r;
    r.name = name;
    std::size_t i = 0;
    ((r.names[i] = fields.name, r.fields[i] = fields.field, ++i), ...);
    return r;
}

namespace detail {

template <class M>
struct MemberTraits;
template <class C, class V>
struct MemberTraits<V C::*> {
    using Owner = C;
    using Type = V;
};

template <class V>
inline constexpr bool is_optional = false;
template <class V>
inline constexpr bool is_optional<std::optional<V>> = true;

// Error texts shared by every binder (non-template, in json_bind.cpp).
Error invalid_type(Value value, std::string_view expected);
Error invalid_value(Value value, std::string_view expected);
Error invalid_length(Value value, std::string_view expected);
Error record_type(Value value, std::string_view name);
Error record_length(Value value, std::string_view name, std::size_t expected);
Error duplicate_field(Value member);
Error unknown_field(Value member, std::span<const std::string_view> names);
Error missing_field(Value object, std::string_view name);

// The keys a record skipped, to refuse one given twice.
class KeySet {
  public:
    bool insert(std::string_view key);

  private:
    std::vector<std::string_view> keys_;
    std::unordered_set<std::string_view> hashed_;  // used once keys_ is long
};

template <class T, std::size_t N>
Status read_object(Value value, const Record<T, N>& rec, T& out) {
    std::array<bool, N> seen{};
    KeySet skipped;
    for (Value member : value) {
        std::string_view key = member.key();
        std::size_t i = 0;
        while (i < N && rec.names[i] != key)
            ++i;
        if (i == N) {
            if (rec.unknown == UnknownKeys::refuse) {
                return std::unexpected(unknown_field(member, rec.names));
            }
            if (rec.unknown == UnknownKeys::skip && !skipped.insert(key))
                return std::unexpected(duplicate_field(member));
            continue;
        }
        if (seen[i])
            return std::unexpected(duplicate_field(member));
        seen[i] = true;
        if (Status s = rec.fields[i].read(member, out); !s)
            return s;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i] && !rec.fields[i].optional) {
            return std::unexpected(missing_field(value, rec.names[i]));
        }
    }
    return {};
}

template <class T, std::size_t N>
Status read_elements(Value value, const Record<T, N>& rec, T& out) {
    std::size_t count = value.size();
    if (count < rec.min_elements || count > N) {
        return std::unexpected(record_length(value, rec.name, N));
    }
    std::size_t i = 0;
    for (Value element : value) {
        if (Status s = rec.fields[i].read(element, out); !s)
            return s;
        ++i;
    }
    return {};
}

}  // namespace detail

// Reads a value as a record of `rec`.
template <class T, std::size_t N>
Status read_record(Value value, const Record<T, N>& rec, T& out) {
    if (value.kind() == Kind::object && rec.form != Forms::array) {
        return detail::read_object(value, rec, out);
    }
    if (value.kind() == Kind::array && rec.form != Forms::object) {
        return detail::read_elements(value, rec, out);
    }
    return std::unexpected(detail::record_type(value, rec.name));
}

// A field bound to a data member; its type's Binder reads it.
template <auto Member>
constexpr auto field(std::string_view name) {
    using Owner = typename detail::MemberTraits<decltype(Member)>::Owner;
    using Type = typename detail::MemberTraits<decltype(Member)>::Type;
    Field<Owner> f;
    f.read = [](Value v, Owner& o) -> Status { return Binder<Type>::read(v, o.*Member); };
    f.optional = detail::is_optional<Type>;
    return NamedField<Owner>{name, f};
}

// A field bound to a data member and read by a function of your own:
// Status read(Value, MemberType&).
template <auto Member, auto Read>
constexpr auto field_with(std::string_view name) {
    using Owner = typename detail::MemberTraits<decltype(Member)>::Owner;
    using Type = typename detail::MemberTraits<decltype(Member)>::Type;
    Field<Owner> f;
    f.read = [](Value v, Owner& o) -> Status { return Read(v, o.*Member); };
    f.optional = detail::is_optional<Type>;
    return NamedField<Owner>{name, f};
}

template <class T>
concept Described = requires {
    json_record(Tag<T>{});
};

template <Described T>
struct Binder<T> {
    static Status read(Value value, T& out) {
        static constexpr auto rec = json_record(Tag<T>{});
        return read_record(value, rec, out);
    }
};

// Scalars.
Status read_bool(Value value, bool& out);
Status read_string(Value value, std::string& out);
Status read_unsigned(Value value, std::uint64_t max, std::string_view name, std::uint64_t& out);
Status read_signed(Value value, std::int64_t min, std::int64_t max, std::string_view name,
                   std::int64_t& out);
Status read_float(Value value, float& out);
Status read_double(Value value, double& out);

template <>
struct Binder<bool> {
    static Status read(Value v, bool& out) { return read_bool(v, out); }
};
template <>
struct Binder<std::string> {
    static Status read(Value v, std::string& out) { return read_string(v, out); }
};
template <>
struct Binder<float> {
    static Status read(Value v, float& out) { return read_float(v, out); }
};
template <>
struct Binder<double> {
    static Status read(Value v, double& out) { return read_double(v, out); }
};

namespace detail {
template <class T>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return "u8";
    if constexpr (std::is_same_v<T, std::uint16_t>)
        return "u16";
    if constexpr (std::is_same_v<T, std::uint32_t>)
        return "u32";
    if constexpr (std::is_same_v<T, std::uint64_t>)
        return "u64";
    if constexpr (std::is_same_v<T, std::int8_t>)
        return "i8";
    if constexpr (std::is_same_v<T, std::int16_t>)
        return "i16";
    if constexpr (std::is_same_v<T, std::int32_t>)
        return "i32";
    if constexpr (std::is_same_v<T, std::int64_t>)
        return "i64";
}
template <class T>
concept FixedInteger = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>;
}  // namespace detail

template <detail::FixedInteger T>
struct Binder<T> {
    static Status read(Value v, T& out) {
        if constexpr (std::is_unsigned_v<T>) {
            std::uint64_t u = 0;
            Status s =
                read_unsigned(v, std::numeric_limits<T>::max(), detail::integer_name<T>(), u);
            if (s)
                out = static_cast<T>(u);
            return s;
        } else {
            std::int64_t i = 0;
            Status s = read_signed(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                   detail::integer_name<T>(), i);
            if (s)
                out = static_cast<T>(i);
            return s;
        }
    }
};

// Lists: any length.
template <class T>
struct Binder<std::vector<T>> {
    static Status read(Value v, std::vector<T>& out) {
        if (!v.is_array())
            return std::unexpected(detail::invalid_type(v, "a sequence"));
        out.clear();
        out.reserve(v.size());
        for (Value element : v) {
            if (Status s = Binder<T>::read(element, out.emplace_back()); !s)
                return s;
        }
        return {};
    }
};

// Fixed-length arrays: exactly N values.
Error fixed_array_error(Value value, std::size_t n);
template <class T, std::size_t N>
struct Binder<std::array<T, N>> {
    static Status read(Value v, std::array<T, N>& out) {
        if (!v.is_array() || v.size() != N)
            return std::unexpected(fixed_array_error(v, N));
        std::size_t i = 0;
        for (Value element : v) {
            if (Status s = Binder<T>::read(element, out[i++]); !s)
                return s;
        }
        return {};
    }
};

// Optional values: null (or a missing member) is none.
template <class T>
struct Binder<std::optional<T>> {
    static Status read(Value v, std::optional<T>& out) {
        if (v.is_null()) {
            out.reset();
            return {};
        }
        return Binder<T>::read(v, out.emplace());
    }
};

// Any value kept as its exact source text, to be read again later (order, repeated keys and
// number literals untouched). Read from a shared document (parse_shared), it also keeps the
// value's tree, so that reading it again needs no second parse.
struct RawJson {
    std::string text;
    std::shared_ptr<const Document> document{};  // the kept tree's owner
    Value tree{};

    // The value of `text` as the reader parsed it: the kept tree while `text` is still its
    // source text, else an empty handle (parse `text` then). Its offsets count from the start of
    // the document it was read from.
    Value parsed() const { return document && tree.raw() == text ? tree : Value(); }
    // Lets go of the kept tree (and the whole document it belongs to); the text stays.
    void drop_tree() {
        document.reset();
        tree = Value();
    }
    // Two kept values are equal when their texts are.
    friend bool operator==(const RawJson& a, const RawJson& b) { return a.text == b.text; }
};
template <>
struct Binder<RawJson> {
    static Status read(Value v, RawJson& out) {
        out.text.assign(v.raw());
        out.document = v.document().shared();
        out.tree = out.document ? v : Value();
        return {};
    }
};

// Binds a parsed value.
template <class T>
std::expected<T, Error> bind(Value value) {
    T out{};
    if (Status s = Binder<T>::read(value, out); !s)
        return std::unexpected(std::move(s.error()));
    return out;
}

// Parses a complete buffer and binds its root value.
template <class T>
std::expected<T, Error> read(std::string_view text, const ParseOptions& options = {}) {
    auto doc = parse(text, options);
    if (!doc)
        return std::unexpected(std::move(doc.error()));
    return bind<T>(doc->root());
}

}  // namespace kovali::json
