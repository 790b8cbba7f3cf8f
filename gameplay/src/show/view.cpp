/*
 * Turns show views and effect kinds into JSON and back. Names become kinds by a search that
 * compares against fx_name, the same function the writer uses, so both directions share one
 * spelling. A name that matches nothing becomes an error carrying its place in the document.
 */
#include "kovali/gameplay/show/view.hpp"

#include <array>

namespace kovali_gameplay {
namespace {

// kind_named searches this list alone, so a kind left out could be written but not read back.
constexpr std::array<FxKind, 5> kKinds{FxKind::blast, FxKind::shock, FxKind::spark, FxKind::out,
                                       FxKind::zap};

std::optional<FxKind> kind_named(std::string_view name) {
    for (FxKind k : kKinds) {
        if (fx_name(k) == name)
            return k;
    }
    return std::nullopt;
}

std::string unknown(std::string_view name) {
    return fmt::format(
        "unknown variant `{}`, expected one of `blast`, `shock`, `spark`, `out`, `zap`", name);
}

}  // namespace

std::expected<ShowView, json::Error> read_show_view(std::string_view text) {
    return json::read_view_text<ShowView>(text);
}

std::expected<nlohmann::json, std::string> write_show_view(const ShowView& view) {
    return json::write(view);
}

namespace json {
nlohmann::json Writer<FxKind>::write(FxKind kind) {
    return std::string(fx_name(kind));
}
}  // namespace json

}  // namespace kovali_gameplay

namespace kovali::json {

Status Binder<kovali_gameplay::FxKind>::read(Value v, kovali_gameplay::FxKind& out) {
    Value name = v;
    // An object with one null member is read by its key: {"zap": null} gives the same kind as
    // "zap".
    if (v.is_object() && v.size() == 1 && (*v.begin()).is_null()) {
        name = *v.begin();
        if (auto k = kovali_gameplay::kind_named(name.key())) {
            out = *k;
            return {};
        }
        return std::unexpected(
            v.document().error_at(name.key_offset(), kovali_gameplay::unknown(name.key())));
    }
    if (v.kind() != Kind::string)
        return std::unexpected(detail::invalid_type(v, "enum FxKind"));
    if (auto k = kovali_gameplay::kind_named(v.string())) {
        out = *k;
        return {};
    }
    return std::unexpected(v.document().error_at(v.offset(), kovali_gameplay::unknown(v.string())));
}

}  // namespace kovali::json
