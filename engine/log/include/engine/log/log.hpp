#pragma once
// The engine log. Every line goes to standard error whole, in one format:
//   2026-12-19T08:49:25.123456Z  WARN hud_visibility: HUD preference could not be saved
// Lines are written under one lock, so lines from several threads never mix. The target names
// the module that writes ("engine::render", "chat"); KOVALI_LOG filters by it (filter.hpp).
// Tag lines that other programs read on standard output do not go through here.

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include <engine/log/level.hpp>

namespace engine::log {

// Whether a line of this level and target would be written now.
bool enabled(Level level, std::string_view target);

// Writes one line if the filter allows it. A trailing line break of the message is not doubled.
void write(Level level, std::string_view target, std::string_view message);

template <class... A>
void error(std::string_view target, fmt::format_string<A...> format, A&&... args) {
    if (enabled(Level::Error, target)) {
        write(Level::Error, target, fmt::format(format, std::forward<A>(args)...));
    }
}

template <class... A>
void warn(std::string_view target, fmt::format_string<A...> format, A&&... args) {
    if (enabled(Level::Warn, target)) {
        write(Level::Warn, target, fmt::format(format, std::forward<A>(args)...));
    }
}

template <class... A>
void info(std::string_view target, fmt::format_string<A...> format, A&&... args) {
    if (enabled(Level::Info, target)) {
        write(Level::Info, target, fmt::format(format, std::forward<A>(args)...));
    }
}

template <class... A>
void debug(std::string_view target, fmt::format_string<A...> format, A&&... args) {
    if (enabled(Level::Debug, target)) {
        write(Level::Debug, target, fmt::format(format, std::forward<A>(args)...));
    }
}

template <class... A>
void trace(std::string_view target, fmt::format_string<A...> format, A&&... args) {
    if (enabled(Level::Trace, target)) {
        write(Level::Trace, target, fmt::format(format, std::forward<A>(args)...));
    }
}

}  // namespace engine::log
