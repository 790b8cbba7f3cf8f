#pragma once
// The player's chat options, saved in "chat-preferences.json", and the server's chat settings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovali::chat_state {

inline constexpr std::string_view kPreferenceFile = "chat-preferences.json";
inline constexpr std::size_t kPreferenceFileLimit = 1024;

struct Voice {
    std::string id;     // never empty
    std::string label;  // never empty
    friend bool operator==(const Voice&, const Voice&) = default;
};

// What the server says about its chat: its voices, the one it uses for the player, and whether
// it takes voice clips (speech to text) and speaks typed lines (text to speech).
struct ServerSettings {
    std::vector<Voice> voices;  // at most 32
    std::string voice;
    bool stt = false;
    bool tts = false;

    // The voice after the current one, wrapping; the first when the current one is unknown;
    // nothing when there is no other voice to switch to.
    std::optional<std::string> next_voice() const;
    // The current voice's label, or "default" when it is not in the list.
    std::string label() const;

    friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

struct Options {
    std::string voice;   // chosen voice id; empty when none was chosen
    bool mic = false;    // push-to-talk voice clips
    bool speak = false;  // ask the server to speak the player's messages
    bool hear = true;    // hear other speakers

    // Reads the preference file's text: an object, or an array read by position (mic, speak,
    // hear, voice). Anything wrong, down to a repeated key or a stray character after the value,
    // gives the defaults; a partly read file is never used.
    static Options parse(std::string_view text);
    // The file's text: {"mic":…,"speak":…,"hear":…,"voice":…} in that order, compact.
    std::string json() const;
    // The saved voice to ask the server for again: when it is set, differs from the server's
    // current voice and is one the server offers.
    std::optional<std::string> restore_voice(const ServerSettings& settings) const;

    friend bool operator==(const Options&, const Options&) = default;
};

// The social requests {"action":"voice","voice":id} and {"action":"prefs","hear":hear}.
nlohmann::json choose_voice(std::string_view voice);
nlohmann::json prefs(bool hear);

}  // namespace kovali::chat_state
