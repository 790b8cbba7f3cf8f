#pragma once
// What a typed chat line asks for, and the social requests the chat builds. Requests are JSON
// objects whose keys serialize in ascending order.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "kovali/chat/social.hpp"

namespace kovali::chat_state {

inline constexpr std::string_view kCommandHelp =
    "Commands: /memories, /forget <name>, /forget <name> <number>, /forget all, /unstuck";

namespace input {

struct Say {
    std::string text;  // the trimmed line; may be empty
    friend bool operator==(const Say&, const Say&) = default;
};
// A ready social request.
struct Request {
    nlohmann::json json;
    friend bool operator==(const Request&, const Request&) = default;
};
// The argument of /forget, cleaned to 80 characters.
struct Forget {
    std::string argument;
    friend bool operator==(const Forget&, const Forget&) = default;
};
struct Unstuck {
    friend bool operator==(const Unstuck&, const Unstuck&) = default;
};
struct Help {
    std::string text;
    friend bool operator==(const Help&, const Help&) = default;
};

}  // namespace input

using ChatInput =
    std::variant<input::Say, input::Request, input::Forget, input::Unstuck, input::Help>;

// A line as typed on Enter. Lines starting with "/" are commands (/memories, /forget <argument>,
// /unstuck, case-insensitive); anything else that starts with "/" gets the command help.
ChatInput parse(std::string_view line);

// {"action":"memories"}
nlohmann::json memories_request();

// The forget request for a /forget argument: everything ("all"), one memory ("<name> <number>"
// of the last memories list), or a resident by name. An error text to post as a notice when a
// number cannot be used.
std::expected<nlohmann::json, std::string> forget_request(std::string_view argument,
                                                          std::span<const Remembered> residents);

// {"action":"identify","guess":guess,"subject":subject}
nlohmann::json identify_answer(std::uint32_t subject, std::string_view guess);

// prefix "-" millis "-" counter, millis being milliseconds since the Unix epoch.
std::string request_id(std::string_view prefix, std::uint64_t millis, std::uint64_t counter);

}  // namespace kovali::chat_state
