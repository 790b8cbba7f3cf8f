// The game session's hooks into its missions host: commands in, one step per snapshot with the
// player's feet, placements and courier drones back, and the mission feed queued for sending.
#include <cmath>

#include "game_session.hpp"

namespace devserver {

std::vector<MissionHost::Other> GameSession::others() const {
    if (!walker_)
        return {};
    return {{kWalkerId,
             {kWalkerRadius * std::sin(walker_angle_), 0.0f,
              kWalkerCentreZ - kWalkerRadius * std::cos(walker_angle_)}}};
}

void GameSession::mission_command(const protocol::ClientCommand& command) {
    if (missions_)
        missions_->command(command, {x_, ground_, z_}, others());
}

std::vector<protocol::EntityState> GameSession::step_missions(float step_seconds) {
    if (!missions_)
        return {};
    const auto dt = static_cast<std::uint64_t>(std::lround(step_seconds * 1000.0f));
    MissionHost::Step step = missions_->step(dt, {x_, ground_, z_}, input_);
    if (step.place) {
        // A mission moving the player ends a scripted walk.
        path_.clear();
        walking_ = false;
        x_ = step.place->x;
        ground_ = step.place->y;
        z_ = step.place->z;
    }
    if (step.update) {
        // The feed replaces the whole picture: the landing pads go along with every update.
        if (traffic_)
            step.update->air_pads = Traffic::pads(player_id_).air_pads;
        outgoing_.push_back(protocol::ServerMessage{std::move(*step.update)}.encode_to_vec());
    }
    return std::move(step.entities);
}

}  // namespace devserver
