/*
 * Sums milliseconds per pass name in first-seen order, and ranks the totals on a copy so that the
 * caller's order survives.
 */
#include <engine/render/pass_times.hpp>

#include <algorithm>

namespace engine::render {

void add_pass_time(std::vector<PassTime>& times, std::string_view name, double milliseconds) {
    auto found = std::ranges::find(times, name, &PassTime::name);
    if (found == times.end()) {
        times.push_back({name, milliseconds});
    } else {
        found->milliseconds += milliseconds;
    }
}

std::vector<PassTime> costliest_passes(const std::vector<PassTime>& times, std::size_t count) {
    std::vector<PassTime> sorted = times;
    std::ranges::stable_sort(sorted, std::ranges::greater{}, &PassTime::milliseconds);
    // Clamped because resize would otherwise pad a short list: 3 passes with count 5 stay 3.
    sorted.resize(std::min(count, sorted.size()));
    return sorted;
}

}  // namespace engine::render
