#pragma once
// The GPU time a frame's passes took, as the renderer measures it, and the few costliest of
// them for a status readout.

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine::render {

struct PassTime {
    // A fixed name such as "opaque" or "volumetric fog".
    std::string_view name;
    double milliseconds = 0.0;
    friend bool operator==(const PassTime&, const PassTime&) = default;
};

// Adds `milliseconds` to the entry of `name`, or appends one: a pass run twice in a frame (for
// two cameras) counts once with its total.
void add_pass_time(std::vector<PassTime>& times, std::string_view name, double milliseconds);

// The `count` costliest passes, costliest first; equal times keep their order.
std::vector<PassTime> costliest_passes(const std::vector<PassTime>& times, std::size_t count);

}  // namespace engine::render
