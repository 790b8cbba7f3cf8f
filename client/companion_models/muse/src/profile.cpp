/*
 * Turns the server's document into a Profile in two stages: the JSON records map keys to members
 * and check types, then `usable` checks lengths, ranges and allowed words. Failure at either stage
 * discards the whole document; values are not clamped or repaired. History entries take a separate
 * route, as generic JSON, and their shape is examined only when `history_lines` formats them.
 */
#include "kovali/companion/profile.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "kovali/text/json_bind.hpp"
#include "text_rules.hpp"

namespace kovali::muse {

namespace {

using json::Status;
using json::Value;

// A field whose missing key keeps the default profile's value; null is still a wrong type.
template <auto Member>
constexpr auto defaulted(std::string_view name) {
    auto named = json::field<Member>(name);
    named.field.optional = true;
    return named;
}

// A parsed value as a generic one, without reading its text a second time. Nesting is bounded
// by the reader's depth limit.
nlohmann::json generic(Value value) {
    // Numbers keep their kind, so 7 stays unsigned, -3 signed and 0.5 floating.
    switch (value.kind()) {
        case json::Kind::null:
            return nullptr;
        case json::Kind::boolean:
            return value.boolean();
        case json::Kind::string:
            return std::string(value.string());
        case json::Kind::number:
            switch (value.number_kind()) {
                case json::NumberKind::unsigned_integer:
                    return value.unsigned_value();
                case json::NumberKind::negative_integer:
                    return value.signed_value();
                case json::NumberKind::floating:
                    return value.double_value();
            }
            return nullptr;
        case json::Kind::array: {
            // A default-constructed nlohmann::json is null, so starting from an explicit array
            // keeps an empty one as []. The object case below does the same for {}.
            nlohmann::json out = nlohmann::json::array();
            for (Value element : value)
                out.push_back(generic(element));
            return out;
        }
        case json::Kind::object: {
            nlohmann::json out = nlohmann::json::object();
            for (Value member : value)
                out[std::string(member.key())] = generic(member);
            return out;
        }
    }
    return nullptr;
}

// Entries are arbitrary JSON, kept as values for the talk panel to read.
Status read_history(Value value, std::vector<nlohmann::json>& out) {
    // Only the outer array is required here; the entry count is checked later in `usable`.
    if (!value.is_array())
        return std::unexpected(json::Error{"history must be a sequence", value.offset()});
    out.clear();
    for (Value entry : value)
        out.push_back(generic(entry));
    return {};
}

bool is_lower_hex_digest(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Lengths are counted in characters, so a 32-character name may take more than 32 bytes. Trimming
// serves only to refuse a blank name; the stored name keeps its outer spaces.
bool usable(const Profile& p) {
    const bool name_ok = !trim_white_space(p.name).empty() &&
                         character_count(p.name) <= kNameLimit && !has_control(p.name);
    const bool notes_ok = std::ranges::all_of(p.notes, [](const Note& note) {
        return character_count(note.text) <= kNoteTextLimit && !has_control(note.text);
    });
    constexpr std::array<std::string_view, 3> initiatives{"quiet", "conversational", "chatty"};
    return name_ok && notes_ok && (!p.portrait_asset || is_lower_hex_digest(*p.portrait_asset)) &&
           p.face <= 1 && p.notes.size() <= kNoteLimit && p.history.size() <= kHistoryLimit &&
           p.visited.size() <= kVisitedLimit &&
           std::ranges::find(initiatives, p.initiative) != initiatives.end();
}

}  // namespace

// Neither field is marked optional, so a note must carry both its id and its text.
constexpr auto json_record(json::Tag<Note>) {
    return json::record<Note>("Note", json::field<&Note::id>("id"),
                              json::field<&Note::text>("text"))
        .skip_unknown();
}

// The order of the fields matters because a document may also be an array, read by position:
// ["Ada", 0] sets name and face and leaves the rest at their defaults. A field inserted in the
// middle would shift those after it. `history` sets its optional flag by hand because it needs its
// own reader, which `defaulted` does not take.
constexpr auto json_record(json::Tag<Profile>) {
    return json::record<Profile>(
               "Profile", defaulted<&Profile::name>("name"), defaulted<&Profile::face>("face"),
               json::field<&Profile::portrait_asset>("portrait_asset"),
               defaulted<&Profile::initiative>("initiative"), defaulted<&Profile::voice>("voice"),
               defaulted<&Profile::notes>("notes"),
               [] {
                   auto named = json::field_with<&Profile::history, read_history>("history");
                   named.field.optional = true;
                   return named;
               }(),
               defaulted<&Profile::visited>("visited"), defaulted<&Profile::region>("region"),
               defaulted<&Profile::revision>("revision"))
        .skip_unknown()
        .forms(json::Forms::object_or_array)
        // A short array leaves the trailing fields at their defaults.
        .with_min_elements(0);
}

std::optional<Profile> Profile::parse(std::string_view text) {
    // Checked before parsing, so an oversized text costs no parsing work; exactly 65'536 bytes
    // still pass.
    if (text.size() > kProfileTextLimit)
        return std::nullopt;
    auto profile = json::read<Profile>(text);
    if (!profile || !usable(*profile))
        return std::nullopt;
    // `*profile` is an lvalue, so without the move the strings and vectors would be copied.
    return std::move(*profile);
}

std::vector<std::string> Profile::history_lines() const {
    std::vector<std::string> lines;
    for (const nlohmann::json& entry : history) {
        // Skipped entries leave no gap, so a line's index need not equal its entry's index in
        // `history`.
        if (!entry.is_object())
            continue;
        const auto content = entry.find("content");
        if (content == entry.end() || !content->is_string())
            continue;
        const auto role = entry.find("role");
        // A missing, mistyped or unknown role counts as the companion: {"content":"hi"} gives
        // "Rozo: hi" under the default name.
        const bool user = role != entry.end() && role->is_string() && *role == "user";
        lines.push_back(fmt::format("{}: {}",
                                    user ? std::string_view("You") : std::string_view(name),
                                    content->get_ref<const std::string&>()));
    }
    return lines;
}

}  // namespace kovali::muse
