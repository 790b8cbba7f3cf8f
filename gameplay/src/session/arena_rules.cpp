/*
 * Connects each arena game to the functions that run it. A table with one row per kind is filled
 * once and shared, and a session refers to the table it was given. The two dispatch functions look
 * up the session's row and call its tick or view, falling back to a neutral result when there is
 * none.
 */
#include "../arena/kinds.hpp"
#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/arena/view.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

// Rows are numbered from SkylineObby, so the kind must be an arena kind; nothing here checks that.
Rules& row(Table& t, Kind kind) {
    return t.rows[kind.value() - Kind::SkylineObby];
}

Table built_in() {
    using namespace kinds;
    Table t;
    // Every kind runs the one arena tick and the one view; its slots are the kind's own rules.
    for (Rules& r : t.rows) {
        r.tick = arena::tick;
        r.view = arena::view;
    }
    // Slots that a kind does not set keep their default. Several kinds may share one function:
    // steps also serves RisingTide and VanishingSteps.
    row(t, Kind::SkylineObby).rule = steps;
    row(t, Kind::RooftopRush).rule = roofs;
    row(t, Kind::HiddenRelic).rule = relic;
    row(t, Kind::LanternHunt).rule = lanterns;
    row(t, Kind::NeonTag).hold = hold_item;
    row(t, Kind::NeonTag).rule = tag_practice;
    row(t, Kind::CrownChase).hold = hold_item;
    row(t, Kind::CrownChase).rule = crown;
    row(t, Kind::HotPotato).hold = hold_item;
    row(t, Kind::HotPotato).rule = charge;
    row(t, Kind::ButtonMayhem).press = press_button;
    row(t, Kind::ButtonMayhem).rule = button_lanes;
    row(t, Kind::RisingTide).rule = steps;
    row(t, Kind::LaserAlley).rule = lasers;
    row(t, Kind::MeteorShower).aim = aim_meteor;
    row(t, Kind::MeteorShower).rule = meteors;
    row(t, Kind::VanishingSteps).rule = steps;
    row(t, Kind::GlassCrossing).rule = glass;
    row(t, Kind::RedLightRun).rule = red_light;
    row(t, Kind::NeonSweeper).rule = sweeper;
    row(t, Kind::CrystalCourier).rule = courier;
    row(t, Kind::SkyRings).rule = rings;
    row(t, Kind::KingOfRoof).rule = king;
    row(t, Kind::BeaconChase).rule = beacons;
    row(t, Kind::NeonMaze).rule = maze;
    return t;
}

}  // namespace

// The arena test has to come first, because for other kinds the subtraction would give an index
// outside the table. The pointer refers into the session's table and is valid only as long as that
// table.
const Rules* rules_of(const Session& session) {
    if (!session.kind.is_arena())
        return nullptr;
    return &session.arena_rules().rows[session.kind.value() - Kind::SkylineObby];
}

// Built on the first call and kept until the program ends, so sessions may hold its address.
const Table& table() {
    static const Table kBuiltIn = built_in();
    return kBuiltIn;
}

std::vector<Event> dispatch_tick(Session& session, std::uint64_t dt) {
    const Rules* rules = rules_of(session);
    if (!rules || !rules->tick)
        return {};
    return rules->tick(session, dt);
}

// The base view is handed on to the arena view, or returned unchanged when no row applies.
GameView dispatch_view(const Session& session, GameView base) {
    const Rules* rules = rules_of(session);
    if (!rules || !rules->view)
        return base;
    return rules->view(session, std::move(base));
}

}  // namespace kovali_gameplay::arena
