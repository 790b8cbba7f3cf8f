/*
 * Converts between levels and their names through one table indexed by the enum value.
 */
#include <engine/log/level.hpp>

#include <array>
#include <cctype>

namespace engine::log {

namespace {
// The order must match Level, as both directions turn an index into a level or back.
constexpr std::array<std::string_view, 5> names = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
}

std::string_view level_name(Level level) {
    return names[static_cast<std::size_t>(level)];
}

std::optional<Level> parse_level(std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view name = names[i];
        if (name.size() != text.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t c = 0; c < name.size() && same; ++c) {
            // Only the input is upper-cased, so the table has to stay in capitals.
            same = std::toupper(static_cast<unsigned char>(text[c])) == name[c];
        }
        if (same) {
            return static_cast<Level>(i);
        }
    }
    return std::nullopt;
}

}  // namespace engine::log
