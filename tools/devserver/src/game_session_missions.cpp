// The game session's hooks into its missions host: commands in, one step per snapshot with the
// player's feet, placements and courier drones back, and the mission feed queued for sending.
#include <cmath>

#include "game_session.hpp"

namespace devserver {

std::vector<MissionHost::Other> GameSession::others() const {
    if (neighbours_)
        return neighbours_();
    if (!commons_->walker)
        return {};
    return {{kWalkerId, commons_->walker_feet()}};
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
        if (commons_->traffic)
            step.update->air_pads = Traffic::pads(player_id_).air_pads;
        if (StreetWorld* street = commons_->street ? &*commons_->street : nullptr) {
            street->fill(player_id_, *step.update);
            if (std::string code = street->take_code(player_id_); !code.empty())
                step.update->code = std::move(code);
            street->set_criminal(player_id_,
                                 step.update->job && step.update->job->job == "criminal");
        }
        outgoing_.push_back(protocol::ServerMessage{std::move(*step.update)}.encode_to_vec());
    }
    return std::move(step.entities);
}

}  // namespace devserver
