#pragma once
// Log levels, most severe first: a filter that allows a level allows every level before it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::log {

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Reads a level name in any letter case ("warn", "WARN", "Warn").
std::optional<Level> parse_level(std::string_view text);

}  // namespace engine::log
