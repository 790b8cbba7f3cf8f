#include "json_document.hpp"

#include <algorithm>
#include <string_view>

#include "kovali/text/json_document.hpp"

namespace kovali::avatar_contract::detail {
namespace {

// The reader caps the nesting depth, which bounds this recursion.
std::optional<Json> convert(json::Value value) {
    switch (value.kind()) {
        case json::Kind::null:
            return Json();
        case json::Kind::boolean:
            return Json(value.boolean());
        case json::Kind::string:
            return Json(std::string(value.string()));
        case json::Kind::number:
            // The number kinds stay apart: only a plain digit literal is an index.
            switch (value.number_kind()) {
                case json::NumberKind::unsigned_integer:
                    return Json(value.unsigned_value());
                case json::NumberKind::negative_integer:
                    return Json(value.signed_value());
                case json::NumberKind::floating:
                    return Json(value.double_value());
            }
            return std::nullopt;
        case json::Kind::array: {
            Json array = Json::array();
            for (const json::Value element : value) {
                auto converted = convert(element);
                if (!converted)
                    return std::nullopt;
                array.push_back(std::move(*converted));
            }
            return array;
        }
        case json::Kind::object: {
            Json object = Json::object();
            for (const json::Value member : value) {
                auto converted = convert(member);
                if (!converted)
                    return std::nullopt;
                // A key given twice is refused, not silently replaced.
                if (!object.emplace(std::string(member.key()), std::move(*converted)).second) {
                    return std::nullopt;
                }
            }
            return object;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Json> parse_json(std::span<const std::uint8_t> text) {
    // nlohmann's lexer, under the reader, takes a zero byte for the end of the input; in JSON
    // text it is never valid (not whitespace, and escaped inside strings).
    if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end())
        return std::nullopt;
    const auto document =
        json::parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    if (!document)
        return std::nullopt;
    return convert(document->root());
}

}  // namespace kovali::avatar_contract::detail
