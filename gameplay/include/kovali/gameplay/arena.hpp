// What the game session holds and calls of the arena rules (kinds 12 to 31). The session keeps
// one `ArenaState` per round and hands the ticks and views of an arena kind to the arena rules.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay {

class Session;

// One player's record in the arena rules.
struct ArenaPlayer {
    std::int64_t score_bonus = 0;  // added to the contestant's score by `Session::performance`
    friend bool operator==(const ArenaPlayer&, const ArenaPlayer&) = default;
};

// The arena rules' state of one session; empty at creation.
struct ArenaState {
    // Bodies the host must place: player id and world position.
    std::vector<std::pair<std::uint32_t, Vec3>> respawn;
    std::map<std::uint32_t, ArenaPlayer> players;
    friend bool operator==(const ArenaState&, const ArenaState&) = default;
};

namespace arena {

// The rules of one arena kind: a tick (after the session clock and positions were updated) and
// the view built on the session's default view.
struct Rules {
    std::vector<Event> (*tick)(Session& session, std::uint64_t dt) = nullptr;
    GameView (*view)(const Session& session, GameView base) = nullptr;
};

// A dense table of the twenty arena kinds, row 0 for kind 12. A kind whose rules have not landed
// has an empty row: its ticks report nothing and its view is the session's default view.
struct Table {
    static constexpr std::size_t kRows = 20;
    std::array<Rules, kRows> rows{};
};

// The arena rules built into the library.
const Table& table();

// The session's arena kind for one tick, by its row of the session's table.
std::vector<Event> tick(Session& session, std::uint64_t dt);
// The arena kind's view, built on the session's default view.
GameView view(const Session& session, GameView base);

}  // namespace arena
}  // namespace kovali_gameplay
