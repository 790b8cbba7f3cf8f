/*
 * Parses the filter text into a default level and a list of directives, and answers from them
 * whether a line may be written. An empty optional level means off throughout, both for the
 * default and for a directive. parse() keeps the directives in text order, and allows() relies on
 * that order to settle ties.
 */
#include <engine/log/filter.hpp>

#include <cctype>

#include <fmt/format.h>

namespace engine::log {

namespace {

std::string_view trim(std::string_view text) {
    // The cast is needed because isspace is undefined for negative char values.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_off(std::string_view text) {
    return text == "off" || text == "OFF" || text == "Off";
}

// "a" covers "a" and "a::..." but not "ab".
bool covers(std::string_view directive, std::string_view target) {
    if (!target.starts_with(directive)) {
        return false;
    }
    std::string_view rest = target.substr(directive.size());
    return rest.empty() || rest.starts_with("::");
}

}  // namespace

std::expected<Filter, std::string> Filter::parse(std::string_view text) {
    Filter filter;
    while (true) {
        std::size_t comma = text.find(',');
        // Without a comma this takes all the remaining text. Empty items, as in "info,,chat=off",
        // are skipped.
        std::string_view item = trim(text.substr(0, comma));
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            std::string_view target = trim(item.substr(0, eq));
            std::string_view level_text =
                eq == std::string_view::npos ? target : trim(item.substr(eq + 1));
            std::optional<Level> level = parse_level(level_text);
            // parse_level gives nothing both for "off" and for a misspelling; only the latter is
            // an error.
            if (!level && !is_off(level_text)) {
                return std::unexpected(fmt::format("unknown log level \"{}\"", level_text));
            }
            if (eq == std::string_view::npos) {
                // If several bare levels are given, the last one stands.
                filter.default_ = level;
            } else if (target.empty()) {
                return std::unexpected(fmt::format("log directive \"{}\" has no target", item));
            } else {
                filter.directives_.push_back({std::string(target), level});
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return filter;
}

bool Filter::allows(Level level, std::string_view target) const {
    const Directive* best = nullptr;
    for (const Directive& d : directives_) {
        // A later directive for the same target replaces an earlier one.
        if (covers(d.target, target) && (!best || d.target.size() >= best->target.size())) {
            best = &d;
        }
    }
    // A matching directive that says off must not fall back to the default. With
    // "info,engine=off,engine::render=debug", engine::ecs gets nothing, while engine::render gets
    // Info (2) and Debug (3) but not Trace (4).
    std::optional<Level> limit = best ? best->level : default_;
    return limit && level <= *limit;
}

}  // namespace engine::log
