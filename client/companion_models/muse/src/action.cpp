/*
 * Parses one typed line by trying the slash commands in turn, then falling back to chat. A command
 * whose prefix matches returns from its own branch, with either a request or an error message.
 * Lines that start with a slash but match no command get the command list, so a mistyped command
 * is not sent as chat. Nothing is sent or changed here; the profile is only read to find note ids.
 */
#include "kovali/companion/action.hpp"

#include <charconv>
#include <optional>

#include "kovali/text/chars.hpp"

namespace kovali::muse_state {

namespace {

constexpr std::string_view kCommands =
    "Commands: /remember text, /forget N, /name name, /face 0|1, "
    "/initiative quiet|conversational|chatty, /clear confirm";

// An optional "+" and decimal digits that fit a machine word.
std::optional<std::size_t> number(std::string_view text) {
    // std::from_chars takes no plus sign, so one is removed first: "+7" gives 7, while "+" and
    // "++7" give nothing.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checking `end` refuses trailing text such as "7x"; `error` covers values too large for
    // std::size_t.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The id of note n (counted from 1), if there is such a note.
std::optional<std::string> note_id(std::optional<std::size_t> n, const muse::Profile& profile) {
    // Zero must be refused before the subtraction below, which would wrap around.
    if (!n || *n == 0 || *n > profile.notes.size())
        return std::nullopt;
    return profile.notes[*n - 1].id;
}

nlohmann::json request(std::string_view name) {
    return nlohmann::json{{"action", name}};
}

// The setting becomes a key beside the action, as in {"action":"set","face":1}.
nlohmann::json setting(std::string_view key, nlohmann::json value) {
    nlohmann::json out = request("set");
    out[std::string(key)] = std::move(value);
    return out;
}

}  // namespace

std::expected<nlohmann::json, std::string> action(std::string_view line,
                                                  const muse::Profile& profile) {
    const std::string_view t = text::trim(line);
    std::string_view rest;
    // Sets `rest` only on a match. The prefixes end in a space, so a bare "/remember" does not
    // match and reaches the command list.
    const auto after = [&](std::string_view prefix) {
        if (!t.starts_with(prefix))
            return false;
        rest = t.substr(prefix.size());
        return true;
    };
    if (after("/remember ")) {
        nlohmann::json out = request("remember");
        out["text"] = rest;
        return out;
    }
    if (after("/name "))
        return setting("name", rest);
    if (after("/face ")) {
        const auto face = number(rest);
        if (!face)
            return std::unexpected("Use /face 0 or /face 1");
        if (*face > 1)
            return std::unexpected("Choose face 0 or 1");
        return setting("face", *face);
    }
    if (after("/voice "))
        return setting("voice", rest);
    if (after("/initiative "))
        return setting("initiative", rest);
    if (after("/forget ")) {
        const auto n = number(rest);
        if (!n)
            return std::unexpected("Use /forget followed by the memory number");
        const auto id = note_id(n, profile);
        if (!id)
            return std::unexpected("Unknown memory number");
        nlohmann::json out = request("forget");
        out["id"] = *id;
        return out;
    }
    if (after("/edit ")) {
        // For "/edit 2 new text" the first space splits off "2", which selects notes[1], and
        // leaves "new text". A number that does not parse gives the same message as an unknown
        // one.
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return std::unexpected("Use /edit N corrected text");
        const auto id = note_id(number(rest.substr(0, space)), profile);
        if (!id)
            return std::unexpected("Unknown memory number");
        nlohmann::json out = request("edit");
        out["id"] = *id;
        out["text"] = rest.substr(space + 1);
        return out;
    }
    if (t == "/clear confirm")
        return request("clear_memories");
    // This must come after the commands and before chat.
    if (t.starts_with('/'))
        return std::unexpected(std::string(kCommands));
    nlohmann::json out = request("chat");
    out["text"] = t;
    return out;
}

}  // namespace kovali::muse_state
