// The local player's arena objective as one line for the games panel.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kovali/games/arena_guidance.hpp"
#include "kovali/text/chars.hpp"

namespace kovali::arena_visuals {

namespace {

constexpr std::size_t banner_chars = 90;
constexpr std::size_t hint_chars = 100;
// crown_line caps the count with this, but its text spells out "12s" by itself, so the two must
// change together.
constexpr std::uint32_t crown_hold_s = 12;
constexpr float level_band_m = 1.0F;

// Height is left out: 3 m along x and 4 m along z give 5 m however far up the goal is. goal_line
// reports the height separately.
float horizontal(glm::vec3 from, kovali_gameplay::Vec3 to) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool finite(kovali_gameplay::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const ArenaAgent* local_agent(const ArenaView& arena, std::optional<std::uint32_t> local) {
    if (!local)
        return nullptr;
    // Agents past max_agents are not searched, so a local player listed there gets null, the same
    // as when not listed.
    const std::size_t n = std::min(arena.agents.size(), max_agents);
    for (std::size_t i = 0; i < n; ++i) {
        if (arena.agents[i].player_id == *local)
            return &arena.agents[i];
    }
    return nullptr;
}

const kovali_gameplay::Progress* local_progress(const kovali_gameplay::GameView& view,
                                                std::optional<std::uint32_t> local) {
    if (!local)
        return nullptr;
    for (const kovali_gameplay::Progress& progress : view.players) {
        if (progress.player_id == *local)
            return &progress;
    }
    return nullptr;
}

// The gate of the guidance: the course's own gate, and the local player joined.
const kovali_gameplay::GameView* joined_view(const WorldState& world, const ArcadeState& arcade) {
    // A non-null open_view means that both the view and its arena hold a value, which is what lets
    // this function and objective_guidance dereference them without another test.
    if (!arcade.joined || open_view(world, arcade) == nullptr)
        return nullptr;
    return &*arcade.view;
}

std::string crown_line(const ArenaView& arena, const ArenaAgent* agent,
                       const kovali_gameplay::Progress* progress,
                       std::optional<glm::vec3> position) {
    if (agent != nullptr && agent->carrying) {
        // The step is shown as seconds held, capped so that 15 reads 12/12s; without progress it
        // reads 0.
        const std::uint32_t held = progress ? std::min(progress->step, crown_hold_s) : 0;
        return fmt::format(
            "CROWN YOURS · HOLD {}/12s · WASD + Shift to evade · Avoid other players", held);
    }
    std::string distance;
    if (position && agent != nullptr && agent->goal)
        distance = fmt::format(" · {:.0f}m", horizontal(*position, *agent->goal));
    const bool carried = std::ranges::any_of(arena.agents, &ArenaAgent::carrying);
    if (carried)
        return fmt::format("CHASE THE CROWN{} · Run into the crowned player to steal it", distance);
    return fmt::format("WALK INTO THE GOLD RING{} · Automatic pickup · No click needed", distance);
}

std::string_view role_part(const ArenaAgent* agent, std::string_view game_id) {
    if (agent == nullptr)
        return {};
    if (agent->carrying) {
        if (game_id == "hot_potato")
            return "CARRYING CHARGE · ";
        if (game_id == "crystal_courier")
            return "CARRYING CRYSTAL · ";
        return "CARRYING · ";
    }
    return agent->role == "it" ? "YOU ARE IT · " : "";
}

// From height 2 to a goal at height 6, 3 m and 4 m off sideways, this gives GOLD GOAL 5m · UP 4m ·
// 6m high: the last figure is the goal's own height, not the climb.
std::string goal_line(glm::vec3 position, kovali_gameplay::Vec3 goal) {
    const float dy = goal.y - position.y;
    std::string vertical;
    if (dy > level_band_m)
        vertical = fmt::format("UP {:.0f}m", dy);
    else if (dy < -level_band_m)
        vertical = fmt::format("DOWN {:.0f}m", -dy);
    else
        vertical = "LEVEL";
    return fmt::format("GOLD GOAL {:.0f}m · {} · {:.0f}m high", horizontal(position, goal),
                       vertical, goal.y);
}

}  // namespace

const ArenaView* open_view(const WorldState& world, const ArcadeState& arcade) {
    if (!arcade.view || !world.world_ready)
        return nullptr;
    const std::int32_t phase = arcade.round.phase;
    if (phase < 1 || phase > 6 || !arcade.view->arena)
        return nullptr;
    return &*arcade.view->arena;
}

// Builds the line from the left: role, progress, goal or banner, keys, hint. Role, progress and
// hint drop out when they have no data. A player who is it, at 2 of 5, with no goal, banner or
// hint, reads YOU ARE IT · 2 / 5 · TEMPORARY EVENT COURSE · WASD move / SPACE jump.
std::optional<std::string> objective_guidance(const WorldState& world, const ArcadeState& arcade,
                                              std::optional<glm::vec3> position) {
    const kovali_gameplay::GameView* view = joined_view(world, arcade);
    if (view == nullptr)
        return std::nullopt;
    const ArenaView& arena = *view->arena;
    const ArenaAgent* agent = local_agent(arena, world.local_player);
    const kovali_gameplay::Progress* progress = local_progress(*view, world.local_player);
    if (view->game_id == "crown_chase")
        return crown_line(arena, agent, progress, position);

    std::string line{role_part(agent, view->game_id)};
    if (progress)
        line += fmt::format("{} / {} · ", progress->step, progress->target);
    // A goal with a non-finite part, or no known position, falls back to the banner, and an empty
    // banner to the fixed text, so the middle is not left blank.
    if (agent != nullptr && agent->goal && finite(*agent->goal) && position)
        line += goal_line(*position, *agent->goal);
    else if (!arena.banner.empty())
        line += text::first_chars(arena.banner, banner_chars);
    else
        line += "TEMPORARY EVENT COURSE";
    line += " · WASD move / SPACE jump";
    if (progress && !progress->hint.empty()) {
        line += " · ";
        line += text::first_chars(progress->hint, hint_chars);
    }
    return line;
}

}  // namespace kovali::arena_visuals
