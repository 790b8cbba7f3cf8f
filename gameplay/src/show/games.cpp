/*
 * Maps each show kind to the functions that start its game or bring it back from saved state. A
 * registry is a table of rows, and a row holds one create and one restore function. The shared
 * table is built on first use, and the free functions at the end forward to it. Lookups go through
 * one helper that turns a kind into a row, and failures come back as a null pointer, so callers
 * must test the result before using it.
 */
#include "kovali/gameplay/show/games.hpp"

#include "kovali/gameplay/show/afterimage.hpp"
#include "kovali/gameplay/show/airstrike.hpp"
#include "kovali/gameplay/show/bounty.hpp"
#include "kovali/gameplay/show/blackout.hpp"
#include "kovali/gameplay/show/breach.hpp"
#include "kovali/gameplay/show/capture_the_flag.hpp"
#include "kovali/gameplay/show/chaos_protocol.hpp"
#include "kovali/gameplay/show/circuit.hpp"
#include "kovali/gameplay/show/collapse.hpp"
#include "kovali/gameplay/show/courier.hpp"
#include "kovali/gameplay/show/crossfire.hpp"
#include "kovali/gameplay/show/crushers.hpp"
#include "kovali/gameplay/show/data_heist.hpp"
#include "kovali/gameplay/show/drop_shaft.hpp"
#include "kovali/gameplay/show/drop_zone.hpp"
#include "kovali/gameplay/show/erosion.hpp"
#include "kovali/gameplay/show/flag_hunt.hpp"
#include "kovali/gameplay/show/flood_line.hpp"
#include "kovali/gameplay/show/fracture.hpp"
#include "kovali/gameplay/show/gale_force.hpp"
#include "kovali/gameplay/show/gauntlet.hpp"
#include "kovali/gameplay/show/harvest.hpp"
#include "kovali/gameplay/show/hunter_drones.hpp"
#include "kovali/gameplay/show/infection.hpp"
#include "kovali/gameplay/show/knockout.hpp"
#include "kovali/gameplay/show/laser_grid.hpp"
#include "kovali/gameplay/show/last_light.hpp"
#include "kovali/gameplay/show/live_wire.hpp"
#include "kovali/gameplay/show/lockdown.hpp"
#include "kovali/gameplay/show/manhunt.hpp"
#include "kovali/gameplay/show/meteor_storm.hpp"
#include "kovali/gameplay/show/minefield.hpp"
#include "kovali/gameplay/show/overdrive.hpp"
#include "kovali/gameplay/show/overload.hpp"
#include "kovali/gameplay/show/power_grid.hpp"
#include "kovali/gameplay/show/rally.hpp"
#include "kovali/gameplay/show/ring_rush.hpp"
#include "kovali/gameplay/show/rollers.hpp"
#include "kovali/gameplay/show/sentinel.hpp"
#include "kovali/gameplay/show/shockwave.hpp"
#include "kovali/gameplay/show/skyline_ascent.hpp"
#include "kovali/gameplay/show/stepping_stones.hpp"
#include "kovali/gameplay/show/street_race.hpp"
#include "kovali/gameplay/show/switchback.hpp"
#include "kovali/gameplay/show/territory.hpp"
#include "kovali/gameplay/show/trace.hpp"
#include "kovali/gameplay/show/turbine.hpp"
#include "kovali/gameplay/show/uplink.hpp"
#include "kovali/gameplay/show/vault_raid.hpp"
#include "kovali/gameplay/show/vertigo.hpp"

namespace kovali_gameplay::show::games {
namespace {

// Finds the row by the distance of the kind from MeteorStorm: MeteorStorm itself is row 0, and the
// kind whose value is one higher is row 1. This needs the show kinds to have consecutive values
// with MeteorStorm as the lowest. The pointer leads into the given registry, so it is good only
// while that registry exists.
const Entry* row_of(const Registry& registry, Kind kind) {
    // Must come before the subtraction, as a kind outside the show range would give an index that
    // does not belong to any row.
    if (!kind.is_show())
        return nullptr;
    return &registry.rows[kind.value() - Kind::MeteorStorm];
}

}  // namespace

// Starts a new game from the seed and hands its ownership to the caller. The result is null when
// the kind is not a show kind or its row has no create function.
std::unique_ptr<Mode> Registry::create(Kind kind, std::uint64_t seed) const {
    const Entry* row = row_of(*this, kind);
    // The two tests cover different cases: no row at all, and a row that has not been given a
    // game. The row test has to come first because the second reads through the pointer.
    if (!row || !row->create)
        return nullptr;
    return row->create(seed);
}

// Rebuilds a game from state that is already parsed. It checks the restore function separately
// from create, so a row may support one without the other.
std::unique_ptr<Mode> Registry::restore(Kind kind, json::Value state) const {
    const Entry* row = row_of(*this, kind);
    if (!row || !row->restore)
        return nullptr;
    return row->restore(state);
}

// Does the same from JSON text. Null can mean an unsuitable kind, a row without a restore function
// or text that does not parse, and the caller cannot tell these apart from the result.
std::unique_ptr<Mode> Registry::restore(Kind kind, std::string_view state) const {
    const Entry* row = row_of(*this, kind);
    // Checked before parsing, so text for a kind that cannot be restored is not parsed at all.
    if (!row || !row->restore)
        return nullptr;
    // The document is a local that is destroyed on return. It has to outlive the restore call
    // below, and a restored game must not hold on to it.
    const auto doc = kovali::json::parse(state);
    if (!doc)
        return nullptr;
    return row->restore(doc->root());
}

// Returns a changed copy and leaves this registry as it was, which is what lets calls be chained.
// The row is replaced as a whole, so create and restore change together, and when a kind is given
// twice the later row wins.
Registry Registry::with(Kind kind, Entry row) const {
    Registry copy = *this;
    // Uses the same guard and offset as row_of, and the two must stay in step or lookups would
    // read another game's row. A kind outside the show range is ignored, and the caller gets a
    // plain copy.
    if (kind.is_show())
        copy.rows[kind.value() - Kind::MeteorStorm] = row;
    return copy;
}

// Builds the shared table on the first call and returns the same object afterwards. Initialisation
// of a local static happens once even when several threads arrive together. The row is chosen by
// the kind, not by the position in the chain, so reordering the calls changes nothing. A new show
// game needs its header included above and its own line here; without that line its row keeps the
// default contents.
const Registry& registry() {
    // One row per show game, in kind order.
    static const Registry kBuiltIn = Registry{}
                                         .with(Kind::MeteorStorm, entry<meteor_storm::State>())
                                         .with(Kind::FloodLine, entry<flood_line::State>())
                                         .with(Kind::SteppingStones, entry<stepping_stones::State>())
                                         .with(Kind::Knockout, entry<knockout::State>())
                                         .with(Kind::Collapse, entry<collapse::State>())
                                         .with(Kind::LaserGrid, entry<laser_grid::State>())
                                         .with(Kind::Turbine, entry<turbine::State>())
                                         .with(Kind::Shockwave, entry<shockwave::State>())
                                         .with(Kind::Blackout, entry<blackout::State>())
                                         .with(Kind::LastLight, entry<last_light::State>())
                                         .with(Kind::Airstrike, entry<airstrike::State>())
                                         .with(Kind::Crushers, entry<crushers::State>())
                                         .with(Kind::Minefield, entry<minefield::State>())
                                         .with(Kind::ChaosProtocol, entry<chaos_protocol::State>())
                                         .with(Kind::Overload, entry<overload::State>())
                                         .with(Kind::Erosion, entry<erosion::State>())
                                         .with(Kind::Rollers, entry<rollers::State>())
                                         .with(Kind::Afterimage, entry<afterimage::State>())
                                         .with(Kind::Crossfire, entry<crossfire::State>())
                                         .with(Kind::SkylineAscent, entry<skyline_ascent::State>())
                                         .with(Kind::Gauntlet, entry<gauntlet::State>())
                                         .with(Kind::Vertigo, entry<vertigo::State>())
                                         .with(Kind::RingRush, entry<ring_rush::State>())
                                         .with(Kind::Fracture, entry<fracture::State>())
                                         .with(Kind::Switchback, entry<switchback::State>())
                                         .with(Kind::Breach, entry<breach::State>())
                                         .with(Kind::Overdrive, entry<overdrive::State>())
                                         .with(Kind::Circuit, entry<circuit::State>())
                                         .with(Kind::DropShaft, entry<drop_shaft::State>())
                                         .with(Kind::Trace, entry<trace::State>())
                                         .with(Kind::CaptureTheFlag, entry<capture_the_flag::State>())
                                         .with(Kind::DataHeist, entry<data_heist::State>())
                                         .with(Kind::Infection, entry<infection::State>())
                                         .with(Kind::LiveWire, entry<live_wire::State>())
                                         .with(Kind::Uplink, entry<uplink::State>())
                                         .with(Kind::Territory, entry<territory::State>())
                                         .with(Kind::Bounty, entry<bounty::State>())
                                         .with(Kind::Harvest, entry<harvest::State>())
                                         .with(Kind::PowerGrid, entry<power_grid::State>())
                                         .with(Kind::VaultRaid, entry<vault_raid::State>())
                                         .with(Kind::Lockdown, entry<lockdown::State>())
                                         .with(Kind::StreetRace, entry<street_race::State>())
                                         .with(Kind::FlagHunt, entry<flag_hunt::State>())
                                         .with(Kind::Courier, entry<courier::State>())
                                         .with(Kind::DropZone, entry<drop_zone::State>())
                                         .with(Kind::Rally, entry<rally::State>())
                                         .with(Kind::Manhunt, entry<manhunt::State>())
                                         .with(Kind::Sentinel, entry<sentinel::State>())
                                         .with(Kind::GaleForce, entry<gale_force::State>())
                                         .with(Kind::HunterDrones, entry<hunter_drones::State>());
    return kBuiltIn;
}

// Uses the shared table. Code that wants different rows can build its own registry using with()
// and call the member function on that.
std::unique_ptr<Mode> create(Kind kind, std::uint64_t seed) {
    return registry().create(kind, seed);
}

// Takes parsed state and follows the same null rules as the member function it forwards to.
std::unique_ptr<Mode> restore(Kind kind, json::Value state) {
    return registry().restore(kind, state);
}

}  // namespace kovali_gameplay::show::games
