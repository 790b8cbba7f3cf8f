#pragma once

// Where the game server's speech and announcement audio may be fetched from.

#include <optional>
#include <string>
#include <string_view>

namespace kovali::dialogue {

// `origin` with its path replaced by `path` (query and fragment dropped), when `path` is
// "/public/audio/" or "/api/muse/audio/" + 36 hex digits (either case) or hyphens + ".wav" and
// the origin is an absolute http(s) URL with a host; nothing otherwise.
std::optional<std::string> audio_url(std::string_view origin, std::string_view path);

}  // namespace kovali::dialogue
