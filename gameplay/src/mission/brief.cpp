/*
 * Holds the fixed table of missions and finds entries by id. brief() relies on brief_index() for
 * the search, and briefs() hands out the whole table. Spans and pointers returned here refer to
 * static constant data, so they stay valid and callers must not free them.
 */
#include "kovali/gameplay/mission/brief.hpp"

#include <array>

namespace kovali_gameplay::mission {
namespace {

// An entry's position is the index brief_index() reports, so reordering the table changes those
// numbers. The size is written out: one entry too many fails to compile, while one too few leaves
// an empty one at the end.
constexpr std::array<Brief, 9> kBriefs{{
    {"signal_theft", "Signal Theft",
     "Break three vault terminals between the sweeping beams, then get back to the lift.",
     "electronics", 150000},
    {"skyline_courier", "Skyline Courier",
     "Carry the master disc up the relay shaft before the broadcast window closes.", "records",
     120000},
    {"blackout_run", "Blackout Run",
     "Lift four data cores from a watched warehouse without being seen three times.", "market",
     150000},
    {"rooftop_run", "Paper Trail",
     "A courier's circuit over the rooftops: touch every beacon, in order, as fast as you can.",
     "stationery", 150000},
    {"street_race", "Block Sprint",
     "Take any car to the start gate and lap the block through every junction gate.", "cycles",
     240000},
    {"hot_delivery", "Hot Delivery",
     "Carry an order to another shop before it goes cold. On foot, by line or by car.", "ramen",
     120000},
    {"ghost_grid", "Ghost Grid",
     "Override four relay nodes in a guarded server hall. Hold X on what you aim at: nodes, "
     "sentries and seekers can all be hacked.",
     "pharmacy", 180000},
    {"road_swarm", "Road Swarm",
     "Take any car and clear three waves of pursuit drones: ram them, pulse them with Q, or jam "
     "them with X.",
     "clothing", 210000},
    {"drone_nest", "Drone Nest",
     "Clear three waves of security drones out of a hidden workshop. Punch, kick, cast, and roll "
     "through their attacks.",
     "camera", 180000},
}};

}  // namespace

std::span<const Brief> briefs() {
    return kBriefs;
}

// Compares the whole id and returns the first match, so ids should be unique. "hot_delivery" gives
// 5; an unknown id gives nullopt.
std::optional<std::size_t> brief_index(std::string_view id) {
    for (std::size_t i = 0; i < kBriefs.size(); ++i) {
        if (kBriefs[i].id == id)
            return i;
    }
    return std::nullopt;
}

// Null for an unknown id, so check before dereferencing.
const Brief* brief(std::string_view id) {
    const auto i = brief_index(id);
    return i ? &kBriefs[*i] : nullptr;
}

}  // namespace kovali_gameplay::mission
