/*
 * Holds the fixed catalogue of game kinds and answers lookups on it by id or by `Kind`. One table,
 * `kRows`, carries the id, texts and number of each kind, and a second, `kNames`, carries the
 * identifier names in the same order. The kinds' numeric values are the link: row n describes kind
 * n, which the compiler checks for `kRows`, and `name` and the show list rely on the same
 * numbering. All tables are compile-time constants, so the references, views and spans handed out
 * stay valid for the whole run and need no locking.
 */
#include "kovali/gameplay/kind.hpp"

#include <array>
#include <cstdlib>
#include <utility>

namespace kovali_gameplay {
namespace {

// Row order is fixed by the kinds' numeric values, so a new row goes at the place of its value and
// not wherever it reads best. Ids must stay distinct, since `from_id` returns the first match. The
// texts are plain prose: nothing here ties counts such as "Survive five scans" to any rule. Some
// literals are split right after `\x93` because a hex escape swallows every hex digit that
// follows; joined up, the 4 of the next piece would become part of the escape. The compiler glues
// the pieces back together.
constexpr std::array<KindSpec, 82> kRows{{
    {"neon_signal", "Neon Signal",
     "Reach the finish. Move on GREEN; stop on RED. Stay on the marked course.", 90000,
     Kind::NeonSignal},
    {"checkpoint_sprint", "Checkpoint Sprint",
     "Visit five highlighted checkpoints in order, then finish.", 90000, Kind::CheckpointSprint},
    {"signal_hunt", "Signal Hunt",
     "Collect all six signal orbs by walking through them. Each contestant has their own "
     "collection.",
     90000, Kind::SignalHunt},
    {"safe_colour", "Safe Colour",
     "Reach the announced colour pad before each scan. Survive five scans.", 50000,
     Kind::SafeColour},
    {"memory_circuit", "Memory Circuit",
     "Memorise your five-symbol sequence while it is shown. Then open Games, enter "
     "symbols1\xe2\x80\x93"
     "4 and submit. Three mistakes eliminate you.",
     90000, Kind::MemoryCircuit},
    {"pulse_timing", "Pulse Timing",
     "Press1 when the pulse says TAP. Land three successful taps before five pulses expire.", 25000,
     Kind::PulseTiming},
    {"code_breaker", "Code Breaker",
     "Open Games and guess the four-symbol code using1\xe2\x80\x93"
     "4. Exact and misplaced counts guide your next guess. Eight guesses maximum.",
     90000, Kind::CodeBreaker},
    {"beacon_control", "Beacon Control",
     "Stand inside the beacon circle. Accumulate fifteen seconds of control; time outside does not "
     "count.",
     90000, Kind::BeaconControl},
    {"courier_dash", "Courier Dash",
     "Visit the highlighted pickup or delivery point and press1 to interact. Complete all four "
     "stages.",
     90000, Kind::CourierDash},
    {"hazard_lanes", "Hazard Lanes",
     "Reach the finish while avoiding the moving red hazards. Watch their telegraphed positions.",
     90000, Kind::HazardLanes},
    {"rhythm_steps", "Rhythm Steps",
     "Press the shown symbol1\xe2\x80\x93"
     "4 during each HIT window. Score eight correct beats; five misses eliminate you.",
     30000, Kind::RhythmSteps},
    {"team_relay", "Team Relay",
     "Teams of two share a baton. The carrier reaches the highlighted checkpoint and presses1; the "
     "teammate takes the next leg. Solo teams carry each leg themselves.",
     90000, Kind::TeamRelay},
    {"skyline_obby", "Skyline Obby",
     "Jump up the stepped platforms. Touch each checkpoint flag and reach the summit. Falling "
     "returns you to your last checkpoint.",
     90000, Kind::SkylineObby},
    {"rooftop_rush", "Rooftop Rush",
     "Race across the raised roofs in order. Jump the gaps and reach the far roof. Three falls end "
     "the race.",
     90000, Kind::RooftopRush},
    {"hidden_relic", "Hidden Relic",
     "Search around the solid hiding walls and touch the glowing relic.", 90000, Kind::HiddenRelic},
    {"lantern_hunt", "Lantern Hunt",
     "Find all six lanterns around the arena. Each player collects their own lanterns.", 90000,
     Kind::LanternHunt},
    {"neon_tag", "Neon Tag",
     "The neon player is it. Chase and tag by touching contestants; score three tags. Alone, chase "
     "three training targets.",
     90000, Kind::NeonTag},
    {"crown_chase", "Crown Chase",
     "Touch the crown to claim it. Touch its carrier to steal it. Hold it for twelve seconds.",
     90000, Kind::CrownChase},
    {"hot_potato", "Hot Potato",
     "Pass the charge by touching a contestant before its fuse bursts. Survive three bursts. "
     "Alone, deposit the charge at the marked disposal point.",
     90000, Kind::HotPotato},
    {"button_mayhem", "Button Mayhem",
     "Step on the giant button to change the danger lanes. Reach three safe pads during the "
     "warning countdowns.",
     90000, Kind::ButtonMayhem},
    {"rising_tide", "Rising Tide",
     "Climb the platforms above the rising water. Reach the summit before the tide catches you.",
     90000, Kind::RisingTide},
    {"laser_alley", "Laser Alley",
     "Cross the alley and jump the low lasers when they light up. Reach the exit after all gates.",
     90000, Kind::LaserAlley},
    {"meteor_shower", "Meteor Shower",
     "Move away from the orange impact warnings. Survive six meteor waves.", 90000,
     Kind::MeteorShower},
    {"vanishing_steps", "Vanishing Steps",
     "Jump between the steps. Each step disappears shortly after contact. Reach the finish; falls "
     "use a limited recovery.",
     90000, Kind::VanishingSteps},
    {"glass_crossing", "Glass Crossing",
     "Choose one glass tile from each pair. Fragile tiles break and return you to your last safe "
     "step. Three wrong turns end the crossing.",
     90000, Kind::GlassCrossing},
    {"red_light_run", "Red Light Run",
     "Race to the finish on green. Stop on red; movement during red returns you to the start. "
     "Three violations end the run.",
     90000, Kind::RedLightRun},
    {"neon_sweeper", "Neon Sweeper",
     "Jump over the rotating low neon beam. Survive twenty seconds without three hits.", 90000,
     Kind::NeonSweeper},
    {"crystal_courier", "Crystal Courier",
     "Pick up the crystal, carry it around the barriers to the deposit, then return for the next "
     "crystal. Deliver three.",
     90000, Kind::CrystalCourier},
    {"sky_rings", "Sky Rings",
     "Run and jump through six upright rings in order. The glowing ring marks your next goal.",
     90000, Kind::SkyRings},
    {"king_of_roof", "King of the Roof",
     "Climb onto the central roof. Accumulate twelve seconds of uncontested control; rivals on the "
     "roof pause scoring.",
     90000, Kind::KingOfRoof},
    {"beacon_chase", "Beacon Chase",
     "Reach each changing beacon before it expires. Six beacons win; three misses end the chase.",
     90000, Kind::BeaconChase},
    {"neon_maze", "Neon Maze",
     "Navigate around the alternating solid walls to reach the illuminated exit.", 90000,
     Kind::NeonMaze},
    {"meteor_storm", "Meteor Storm",
     "Meteors are locked on to the deck. Stay out of the red circles. Every impact tears a hole in "
     "the floor. Last one standing wins.",
     80000, Kind::MeteorStorm},
    {"collapse", "Collapse",
     "The floor gives way moments after you touch it. Keep moving, drop to the lower levels when "
     "you must, and outlast everyone.",
     90000, Kind::Collapse},
    {"flood_line", "Flood Line",
     "Plasma is rising. Climb the towers and stay above the line. The higher platforms are "
     "smaller, so claim your ground.",
     80000, Kind::FloodLine},
    {"laser_grid", "Laser Grid",
     "Laser walls sweep the deck. Find the gap or jump the low beams. Three hits and you are out.",
     75000, Kind::LaserGrid},
    {"turbine", "Turbine",
     "Two blades spin across the deck, one low, one high. Jump the low blade and stay grounded for "
     "the high one. They accelerate.",
     70000, Kind::Turbine},
    {"shockwave", "Shockwave",
     "Shock rings burst from the pylons. Jump each ring as it reaches you. Mistime it and you are "
     "thrown off the deck.",
     70000, Kind::Shockwave},
    {"blackout", "Blackout",
     "Watch the colour call. When the lights cut, only tiles of that colour hold. Get there before "
     "the floor drops.",
     75000, Kind::Blackout},
    {"last_light", "Last Light",
     "The safe zone shrinks and it moves. Stay inside the light. Outside it, your shield burns "
     "away.",
     80000, Kind::LastLight},
    {"airstrike", "Airstrike",
     "Strike lanes light up before each bombing run. Clear the lane before the run arrives. Runs "
     "come faster and overlap.",
     75000, Kind::Airstrike},
    {"crushers", "Crushers",
     "Walls sweep across the deck. Run for the gap in each wall. Miss it and the wall carries you "
     "over the edge.",
     75000, Kind::Crushers},
    {"gale_force", "Gale Force",
     "Wind gusts hit the deck. Check the arrows, then get behind a barrier before each gust. "
     "Unsheltered players are blown off.",
     75000, Kind::GaleForce},
    {"minefield", "Minefield",
     "Mines flash for a moment, then go dark. Remember where they are and cross the field. Three "
     "crossings win.",
     90000, Kind::Minefield},
    {"hunter_drones", "Hunter Drones",
     "Drones are hunting. Break their line with the pillars and keep moving. A drone that reaches "
     "you takes you out.",
     80000, Kind::HunterDrones},
    {"sentinel", "Sentinel",
     "Cross the deck while the Sentinel looks away. When its eye turns red, freeze. Move under its "
     "gaze and you are sent back.",
     90000, Kind::Sentinel},
    {"chaos_protocol", "Chaos Protocol",
     "Anything goes. A new threat is drawn every twelve seconds: meteors, lasers, shock rings, "
     "collapsing floor. Adapt and survive.",
     100000, Kind::ChaosProtocol},
    {"overload", "Overload",
     "Sectors of the deck are about to electrify. Amber means charging, red means live. Read the "
     "pattern and stand clear.",
     75000, Kind::Overload},
    {"erosion", "Erosion",
     "The deck is eroding from the outside in, and random tiles fail with little warning. Hold "
     "your ground as long as you can.",
     80000, Kind::Erosion},
    {"crossfire", "Crossfire",
     "Turrets on the rim fire slow plasma rounds in patterns. Weave between them. Each hit costs a "
     "life, and you have three.",
     75000, Kind::Crossfire},
    {"rollers", "Rollers",
     "Heavy rollers cross the deck. Jump them or get out of the lane. They come from every side, "
     "faster each wave.",
     75000, Kind::Rollers},
    {"afterimage", "Afterimage",
     "You leave a wall of light behind you. Touching any trail takes you out. Cut the others off "
     "and stay alive.",
     80000, Kind::Afterimage},
    {"skyline_ascent", "Skyline Ascent",
     "Climb the tower. Platforms vanish and beams sweep the upper levels. First to the summit "
     "wins.",
     120000, Kind::SkylineAscent},
    {"gauntlet", "Gauntlet",
     "One straight run through blades, crushers and vanishing floor. Checkpoints save your "
     "progress. First across wins.",
     110000, Kind::Gauntlet},
    {"fracture", "Fracture",
     "Two panels in every row, and only one holds. Pick wrong and you fall back to the last safe "
     "row. Watch where others step.",
     100000, Kind::Fracture},
    {"vertigo", "Vertigo",
     "Narrow beams over open sky, and wind pulses that push you sideways. Cross all three spans "
     "without falling.",
     100000, Kind::Vertigo},
    {"ring_rush", "Ring Rush",
     "Jump through every ring in order. The route climbs and doubles back. The fastest clean run "
     "wins.",
     100000, Kind::RingRush},
    {"switchback", "Switchback",
     "Race up the zigzag. Tiles vanish behind the leader, so the slow have to find another line.",
     100000, Kind::Switchback},
    {"breach", "Breach",
     "Rows of doors block the lane. Some are solid, some break. Find the way through first.", 90000,
     Kind::Breach},
    {"stepping_stones", "Stepping Stones",
     "Pillars rise and sink across the gap. Time your jumps from pillar to pillar. Three crossings "
     "win.",
     100000, Kind::SteppingStones},
    {"overdrive", "Overdrive",
     "Hit the boost pads and launch ramps to chain speed. Miss a pad and you lose the line. Three "
     "laps.",
     100000, Kind::Overdrive},
    {"drop_shaft", "Drop Shaft",
     "You start at the top. Find the gap in each floor and drop through. First to the bottom wins.",
     90000, Kind::DropShaft},
    {"circuit", "Circuit",
     "Three laps around the rim, through sweepers and jump gaps. Cutting a corner does not count.",
     110000, Kind::Circuit},
    {"trace", "Trace",
     "A path lights up, then goes dark. Walk it from memory. A wrong tile sends you back to the "
     "start.",
     100000, Kind::Trace},
    {"capture_the_flag", "Capture the Flag",
     "Two teams, two flags. Take the enemy flag and bring it home. Touch a carrier to make them "
     "drop it. Three captures win.",
     150000, Kind::CaptureTheFlag},
    {"data_heist", "Data Heist",
     "One core, and everyone wants it. Hold it to score. Touch the carrier to steal it. First to "
     "thirty seconds wins.",
     100000, Kind::DataHeist},
    {"infection", "Infection",
     "One of you is infected, and a touch spreads it. Survivors score for every second they stay "
     "clean.",
     80000, Kind::Infection},
    {"live_wire", "Live Wire",
     "Someone holds a live charge. Touch another player to pass it. When the fuse ends, the holder "
     "is out.",
     90000, Kind::LiveWire},
    {"uplink", "Uplink",
     "Hold the uplink zone to score. It moves every fifteen seconds. A contested zone scores for "
     "no one.",
     100000, Kind::Uplink},
    {"territory", "Territory",
     "Every tile you cross turns your colour. Cover the most ground by the end. Pulse pickups "
     "repaint a whole block.",
     80000, Kind::Territory},
    {"knockout", "Knockout",
     "Sprint into rivals to shove them. The ring shrinks. The last one on the deck wins.", 80000,
     Kind::Knockout},
    {"bounty", "Bounty",
     "One player carries the bounty. Catch them to take it. It pays out for every second you hold "
     "it.",
     90000, Kind::Bounty},
    {"harvest", "Harvest",
     "Energy cells drop across the deck. Collect the most. Gold cells are worth five, but they "
     "land where the hazards are.",
     80000, Kind::Harvest},
    {"power_grid", "Power Grid",
     "Three relay nodes. Stand on a node to capture it for your team. Hold the majority to drain "
     "the enemy counter.",
     120000, Kind::PowerGrid},
    {"vault_raid", "Vault Raid",
     "Each team guards a vault of cells. Steal from the enemy vault, one cell at a time. A tagged "
     "thief drops the cell.",
     120000, Kind::VaultRaid},
    {"lockdown", "Lockdown",
     "Hunters freeze runners with a touch. Free your teammates by touching them. Hunters win by "
     "freezing everyone.",
     90000, Kind::Lockdown},
    {"street_race", "Street Race",
     "Get to a car and race to the marked destination. Any route counts. First to arrive wins.",
     180000, Kind::StreetRace},
    {"flag_hunt", "Flag Hunt",
     "A flag has dropped somewhere in the district. Find it, grab it and carry it to the "
     "extraction point. Touch the carrier to steal it.",
     180000, Kind::FlagHunt},
    {"courier", "Courier",
     "Pick up the package and deliver it to the address, on foot or by car. Three deliveries win.",
     180000, Kind::Courier},
    {"drop_zone", "Drop Zone",
     "Supply drops are landing across the district. Be first to each one. The most drops wins.",
     150000, Kind::DropZone},
    {"manhunt", "Manhunt",
     "One hunter, and everyone else runs. Runners are pinged every ten seconds. Stay free until "
     "the clock runs out.",
     150000, Kind::Manhunt},
    {"rally", "Rally",
     "Drive through every gate in order. A missed gate does not count. Fastest through all the "
     "gates wins.",
     180000, Kind::Rally},
}};

// Indexed directly by the kind's value in `name`, so entry n must name kind n. No check covers
// this table: a swapped pair compiles and gives two kinds each other's name, and a left-out entry
// shifts the later ones and leaves an empty name at the end. An entry too many fails to compile.
// These names are separate from the ids and titles in `kRows`: one kind has the id "king_of_roof",
// the title "King of the Roof" and the name "KingOfRoof".
constexpr std::array<std::string_view, 82> kNames{
    {"NeonSignal",     "CheckpointSprint", "SignalHunt",
     "SafeColour",     "MemoryCircuit",    "PulseTiming",
     "CodeBreaker",    "BeaconControl",    "CourierDash",
     "HazardLanes",    "RhythmSteps",      "TeamRelay",
     "SkylineObby",    "RooftopRush",      "HiddenRelic",
     "LanternHunt",    "NeonTag",          "CrownChase",
     "HotPotato",      "ButtonMayhem",     "RisingTide",
     "LaserAlley",     "MeteorShower",     "VanishingSteps",
     "GlassCrossing",  "RedLightRun",      "NeonSweeper",
     "CrystalCourier", "SkyRings",         "KingOfRoof",
     "BeaconChase",    "NeonMaze",         "MeteorStorm",
     "Collapse",       "FloodLine",        "LaserGrid",
     "Turbine",        "Shockwave",        "Blackout",
     "LastLight",      "Airstrike",        "Crushers",
     "GaleForce",      "Minefield",        "HunterDrones",
     "Sentinel",       "ChaosProtocol",    "Overload",
     "Erosion",        "Crossfire",        "Rollers",
     "Afterimage",     "SkylineAscent",    "Gauntlet",
     "Fracture",       "Vertigo",          "RingRush",
     "Switchback",     "Breach",           "SteppingStones",
     "Overdrive",      "DropShaft",        "Circuit",
     "Trace",          "CaptureTheFlag",   "DataHeist",
     "Infection",      "LiveWire",         "Uplink",
     "Territory",      "Knockout",         "Bounty",
     "Harvest",        "PowerGrid",        "VaultRaid",
     "Lockdown",       "StreetRace",       "FlagHunt",
     "Courier",        "DropZone",         "Manhunt",
     "Rally"}};

// Lists 50 consecutive kinds starting at `MeteorStorm`. That kind has value 32, so the run covers
// 32 to 81 and ends with `Rally`, the last row. The count is written by hand: a kind added at the
// end stays out of this list until each 50 here is raised, and one inserted before `MeteorStorm`
// moves the start along with it.
constexpr std::array<Kind, 50> make_show_kinds() {
    // The lambda exists to turn the index sequence passed below into a pack `I` of 0 to 49, which
    // can then be expanded inside the array's braces. Filling the array in one go means no `Kind`
    // has to be default-constructed first.
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // Adding to an enumerator yields a plain integer, which does not convert back by itself,
        // hence the cast. `I` = 0 gives 32, `MeteorStorm`; `I` = 1 gives 33, `Collapse`; `I` = 49
        // gives 81, `Rally`. The cast accepts any number, so the start and the count must together
        // stay within the kinds that have rows.
        return std::array<Kind, 50>{static_cast<Kind::Value>(Kind::MeteorStorm + I)...};
    }
    (std::make_index_sequence<50>{});
}

// Built at compile time and kept at namespace scope, so that `show_kinds` can return a view of it
// rather than a copy.
constexpr auto kShowKinds = make_show_kinds();

// Row n must describe kind n: the lookups below rely on it.
constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Swapping the rows of `MeteorStorm` and `Collapse` would put value 33 at index 32, and
        // the function would return false there. A duplicated row is caught in the same way, since
        // one of its two places cannot match.
        if (kRows[i].kind.value() != i)
            return false;
    }
    return true;
}
// Turns a misplaced row into a build error. It walks the rows and not the enumeration, so it
// cannot notice a kind that was declared without a row; `spec` and `index` would abort on such a
// kind at run time. It does not look at `kNames` either.
static_assert(rows_in_order());

}  // namespace

// Exact, case-sensitive match on the id column only: "neon_signal" is found, while "Neon Signal"
// and "NeonSignal" are not. An unknown or empty id gives `nullopt`, so this is the lookup to use
// for text that may not name a kind. The search is linear over 82 rows.
std::optional<Kind> Kind::from_id(std::string_view id) {
    for (const KindSpec& row : kRows) {
        // Lengths must agree, so an id that begins another one is not mistaken for it: "courier"
        // passes over "courier_dash" at row 8 and matches its own row, 78.
        if (row.id.size() == id.size() && row.id == id)
            return row.kind;
    }
    return std::nullopt;
}

// Returns the table row itself and not a copy, so the reference may be kept for as long as the
// program runs. The row is found by comparing kinds, which makes this correct even without the row
// order, at the cost of a scan.
const KindSpec& Kind::spec() const {
    for (const KindSpec& row : kRows) {
        if (row.kind == *this)
            return row;
    }
    std::abort();  // every value has its row (checked above)
}

// Zero-based place of the kind in the catalogue, so `catalogue()[k.index()]` is the same row as
// `k.spec()`. Given the checked row order it equals the kind's numeric value: 0 for `NeonSignal`,
// 33 for `Collapse`, 81 for `Rally`. Inserting a row in the middle changes the index of every
// later kind, which matters to anything that stores these numbers.
std::size_t Kind::index() const {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].kind == *this)
            return i;
    }
    // There is no index to return for a kind without a row, so the program ends here rather than
    // hand back a number that could be used as a subscript.
    std::abort();
}

// Gives the identifier form, such as "Collapse" for value 33. `from_id` does not accept this form,
// so the two are not a round trip.
std::string_view Kind::name() const {
    // `operator[]` does no bounds check, so the value must be below 82. Unlike `spec` and `index`,
    // this lookup would not abort on a kind beyond the table, so extend `kNames` whenever a kind
    // is added.
    return kNames[value_];
}

// A read-only view of all 82 rows in order of kind value, with nothing copied. Position n in the
// span is the n that `index` returns.
std::span<const KindSpec> catalogue() {
    return kRows;
}

// The kinds before `MeteorStorm` are left out, so positions here differ from catalogue positions
// by 32: element 0 here is row 32 there, and element 49 is row 81. Use `index` on the element to
// get its catalogue position.
std::span<const Kind> show_kinds() {
    return kShowKinds;
}

}  // namespace kovali_gameplay
