#include "kovali/chat/options.hpp"

#include <algorithm>

#include "json_text.hpp"
#include "kovali/text/json_bind.hpp"

namespace kovali::chat_state {

constexpr auto json_record(json::Tag<Options>) {
    auto rec = json::record<Options>("Options", json::field<&Options::mic>("mic"),
                                     json::field<&Options::speak>("speak"),
                                     json::field<&Options::hear>("hear"),
                                     json::field<&Options::voice>("voice"))
                   .skip_unknown()
                   .forms(json::Forms::object_or_array)
                   .with_min_elements(0);
    // An absent key keeps its default; a present one must have the right type (null too).
    for (auto& field : rec.fields)
        field.optional = true;
    return rec;
}

namespace {

// Spelled out: inside Options, `json` names the member function.
namespace reader = kovali::json;

// A string as a JSON literal; invalid UTF-8 becomes U+FFFD instead of an exception.
std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Options Options::parse(std::string_view text) {
    if (text.size() > kPreferenceFileLimit)
        return {};
    // Every field starts at its default, so absent keys and short arrays keep theirs.
    Options read;
    auto doc = reader::parse(text);
    if (!doc)
        return {};
    if (!reader::read_record(doc->root(), json_record(reader::Tag<Options>{}), read))
        return {};
    return read;
}

std::string Options::json() const {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    return std::string("{\"mic\":") + flag(mic) + ",\"speak\":" + flag(speak) +
           ",\"hear\":" + flag(hear) + ",\"voice\":" + json_string(voice) + "}";
}

std::optional<std::string> Options::restore_voice(const ServerSettings& settings) const {
    if (voice.empty() || voice == settings.voice)
        return std::nullopt;
    const bool offered =
        std::ranges::any_of(settings.voices, [&](const Voice& v) { return v.id == voice; });
    if (!offered)
        return std::nullopt;
    return voice;
}

std::optional<std::string> ServerSettings::next_voice() const {
    if (voices.empty())
        return std::nullopt;
    auto current = std::ranges::find(voices, voice, &Voice::id);
    auto candidate = voices.begin();
    if (current != voices.end() && std::next(current) != voices.end())
        candidate = std::next(current);
    if (candidate->id == voice)
        return std::nullopt;
    return candidate->id;
}

std::string ServerSettings::label() const {
    auto current = std::ranges::find(voices, voice, &Voice::id);
    if (current == voices.end())
        return "default";
    return current->label;
}

nlohmann::json choose_voice(std::string_view voice) {
    return nlohmann::json{{"action", "voice"}, {"voice", json_text(voice)}};
}

nlohmann::json prefs(bool hear) {
    return nlohmann::json{{"action", "prefs"}, {"hear", hear}};
}

}  // namespace kovali::chat_state
