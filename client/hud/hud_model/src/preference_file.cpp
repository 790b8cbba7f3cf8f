/*
 * Writes the show-or-hide choice as one of two fixed JSON texts and reads it back, returning no
 * choice for text it cannot use.
 */
#include "kovali/hud/preference_file.hpp"

#include "kovali/text/json_document.hpp"

namespace kovali::hud_visibility {

std::string file_text(bool shown) {
    return shown ? R"({"schema_version":1,"shown":true})" : R"({"schema_version":1,"shown":false})";
}

std::optional<bool> parse_shown(std::string_view text) {
    auto document = json::parse(text, {});
    if (!document || !document->root().is_object())
        return std::nullopt;
    std::optional<bool> shown;
    // Runs to the end even after a match, so that a second "shown" is noticed. Other members are
    // passed over, whatever they hold.
    for (json::Value member : document->root()) {
        if (member.key() != "shown")
            continue;
        // A repeated key is ambiguous: neither value is taken.
        if (shown || member.kind() != json::Kind::boolean)
            return std::nullopt;
        shown = member.boolean();
    }
    return shown;
}

}  // namespace kovali::hud_visibility
