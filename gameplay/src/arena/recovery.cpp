/*
 * Moves a contestant's progress back after a miss and forward after a step. Both functions change
 * the progress in place and append any elimination or finish to the caller's events, where
 * end_of_tick later looks for Finished. A recovery only queues the respawn point; the player stays
 * marked as respawning until tick sees a reported position near it.
 */
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace kovali_gameplay::arena {
namespace {

// The step climbs keep their step counter at the checkpoint; every other kind keeps its own.
bool climbs_steps(Kind kind) {
    return kind == Kind::SkylineObby || kind == Kind::RisingTide || kind == Kind::VanishingSteps;
}

std::string spaced(std::string_view reason) {
    std::string text(reason);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

}  // namespace

void recover(Session& session, ArenaState& state, std::uint32_t id, Contestant& contestant,
             std::string_view reason, std::uint32_t allowance, std::vector<Event>& events) {
    Player& player = state.players[id];
    // A player still on the way back is not charged a second miss.
    if (player.respawning)
        return;
    Progress& progress = contestant.progress;
    progress.misses += 1;
    progress.hint =
        fmt::format("{} \u00b7 recovery {}/{}", spaced(reason), progress.misses, allowance);
    // The miss that reaches the allowance eliminates: with 3, two recoveries lead back to the
    // course and the third ends the run.
    if (progress.misses >= allowance) {
        events.push_back(session.eliminate(contestant, reason));
        return;
    }
    const Vec3 point = player.checkpoint.value_or(start_spot(session, id));
    if (climbs_steps(session.kind)) {
        progress.step = player.checkpoint_step;
        progress.score = 20 * static_cast<std::int64_t>(progress.step);
        if (session.kind == Kind::VanishingSteps) {
            // Touched steps from the checkpoint on are forgotten, earlier ones stay.
            std::erase_if(state.touched,
                          [&](const auto& entry) { return entry.first >= player.checkpoint_step; });
        }
    }
    player.respawning = true;
    // Without this the jump back would count as movement from the old place.
    player.last_pos.reset();
    player.anchor.reset();
    player.guard_until = saturating_add_u64(session.elapsed, 1000);
    state.respawns.emplace_back(id, point);
}

void step(Contestant& contestant, std::uint32_t total, std::vector<Event>& events) {
    Progress& progress = contestant.progress;
    progress.step += 1;
    progress.score = 20 * static_cast<std::int64_t>(progress.step);
    // The score stops at 20 per step of the total, even if step runs past it.
    if (progress.step >= total) {
        contestant.done = true;
        progress.score = 20 * static_cast<std::int64_t>(total);
        events.push_back(Finished{progress.player_id, progress.score});
    }
}

}  // namespace kovali_gameplay::arena
