#include "game_session.hpp"

namespace devserver {
namespace {

constexpr float kWalkSpeed = 4.0f;  // metres per second
constexpr float kRunSpeed = 8.0f;

}  // namespace

std::vector<std::uint8_t> muse_profile_speech(std::uint32_t player_id, const std::string& profile) {
    protocol::NpcSpeechEvent speech;
    speech.entity_id = 0xFFFFFFFF;
    speech.player_id = player_id;
    speech.stage = "muse_profile";
    speech.text = profile;
    return protocol::ServerMessage{std::move(speech)}.encode_to_vec();
}

std::vector<std::uint8_t> GameSession::welcome() const {
    protocol::ConnectionAck ack;
    ack.assigned_id = player_id_;
    ack.display_name = "Player";
    return protocol::ServerMessage{ack}.encode_to_vec();
}

bool GameSession::receive(std::span<const std::uint8_t> frame) {
    auto message = protocol::ClientMessage::decode(frame);
    if (!message) {
        return false;
    }
    if (message->payload) {
        if (auto* input = std::get_if<protocol::ClientInput>(&*message->payload)) {
            input_ = *input;
        }
    }
    return true;
}

std::vector<std::uint8_t> GameSession::snapshot(float step_seconds) {
    float speed = input_.run ? kRunSpeed : kWalkSpeed;
    x_ += input_.move_x * speed * step_seconds;
    z_ += input_.move_z * speed * step_seconds;
    ++tick_;

    protocol::EntityState player;
    player.id = player_id_;
    player.name = "Player";
    player.transform = protocol::entity_state::Transform{x_, 0, z_, 0, 0, 0, 1, 1, 1, 1};
    player.render = protocol::entity_state::Render{render_};
    player.animation_state = input_.move_x != 0 || input_.move_z != 0 ? "walk" : "idle";

    protocol::WorldUpdate update;
    update.entities.push_back(std::move(player));
    update.server_tick = tick_;
    update.server_time_ms = tick_ * 1000 / 60;
    return protocol::ServerMessage{std::move(update)}.encode_to_vec();
}

}  // namespace devserver
