#pragma once

// Client-chosen text as the devserver's log lines show it. Scripts read those lines, so a client
// must not be able to end a line, start one of its own or add a field: control characters,
// bytes outside ASCII and quotes become '?', and the text is cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace devserver {

inline constexpr std::size_t kLoggedTextMost = 40;

// For a field written between double quotes: spaces stay.
std::string log_quoted(std::string_view text, std::size_t most = kLoggedTextMost);
// For a field written bare (key=value): a space becomes '?' too, so no second field appears.
std::string log_word(std::string_view text, std::size_t most = kLoggedTextMost);

}  // namespace devserver
