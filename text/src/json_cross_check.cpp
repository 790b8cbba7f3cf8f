/*
 * Compares two results of reading one text and returns a description of the first mismatch, or
 * nothing when they agree. It checks first that both succeeded or both failed, then compares
 * either the two errors field by field or the two trees, walked in step from their roots with each
 * node checked before its children. In cross-check builds parse() aborts on a mismatch.
 */
#include <bit>
#include <string>

#include <fmt/format.h>

#include "kovali/text/json_document.hpp"

namespace kovali::json::detail {

namespace {

std::optional<std::string> value_difference(Value a, Value b) {
    const auto where = [&](std::string_view what) {
        return fmt::format("{} differs at offset {}", what, b.offset());
    };
    if (a.kind() != b.kind())
        return where("kind");
    if (a.offset() != b.offset() || a.end_offset() != b.end_offset())
        return where("span");
    if (a.key() != b.key() || a.key_offset() != b.key_offset())
        return where("key");
    // Must come before the child walk: that loop tests only a's iterator for the end, so unequal
    // sizes could carry ib past b's last child.
    if (a.size() != b.size())
        return where("size");
    switch (a.kind()) {
        case Kind::boolean:
            if (a.boolean() != b.boolean())
                return where("boolean");
            break;
        case Kind::string:
            if (a.string() != b.string())
                return where("string");
            break;
        case Kind::number:
            if (a.number_kind() != b.number_kind())
                return where("number kind");
            // Integers are compared in their own type first, because the double comparison below
            // cannot tell 9007199254740993 from 9007199254740992.
            if (a.number_kind() == NumberKind::unsigned_integer &&
                a.unsigned_value() != b.unsigned_value()) {
                return where("integer");
            }
            if (a.number_kind() == NumberKind::negative_integer &&
                a.signed_value() != b.signed_value()) {
                return where("integer");
            }
            // Bits are compared because == would take 0.0 and -0.0 as equal.
            if (std::bit_cast<std::uint64_t>(a.double_value()) !=
                std::bit_cast<std::uint64_t>(b.double_value())) {
                return where("number");
            }
            break;
        default:
            break;
    }
    auto ib = b.begin();
    for (Value child : a) {
        if (auto difference = value_difference(child, *ib))
            return difference;
        ++ib;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> difference(const std::expected<Document, Error>& scanned,
                                      const std::expected<Document, Error>& reference) {
    if (scanned.has_value() != reference.has_value())
        return scanned ? "only the first reading is a document"
                       : "only the second reading is a document";
    if (!scanned) {
        const Error& a = scanned.error();
        const Error& b = reference.error();
        if (a.message != b.message || a.offset != b.offset || a.line != b.line ||
            a.column != b.column) {
            return fmt::format("errors differ: \"{}\" and \"{}\"", a.text(), b.text());
        }
        return std::nullopt;
    }
    return value_difference(scanned->root(), reference->root());
}

}  // namespace kovali::json::detail
