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
    if (!missions_)
        return;
    missions_->set_in_round(commons_->games && commons_->games->joined(player_id_));
    missions_->command(command, {x_, ground_, z_}, others());
}

std::vector<protocol::EntityState> GameSession::step_missions(float step_seconds) {
    if (!missions_)
        return {};
    const auto dt = static_cast<std::uint64_t>(std::lround(step_seconds * 1000.0f));
    StreetWorld* street = commons_->street ? &*commons_->street : nullptr;
    // The street's replies ride in the host's records, each in one of its own.
    if (street)
        for (std::string& code : street->take_codes(player_id_))
            missions_->reply(std::move(code));
    missions_->set_driving(street && street->cars().car_of(player_id_) != nullptr);
    MissionHost::Step step = missions_->step(dt, {x_, ground_, z_}, input_);
    if (step.place) {
        // A mission moving the player ends a scripted walk.
        path_.clear();
        walking_ = false;
        x_ = step.place->x;
        ground_ = step.place->y;
        z_ = step.place->z;
    }
    for (protocol::MissionUpdate& update : step.updates) {
        // The feed replaces the whole picture: the landing pads go along with every update.
        if (commons_->traffic)
            update.air_pads = Traffic::pads(player_id_).air_pads;
        if (street) {
            street->fill(player_id_, update);
            street->set_criminal(player_id_, update.job && update.job->job == "criminal");
        }
        outgoing_.push_back(protocol::ServerMessage{std::move(update)}.encode_to_vec());
    }
    return std::move(step.entities);
}

}  // namespace devserver
