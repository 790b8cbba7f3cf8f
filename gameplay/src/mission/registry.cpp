/*
 * Maps mission ids to entries that can create or restore a mode. Rows sit at the position
 * brief_index gives for an id, and lookups that fail return null rather than throwing. The
 * built-in table is filled once and shared, while variants are made as copies.
 */
#include "kovali/gameplay/mission/registry.hpp"

#include "kovali/gameplay/mission/blackout_run.hpp"
#include "kovali/gameplay/mission/drone_nest.hpp"
#include "kovali/gameplay/mission/ghost_grid.hpp"
#include "kovali/gameplay/mission/hot_delivery.hpp"
#include "kovali/gameplay/mission/road_swarm.hpp"
#include "kovali/gameplay/mission/rooftop_run.hpp"
#include "kovali/gameplay/mission/signal_theft.hpp"
#include "kovali/gameplay/mission/skyline_courier.hpp"
#include "kovali/gameplay/mission/street_race.hpp"

namespace kovali_gameplay::mission {
namespace {

// The result points into the registry passed in, so it must not outlive it. An unknown id gives
// null.
const show::games::Entry* row_of(const Registry& registry, std::string_view id) {
    const auto i = brief_index(id);
    return i ? &registry.rows[*i] : nullptr;
}

// The index is dereferenced without a check, so a name used here must be one that brief_index
// knows.
Registry built_in() {
    Registry r;
    r.rows[*brief_index("rooftop_run")] = show::games::entry<rooftop_run::State>();
    r.rows[*brief_index("street_race")] = show::games::entry<street_race::State>();
    r.rows[*brief_index("hot_delivery")] = show::games::entry<hot_delivery::State>();
    r.rows[*brief_index("skyline_courier")] = show::games::entry<skyline_courier::State>();
    r.rows[*brief_index("blackout_run")] = show::games::entry<blackout_run::State>();
    r.rows[*brief_index("signal_theft")] = show::games::entry<signal_theft::State>();
    r.rows[*brief_index("ghost_grid")] = show::games::entry<ghost_grid::State>();
    r.rows[*brief_index("drone_nest")] = show::games::entry<drone_nest::State>();
    r.rows[*brief_index("road_swarm")] = show::games::entry<road_swarm::State>();
    return r;
}

}  // namespace

std::unique_ptr<show::Mode> Registry::create(std::string_view id, std::uint64_t seed) const {
    const show::games::Entry* row = row_of(*this, id);
    // A known id may still have a row with no create function, so both cases are tested.
    if (!row || !row->create)
        return nullptr;
    return row->create(seed);
}

std::unique_ptr<show::Mode> Registry::restore(std::string_view id, json::Value state) const {
    const show::games::Entry* row = row_of(*this, id);
    if (!row || !row->restore)
        return nullptr;
    return row->restore(state);
}

std::unique_ptr<show::Mode> Registry::restore(std::string_view id, std::string_view state) const {
    const show::games::Entry* row = row_of(*this, id);
    if (!row || !row->restore)
        return nullptr;  // the state is not read at all
    // The parsed document stays in scope until the row has restored from its root. Text that does
    // not parse gives null, just like an unknown id.
    const auto doc = kovali::json::parse(state);
    if (!doc)
        return nullptr;
    return row->restore(doc->root());
}

// Leaves this registry untouched and returns a changed copy. An unknown id yields a plain copy
// with no sign that nothing was replaced.
Registry Registry::with(std::string_view id, show::games::Entry row) const {
    Registry copy = *this;
    if (const auto i = brief_index(id))
        copy.rows[*i] = row;
    return copy;
}

const Registry& registry() {
    // Built on the first call, and the language guarantees that this happens once even with
    // several threads.
    static const Registry kBuiltIn = built_in();
    return kBuiltIn;
}

// Goes to the built-in table, so rows replaced through with() have no effect here.
std::unique_ptr<show::Mode> restore(std::string_view id, json::Value state) {
    return registry().restore(id, state);
}

}  // namespace kovali_gameplay::mission
