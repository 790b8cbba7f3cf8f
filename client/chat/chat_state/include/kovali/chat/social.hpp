#pragma once
// The server's social events (notices, forget answers, what residents remember about the player,
// identify questions, chat settings) and the text of the memories panel.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kovali/chat/options.hpp"

namespace kovali::chat_state {

// Social event documents larger than this are dropped unread.
inline constexpr std::size_t kSocialJsonLimit = 262'144;

struct Memory {
    std::string id;    // at most 96 characters
    std::string kind;  // at most 24 characters, may be empty
    std::string text;  // at most 240 characters, never empty
    friend bool operator==(const Memory&, const Memory&) = default;
};

// One resident who remembers the player.
struct Remembered {
    std::string persona;           // at most 160 characters; echoed back in forget requests
    std::string name;              // at most 48 characters, never empty
    std::string summary;           // at most 600 characters
    std::vector<Memory> memories;  // at most 48
    std::int64_t familiarity = 0;
    std::int64_t rapport = 0;
    std::int64_t trust = 0;
    friend bool operator==(const Remembered&, const Remembered&) = default;
};

// The server asks the player who the speaker `subject`, shown as `name`, is.
struct Identify {
    std::string name;  // at most 48 characters, may be empty
    std::uint32_t subject = 0;
    friend bool operator==(const Identify&, const Identify&) = default;
};

struct Notice {
    std::string text;  // at most 240 characters, never empty
    friend bool operator==(const Notice&, const Notice&) = default;
};

// The message to post after a forget request.
struct Forgotten {
    std::string message;
    friend bool operator==(const Forgotten&, const Forgotten&) = default;
};

struct Memories {
    std::vector<Remembered> residents;  // at most 64
    friend bool operator==(const Memories&, const Memories&) = default;
};

using Social = std::variant<Notice, Forgotten, Memories, Identify, ServerSettings>;

// Reads one social event by its kind ("notice", "voice_error", "forgotten", "memories",
// "identify", "settings"). Nothing for an unknown kind, a document over 256 KiB, malformed JSON
// (a key repeated within an object included), or an event that lacks what its kind needs.
std::optional<Social> parse_social(std::string_view kind, std::string_view json);

// The memories panel at the zero-based `page` (three residents a page; a page past the end
// shows the last).
std::string memories_text(std::span<const Remembered> residents, std::size_t page);

}  // namespace kovali::chat_state
