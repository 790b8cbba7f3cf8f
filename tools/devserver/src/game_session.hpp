#pragma once

// The devserver's side of one game WebSocket session, free of any transport: it decodes the
// client's messages, moves the player from its input and writes the snapshots.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chat_replies.hpp"
#include "city_games.hpp"
#include "devserver/server.hpp"
#include "home_ledger.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "mission_host.hpp"
#include "street_world.hpp"
#include "traffic.hpp"

namespace devserver {

// A speech event of stage "muse_profile" from the companion (entity 0xFFFFFFFF) to the player,
// carrying a companion profile document.
std::vector<std::uint8_t> muse_profile_speech(std::uint32_t player_id, const std::string& profile);

// The second player's loop: a circle of this radius around this centre, walked at this speed.
inline constexpr float kWalkerRadius = 4.0f;
inline constexpr float kWalkerCentreZ = 6.0f;
inline constexpr float kWalkerSpeed = 1.5f;
inline constexpr std::uint32_t kWalkerId = 2;

class GameSession {
  public:
    GameSession(std::uint32_t player_id, std::string render, bool walker = false,
                std::optional<Environment> environment = std::nullopt, bool spoken_chat = false,
                bool traffic = false)
        : player_id_(player_id),
          render_(std::move(render)),
          walker_(walker),
          environment_(std::move(environment)),
          chat_(player_id, kWalkerId, spoken_chat) {
        outgoing_.push_back(chat_.settings().encode_to_vec());
        if (traffic) {
            traffic_.emplace();
            outgoing_.push_back(protocol::ServerMessage{Traffic::pads(player_id)}.encode_to_vec());
        }
    }

    // The travel destinations by id, as ground points; "/travel ID" moves the player there.
    void set_destinations(std::unordered_map<std::string, std::pair<float, float>> places) {
        destinations_ = std::move(places);
    }

    // From now on the session runs the city games for its player.
    void enable_games(GamesOptions options) { games_.emplace(std::move(options), player_id_); }
    const CityGames* games() const { return games_ ? &*games_ : nullptr; }
    // From now on the session runs missions, the shop, the crew and jobs for the player.
    void host_missions(MissionSetup setup) { missions_.emplace(player_id_, std::move(setup)); }
    const MissionHost* missions() const { return missions_ ? &*missions_ : nullptr; }
    // Runs the street simulations the options switch on for this session's player.
    void enable_street(const StreetOptions& options);
    const StreetWorld* street() const { return street_ ? &*street_ : nullptr; }

    // The first frame of a session: the ConnectionAck naming the player's entity.
    std::vector<std::uint8_t> welcome() const;
    // Takes one binary frame from the client; false when it is no valid ClientMessage. Chat
    // replies join the outgoing frames.
    bool receive(std::span<const std::uint8_t> frame);
    // The frames to send before the next snapshot (the chat settings first), oldest first.
    std::vector<std::vector<std::uint8_t>> take_outgoing() { return std::exchange(outgoing_, {}); }
    const ChatHeard& chat_heard() const { return chat_.heard(); }
    // The next WorldUpdate, `step_seconds` after the previous one, with the script's additions.
    std::vector<std::uint8_t> snapshot(float step_seconds, const WorldScript& script = {});
    // The same snapshot as a message.
    protocol::WorldUpdate next_update(float step_seconds, const WorldScript& script = {});

    // The player and the walker's loop start around this ground point instead of the origin.
    void start_at(std::pair<float, float> spawn);
    // From now on the player follows the path instead of its input (see `Options::walk`).
    void walk(std::vector<GroundPath> path, float speed, float wait_seconds);

    std::uint64_t ticks() const { return tick_; }
    // The latest input the client sent.
    const protocol::ClientInput& input() const { return input_; }
    std::uint32_t player_id() const { return player_id_; }

  private:
    void travel(const protocol::ClientCommand& command);
    protocol::EntityState local_player(const WorldScript& script) const;
    protocol::EntityState walker(float step_seconds);
    protocol::PlayerMotion motion() const;
    void add_environment(protocol::WorldUpdate& update) const;
    void add_games(protocol::WorldUpdate& update, float step_seconds);
    // The missions host's part of one update (game_session_missions.cpp).
    std::vector<MissionHost::Other> others() const;
    void mission_command(const protocol::ClientCommand& command);
    std::vector<protocol::EntityState> step_missions(float step_seconds);
    void step_street(float step_seconds, protocol::WorldUpdate& update);
    void show_street_wallet(std::uint64_t revision_before);
    static bool is_status(const protocol::ArcadeAction& action);
    protocol::ArcadeFeedback wallet_status(const protocol::ArcadeAction& action) const;
    // The street's wallet: the home ledger's.
    Wallet wallet();

    std::uint32_t player_id_;
    std::string render_;  // the player's render asset
    bool walker_;
    std::optional<Environment> environment_;
    protocol::ClientInput input_;
    std::uint32_t ack_ms_ = 0;      // the client_time_ms of the newest stamped input
    std::uint64_t input_tick_ = 0;  // the tick at which that input arrived
    float x_ = 0.0f;
    float z_ = 0.0f;
    float ground_ = 0.0f;  // the height the player's feet stand at
    std::pair<float, float> spawn_{0.0f, 0.0f};
    // Radians along the loop; it starts beside the spawn, not in line with it.
    float walker_angle_ = 1.5707963f;
    std::uint64_t tick_ = 0;
    ChatReplies chat_;
    HomeLedger homes_;
    std::optional<Traffic> traffic_;
    std::optional<StreetWorld> street_;
    bool street_wallet_shown_ = false;  // the purse has had the street's wallet once
    std::vector<GroundPath> path_;
    float path_speed_ = 0.0f;
    float path_wait_ = 0.0f;
    bool walking_ = false;  // along the path, not yet at its end
    std::vector<std::vector<std::uint8_t>> outgoing_;
    std::unordered_map<std::string, std::pair<float, float>> destinations_;
    std::optional<CityGames> games_;  // runs from the player's first input on
    bool in_world_ = false;
    std::optional<kovali_gameplay::Vec3> stage_feet_;  // the player's body in a running game
    std::optional<MissionHost> missions_;
};

}  // namespace devserver
