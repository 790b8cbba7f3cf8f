#pragma once
// The process-wide log state: the filter in force and the live captures, under one lock that
// also serialises writes to standard error.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <engine/log/capture.hpp>
#include <engine/log/filter.hpp>

namespace engine::log {

struct Capture::State {
    std::mutex mutex;
    std::vector<Line> lines;
};

struct Registry {
    std::mutex mutex;
    std::optional<Filter> filter;  // none until first use or set_filter
    std::vector<std::shared_ptr<Capture::State>> captures;
};

Registry& registry();

}  // namespace engine::log
