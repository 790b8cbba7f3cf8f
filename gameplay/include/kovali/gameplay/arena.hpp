// What the game session holds and calls of the arena rules (kinds 12 to 31): the arena state of
// one round, the per-player arena records, and the table through which the session hands the
// ticks and views of an arena kind to the arena rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

class Session;
struct Contestant;

namespace arena {

// One player's arena record: created on first use with every option none, every number 0 and
// both flags false, and never removed.
struct Player {
    std::optional<std::uint64_t> caught;  // the beacon this player reached (beacon chase)
    std::optional<Vec3> last_pos;         // position at the previous tick inside the arena box
    std::optional<Vec3> checkpoint;       // respawn point of the last checkpoint reached
    std::optional<Vec3> anchor;           // position taken when the light turned red
    std::uint64_t guard_until = 0;        // hits, tags, violations and deposits ignored before
    std::uint64_t cursor = 0;             // maze waypoint, courier legs, ring approach flag
    std::uint64_t judged = 0;             // meteor waves or beacons already judged
    std::uint64_t anchor_cycle = 0;       // red-light cycle in which `anchor` was taken
    std::int64_t bonus = 0;               // orbs and finish bonus, added by `Session::performance`
    std::uint64_t combo_until = 0;        // the next orb continues the combo until then
    std::uint32_t checkpoint_step = 0;    // step counter at the last step checkpoint
    std::uint32_t orbs = 0;
    std::uint32_t combo = 0;
    bool respawning = false;  // waiting to arrive at the respawn point after a recovery
    bool carrying = false;    // carries a crystal (crystal courier)
    friend bool operator==(const Player&, const Player&) = default;
};

}  // namespace arena

// The arena rules' state of one session; empty at creation and written only by the arena tick,
// apart from `Session::take_respawns`, which takes the respawn orders.
struct ArenaState {
    std::optional<std::uint64_t> warning_ends;  // end of the button's current warning
    // Respawn orders queued by recovery: player id and world position, in queue order.
    std::vector<std::pair<std::uint32_t, Vec3>> respawns;
    std::optional<std::uint32_t> holder;  // "it", the crown's holder or the charge's carrier
    std::optional<Vec3> dropped;          // where a holder who dropped out left the crown
    std::optional<Vec3> meteor_aim;       // aimed impact point of the current meteor wave
    std::map<std::uint32_t, arena::Player> players;
    std::uint64_t pass_after = 0;  // no pick-up or pass of the held item before this time
    std::uint64_t fuse_at = 0;     // when the charge bursts; 0 until armed
    std::uint64_t safe_lane = 0;   // index 0..2 of the button's safe lane
    std::map<std::size_t, std::uint64_t> touched;  // vanishing step index -> touch time
    std::set<std::string> broken;                  // ids of broken glass tiles
    std::uint64_t aim_wave = 0;                    // the wave `meteor_aim` was chosen for
    std::uint32_t presses = 0;                     // button presses so far
    bool lanes_live = false;                       // the lanes are in their live hazard phase
    friend bool operator==(const ArenaState&, const ArenaState&) = default;
};

namespace arena {

// What the rules of one tick share: fixed at the start of the tick, apart from the events. The
// rules change the session's contestants and its arena state (`session.arena`) in place.
struct Frame {
    Session& session;
    std::uint64_t now = 0;     // the session's elapsed time after this tick's dt
    std::uint64_t before = 0;  // now - dt, stopping at 0
    std::uint64_t dt = 0;
    std::vector<std::uint32_t> live;   // the players in play at the start of the tick
    std::vector<ArenaObject> objects;  // the course, laid out once per tick
    bool resolve = false;              // the button's warning ended in this tick
    std::vector<Event> events;         // in production order
};

// One contestant in play, inside the arena box and not waiting for a respawn.
struct Turn {
    std::uint32_t id = 0;
    Contestant& contestant;
    Player& player;
    Vec3 p;                    // this tick's position
    std::optional<Vec3> prev;  // the position at the previous tick, if it had one
    std::uint64_t credit = 0;  // holding, control or survival time earned in this tick
};

// The rules of one arena kind. `tick` runs the whole tick (the arena tick for every built-in
// kind), and the arena tick calls the kind's slots at their fixed places: `hold` (the held
// item's upkeep and passing) and `aim` (the meteor aim) before the course is laid out, `press`
// (the button) on the laid-out course, and `rule` for every contestant in play. An empty slot
// does nothing.
struct Rules {
    std::vector<Event> (*tick)(Session& session, std::uint64_t dt) = nullptr;
    GameView (*view)(const Session& session, GameView base) = nullptr;
    void (*hold)(Frame& frame) = nullptr;
    void (*aim)(Frame& frame) = nullptr;
    void (*press)(Frame& frame) = nullptr;
    void (*rule)(Frame& frame, Turn& turn) = nullptr;
};

// A dense table of the twenty arena kinds, row 0 for kind 12.
struct Table {
    static constexpr std::size_t kRows = 20;
    std::array<Rules, kRows> rows{};
};

// The arena rules built into the library.
const Table& table();

// The row of the session's kind in its table; none for a kind that is not an arena kind.
const Rules* rules_of(const Session& session);

// The session's arena kind for one tick, by its row of the session's table; nothing for a row
// without a tick.
std::vector<Event> dispatch_tick(Session& session, std::uint64_t dt);
// The arena kind's view, built on the session's default view, by its row of the session's
// table; the default view for a row without a view.
GameView dispatch_view(const Session& session, GameView base);

}  // namespace arena
}  // namespace kovali_gameplay
