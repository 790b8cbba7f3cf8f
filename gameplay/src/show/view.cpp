#include "kovali/gameplay/show/view.hpp"

#include <array>

namespace kovali_gameplay {
namespace {

constexpr std::array<FxKind, 5> kKinds{FxKind::blast, FxKind::shock, FxKind::spark, FxKind::out,
                                       FxKind::zap};

std::optional<FxKind> kind_named(std::string_view name) {
    for (FxKind k : kKinds) {
        if (fx_name(k) == name)
            return k;
    }
    return std::nullopt;
}

json::ReadError unknown_variant(std::string_view name, json::Position at) {
    return {fmt::format("unknown variant `{}`, expected one of `blast`, `shock`, `spark`, `out`, "
                        "`zap`",
                        name),
            at};
}

}  // namespace

std::expected<ShowView, json::ReadError> read_show_view(std::string_view text) {
    return json::read_text<ShowView>(text);
}

nlohmann::json write_show_view(const ShowView& view) {
    return json::write(view);
}

}  // namespace kovali_gameplay

namespace kovali_gameplay::json {

std::expected<FxKind, ReadError> Codec<FxKind>::read(const Value& v) {
    if (v.type == Type::string) {
        if (auto k = kind_named(v.string))
            return *k;
        return std::unexpected(unknown_variant(v.string, v.at));
    }
    if (v.type == Type::object && v.members.size() == 1 && v.members[0].value.type == Type::null) {
        if (auto k = kind_named(v.members[0].key))
            return *k;
        return std::unexpected(unknown_variant(v.members[0].key, v.members[0].value.key));
    }
    return std::unexpected(detail::invalid_type(v, "enum FxKind"));
}

nlohmann::json Codec<FxKind>::write(FxKind kind) {
    return std::string(fx_name(kind));
}

}  // namespace kovali_gameplay::json
