#pragma once
// The resource through which every system reads the command line: the resolved Config, moved
// in whole at start-up and never written afterwards. There is no default value.

#include <utility>

#include "kovali/kernel/config.hpp"

namespace kovali {

struct Settings {
    explicit Settings(Config resolved) : config(std::move(resolved)) {}
    Config config;
};

}  // namespace kovali
