/*
 * Turns the mute choice into JSON text and back.
 */
#include "kovali/shows/narration_prefs.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kovali::narration_prefs {

bool muted_in(std::string_view text) {
    // Parsed without exceptions: malformed text gives a discarded value, which is no object
    // either.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return false;
    const auto it = json.find("muted");
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

std::string preference_text(bool muted) {
    return fmt::format(R"({{"muted":{},"schema_version":1}})", muted);
}

}  // namespace kovali::narration_prefs
