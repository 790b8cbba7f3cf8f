#pragma once
// Which lines are written: a default level and per-target directives.
//
// The text form is a comma-separated list, as in KOVALI_LOG:
//   "warn"                         every target at warning and above
//   "info,engine::render=debug"    render and its sub-targets down to debug, the rest info
//   "chat=off"                     nothing from chat (or chat::...), the rest at the default
// A directive names a target and all targets below it ("a" covers "a::b"); the longest
// matching directive wins. Without a bare level the default is info.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <engine/log/level.hpp>

namespace engine::log {

class Filter {
  public:
    // Everything at info and above.
    Filter() = default;

    static std::expected<Filter, std::string> parse(std::string_view text);

    bool allows(Level level, std::string_view target) const;

  private:
    struct Directive {
        std::string target;
        std::optional<Level> level;  // none: off
    };
    std::optional<Level> default_ = Level::Info;
    std::vector<Directive> directives_;
};

// The filter that KOVALI_LOG asks for: the default one when it is unset, an error naming the
// fault when it cannot be read.
std::expected<Filter, std::string> filter_from_environment();

// The filter in force. Until set_filter is called it comes from the environment variable
// KOVALI_LOG (an invalid value keeps the default and says why in one warning line).
void set_filter(Filter filter);

}  // namespace engine::log
