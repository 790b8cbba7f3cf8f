#pragma once
// The companion's profile as the server sends it: one JSON document in a speech event of stage
// "muse_profile". `Profile::parse` reads and checks it; `Profile::defaults` is what the client
// shows until the first document arrives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovali::muse {

// One thing the companion remembers about the player.
struct Note {
    std::string id;  // the server's identifier, sent back by the forget and edit actions
    std::string text;

    friend bool operator==(const Note&, const Note&) = default;
};

struct Profile {
    std::string name = "Rozo";
    std::size_t face = 1;  // which default avatar the portrait wears: 0 or 1
    // Content hash (64 lower-case hex digits) of a custom portrait avatar.
    std::optional<std::string> portrait_asset;
    std::string initiative = "conversational";  // "quiet", "conversational" or "chatty"
    std::string voice = "ryan";
    std::vector<Note> notes;
    std::vector<nlohmann::json> history;  // recent conversation, entries as the server sent them
    std::vector<std::string> visited;     // region ids visited together
    std::string region;
    std::uint64_t revision = 0;

    // The profile shown before any document has arrived.
    static Profile defaults() { return Profile{}; }

    // The checked profile of a document, or nothing when the document is unusable (too long,
    // not JSON, a wrong type, a repeated key or a field out of range). Reports nothing.
    static std::optional<Profile> parse(std::string_view text);

    // The history as talk-panel lines "{speaker}: {content}": "You" for entries whose role is
    // "user", the profile's name otherwise; entries without a text content give no line.
    std::vector<std::string> history_lines() const;

    friend bool operator==(const Profile&, const Profile&) = default;
};

inline constexpr std::size_t kProfileTextLimit = 65'536;  // bytes
inline constexpr std::size_t kNameLimit = 32;             // characters
inline constexpr std::size_t kNoteLimit = 32;
inline constexpr std::size_t kNoteTextLimit = 160;  // characters
inline constexpr std::size_t kHistoryLimit = 12;
inline constexpr std::size_t kVisitedLimit = 32;

}  // namespace kovali::muse
