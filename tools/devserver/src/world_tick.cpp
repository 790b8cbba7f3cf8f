// One tick of a world for its sessions: the players move, the city games and the street step
// once for everyone, and each player's snapshot gathers its own entities, the others near it and
// what the world shows everyone.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clock_skip.hpp"
#include "game_session.hpp"

namespace devserver {
namespace {

// Distance over the ground only: height is ignored, so (0, 0, 0) and (3, 50, 4) are 5 apart.
float apart(kovali_gameplay::Vec3 a, kovali_gameplay::Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The lines a run against the client times the games by: one per phase, and for each result
// sent its outcome and the reward.
void log_games(const std::vector<GamesFrame>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const GamesFrame& frame = frames[i];
        for (const protocol::ServerMessage& message : frame.messages) {
            const auto* result = std::get_if<protocol::RoundResultEvent>(&*message.payload);
            if (result && result->result) {
                const protocol::RoundResult& r = *result->result;
                std::printf("GAMES_RESULT round=%s player=%u outcome=%s placement=%u\n",
                            r.round_id.c_str(), r.player_id,
                            r.outcome == protocol::RoundOutcome::Finished ? "finished" : "out",
                            r.placement);
            }
            // A phase event is printed from the first frame alone, so several members in a round
            // still give one line; results are printed from every frame, since each names its own
            // player.
            if (const auto* event = std::get_if<protocol::RoundEvent>(&*message.payload);
                event && i == 0) {
                std::printf("GAMES_PHASE round=%s phase=%d game=%s\n", event->round_id.c_str(),
                            event->phase, frame.round ? frame.round->game_id.c_str() : "");
            } else if (result && result->result && result->result->economy_reward) {
                const protocol::EconomyReward& reward = *result->result->economy_reward;
                std::printf(
                    "GAMES_REWARD round=%s player=%u amount=%lld balance=%lld replayed=%s\n",
                    result->result->round_id.c_str(), result->result->player_id,
                    static_cast<long long>(reward.net_amount),
                    static_cast<long long>(reward.balance), reward.replayed ? "true" : "false");
            }
        }
    }
    // Output to a pipe or file is held in a buffer, so without the flush a waiting reader would
    // see these lines late.
    std::fflush(stdout);
}

// Each session's part of the city games' step, none for a player not yet in the world.
std::vector<std::optional<GamesFrame>> step_games(WorldCommons& commons,
                                                  std::span<GameSession* const> sessions,
                                                  float step_seconds) {
    // One slot per session, all empty at first, so every early return still gives a vector the
    // caller can index by session.
    std::vector<std::optional<GamesFrame>> parts(sessions.size());
    if (!commons.games)
        return parts;
    std::vector<GamesMember> members;
    // Maps a member's place back to its session: with sessions 0, 1 and 2 and only 1 not yet in
    // the world, this holds {0, 2}, and frames[1] lands in parts[2]. It relies on the games
    // returning their frames in the order of the members.
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        if (auto member = sessions[i]->games_member()) {
            members.push_back(std::move(*member));
            of.push_back(i);
        }
    if (members.empty())
        return parts;  // the schedule waits for someone to play
    // Rounded to whole milliseconds, not cut off: a step of 0.0167 s counts as 17 ms, not 16.
    const auto dt = static_cast<std::uint64_t>(std::lround(step_seconds * 1000.0f));
    std::vector<GamesFrame> frames = commons.games->step(dt, members, *commons.homes);
    log_games(frames);
    for (std::size_t k = 0; k < frames.size(); ++k)
        parts[of[k]] = std::move(frames[k]);
    return parts;
}

// The walker (unless a city game's bot of its id stands in for it), the traffic, the street
// stepped once over everyone, and the script's entities.
void step_shared(WorldCommons& commons, float step_seconds, const WorldScript& script,
                 std::vector<protocol::EntityState>& entities) {
    if (commons.walker) {
        // Speed over radius is the angle per second; wrapping at a full turn keeps the float small
        // and its steps precise. The angle runs on even while the walker is not added.
        commons.walker_angle = std::fmod(
            commons.walker_angle + kWalkerSpeed / kWalkerRadius * step_seconds, 6.2831853f);
        if (std::ranges::find(entities, kWalkerId, &protocol::EntityState::id) == entities.end())
            entities.push_back(commons.walker_entity());
    }
    if (commons.traffic) {
        // The traffic's parked taxi is left out when the street runs its own air taxis, which use
        // the same id; otherwise a snapshot could carry two entities with one id.
        for (protocol::EntityState& vehicle : commons.traffic->step(step_seconds))
            if (!commons.street || !commons.street->options().air || vehicle.id != kTrafficTaxiId)
                entities.push_back(std::move(vehicle));
    }
    // Runs after the walker and the vehicles are in the list, so the street gets them too; the
    // script's entities are added afterwards and are not part of its step.
    if (commons.street)
        commons.street->step(step_seconds, entities, commons.wallet());
    entities.insert(entities.end(), script.entities.begin(), script.entities.end());
}

}  // namespace

// The result is in the order of the sessions: updates, games, owned, feet and motions all share
// one index per session.
std::vector<protocol::WorldUpdate> world_tick(WorldCommons& commons,
                                              std::span<GameSession* const> sessions,
                                              float step_seconds, const WorldScript& script) {
    // Ends the running clocks before anything steps, so this same tick already works from the
    // ended state.
    if (take_clock_skip()) {
        if (commons.games) {
            commons.games->end_play();
            commons.games->end_joining();
        }
        if (commons.street)
            commons.street->end_clocks();
        for (GameSession* session : sessions) {
            session->end_walk_wait();
            if (MissionHost* missions = session->missions())
                missions->end_result();
        }
    }
    // Everyone moves before the games step or any position is gathered, so no result depends on a
    // session's place in the list.
    for (GameSession* session : sessions)
        session->move(step_seconds);
    std::vector<std::optional<GamesFrame>> games = step_games(commons, sessions, step_seconds);

    std::vector<protocol::WorldUpdate> updates;
    std::vector<std::pair<std::size_t, std::size_t>> owned;  // each player's entities
    std::vector<protocol::EntityState> entities;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        protocol::WorldUpdate update =
            sessions[i]->begin_update(script, games[i] ? &*games[i] : nullptr);
        // Notes where the player's entities start in the joint list and how many there are, before
        // they are moved out. Two players with 1 and 3 entities give {0, 1} and {1, 3}, and the
        // shared ones start at 4. The ranges hold only while later steps append and never insert
        // or erase earlier entries.
        owned.emplace_back(entities.size(), update.entities.size());
        std::ranges::move(update.entities, std::back_inserter(entities));
        update.entities.clear();
        updates.push_back(std::move(update));
    }
    const std::size_t shared_from = entities.size();
    step_shared(commons, step_seconds, script, entities);

    // Taken once for all players, so both sides of a pair measure the same distance within a tick.
    std::vector<kovali_gameplay::Vec3> feet;
    std::vector<protocol::PlayerMotion> motions;
    for (GameSession* session : sessions) {
        feet.push_back(session->feet());
        motions.push_back(session->motion());
    }
    std::vector<std::pair<float, std::size_t>> near;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        protocol::WorldUpdate& update = updates[i];
        const auto [from, count] = owned[i];
        // Copied, not moved: the same entities may still be needed for other players' snapshots.
        // Taking them from the joint list also carries over whatever the shared step changed in
        // them.
        update.entities.assign(entities.begin() + static_cast<std::ptrdiff_t>(from),
                               entities.begin() + static_cast<std::ptrdiff_t>(from + count));
        near.clear();
        for (std::size_t j = 0; j < sessions.size(); ++j)
            if (j != i)
                if (const float d = apart(feet[i], feet[j]); d <= kInterestRadius)
                    near.emplace_back(d, j);
        if (near.size() > kMaxShownOthers) {
            // Brings the nearest ones to the front without a full sort; equal distances go to the
            // lower session index. With room for 2 and distances 5, 1 and 3, the ones at 1 and 3
            // stay.
            std::ranges::nth_element(near, near.begin() + kMaxShownOthers);
            near.resize(kMaxShownOthers);
        }
        // Back in session order, so the others do not swap places in the snapshot whenever their
        // distances change.
        std::ranges::sort(near, {}, &std::pair<float, std::size_t>::second);
        update.entities.reserve(update.entities.size() + near.size() +
                                (entities.size() - shared_from));
        update.motion.reserve(update.motion.size() + near.size());
        for (const auto& [d, j] : near) {
            // A player's own entity comes first among its entities.
            update.entities.push_back(entities[owned[j].first]);
            update.motion.push_back(motions[j]);
        }
        update.entities.insert(update.entities.end(),
                               entities.begin() + static_cast<std::ptrdiff_t>(shared_from),
                               entities.end());
        // Called last, once the update holds the player's own entities, the others near it and the
        // shared ones.
        sessions[i]->finish_update(update);
    }
    return updates;
}

}  // namespace devserver
