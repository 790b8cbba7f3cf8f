#pragma once

// The devserver's side of one game WebSocket session, free of any transport: it decodes the
// client's messages, moves the player from its input and writes the snapshots. Sessions of one
// world share its commons (purses and homes, the street, the traffic and the walker); a session
// made on its own is a world of one.

#include <cstdint>
#include <functional>
#include <memory>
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
#include "input_guard.hpp"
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

// What the sessions of one world share. The tick that steps them steps these once.
struct WorldCommons {
    std::shared_ptr<HomeLedger> homes = std::make_shared<HomeLedger>();
    std::optional<CityGames> games;  // runs from the first player's first input on
    std::optional<StreetWorld> street;
    std::optional<Traffic> traffic;
    bool walker = false;
    // Radians along the walker's loop; it starts beside the spawn, not in line with it.
    float walker_angle = 1.5707963f;
    std::pair<float, float> spawn{0.0f, 0.0f};  // the walker's loop lies beside it

    // Every player's purse: what the street charges and pays goes here.
    Wallet wallet() const;
    // The walker's feet now, and the walker as the snapshots show it.
    kovali_gameplay::Vec3 walker_feet() const;
    protocol::EntityState walker_entity() const;
};

// What one player's chat sends to the others who hear it.
struct Heard {
    std::vector<protocol::ChatEvent> events;
    // A voice clip's bytes, served under the name of the audio chunk event that announces it.
    std::string clip_name;
    std::vector<std::uint8_t> clip;
};

class GameSession {
  public:
    // A world of one.
    GameSession(std::uint32_t player_id, std::string render, bool walker = false,
                std::optional<Environment> environment = std::nullopt, bool spoken_chat = false,
                bool traffic = false);
    // A player of the world whose commons these are.
    GameSession(std::uint32_t player_id, std::string name, std::string render,
                std::shared_ptr<WorldCommons> commons, std::optional<Environment> environment,
                bool spoken_chat);

    // The travel destinations by id, as ground points; "/travel ID" moves the player there.
    void set_destinations(std::unordered_map<std::string, std::pair<float, float>> places) {
        destinations_ = std::move(places);
    }

    // From now on the world runs the city games, this player among those who may join.
    void enable_games(GamesOptions options) {
        if (!commons_->games)
            commons_->games.emplace(std::move(options));
    }
    const CityGames* games() const { return commons_->games ? &*commons_->games : nullptr; }
    // From now on the session runs missions, the shop, the crew and jobs for the player.
    void host_missions(MissionSetup setup) {
        missions_.emplace(player_id_, std::move(setup), commons_->homes);
    }
    const MissionHost* missions() const { return missions_ ? &*missions_ : nullptr; }
    // Runs the street simulations the options switch on for this session's player.
    void enable_street(const StreetOptions& options);
    const StreetWorld* street() const { return commons_->street ? &*commons_->street : nullptr; }
    MissionHost* missions() { return missions_ ? &*missions_ : nullptr; }
    // Who else the crew verbs of this player can reach; the walker alone by default.
    void set_neighbours(std::function<std::vector<MissionHost::Other>()> neighbours) {
        neighbours_ = std::move(neighbours);
    }

    // The first frame of a session: the ConnectionAck naming the player's entity.
    std::vector<std::uint8_t> welcome() const;
    // Takes one binary frame from the client; false when it is no valid ClientMessage. Chat
    // replies join the outgoing frames.
    bool receive(std::span<const std::uint8_t> frame);
    // The frames to send before the next snapshot (the chat settings first), oldest first.
    std::vector<std::vector<std::uint8_t>> take_outgoing() { return std::exchange(outgoing_, {}); }
    // Queues a frame for this player (what another player did that it sees or hears).
    void send(std::vector<std::uint8_t> frame) { outgoing_.push_back(std::move(frame)); }
    // What this player said, typed or sent as a voice clip since the last call, for the others
    // in hearing range.
    Heard take_heard() { return std::exchange(heard_, {}); }
    const ChatHeard& chat_heard() const { return chat_.heard(); }
    // The next WorldUpdate, `step_seconds` after the previous one, with the script's additions.
    std::vector<std::uint8_t> snapshot(float step_seconds, const WorldScript& script = {});
    // The same snapshot as a message.
    protocol::WorldUpdate next_update(float step_seconds, const WorldScript& script = {});

    // The parts of a tick, for the world's step (`world_tick`): the player moves and its
    // missions step; what the city games need of it, once it is in the world; its own entities
    // (itself first) with its part of the games' step, before the street steps; then, with the
    // street stepped, the rest.
    void move(float step_seconds);
    std::optional<GamesMember> games_member() const;
    protocol::WorldUpdate begin_update(const WorldScript& script, GamesFrame* games);
    void finish_update(protocol::WorldUpdate& update);
    // The motion of this player, as every snapshot that shows it carries it.
    protocol::PlayerMotion motion() const;
    // Where the player's feet are now.
    kovali_gameplay::Vec3 feet() const { return {x_, ground_, z_}; }
    const std::string& name() const { return name_; }

    // The player and the walker's loop start around this ground point instead of the origin.
    void start_at(std::pair<float, float> spawn);
    // From now on the player follows the path instead of its input (see `Options::walk`).
    void walk(std::vector<GroundPath> path, float speed, float wait_seconds);
    // A walk still waiting at its first point sets off now; one under way goes on as it goes.
    void end_walk_wait();

    std::uint64_t ticks() const { return tick_; }
    // The latest input the client sent, out-of-range movement counted as zero.
    const protocol::ClientInput& input() const { return input_; }
    std::uint32_t player_id() const { return player_id_; }

  private:
    void travel(const protocol::ClientCommand& command);
    protocol::EntityState local_player(const WorldScript& script) const;
    void add_environment(protocol::WorldUpdate& update) const;
    void add_games(protocol::WorldUpdate& update, GamesFrame& frame);
    // The missions host's part of one update (game_session_missions.cpp).
    std::vector<MissionHost::Other> others() const;
    void mission_command(const protocol::ClientCommand& command);
    std::vector<protocol::EntityState> step_missions(float step_seconds);
    // What the stepped street did to the player: where it stands, the street's mission records.
    void after_street();
    // The purse, once the player's input is stamped, and again after each change of it.
    void show_purse();
    void hear(const protocol::ClientMessage& message);
    static bool is_status(const protocol::ArcadeAction& action);
    protocol::ArcadeFeedback wallet_status(const protocol::ArcadeAction& action) const;

    std::uint32_t player_id_;
    std::string name_;
    std::string render_;  // the player's render asset
    std::shared_ptr<WorldCommons> commons_;
    HomeLedger& homes_;
    std::optional<Environment> environment_;
    InputGuard input_guard_;
    protocol::ClientInput input_;   // the latest input, through the guard
    bool jumped_ = false;           // some input since the last tick held the jump
    std::uint32_t ack_ms_ = 0;      // the client_time_ms of the newest stamped input
    std::uint64_t input_tick_ = 0;  // the tick at which that input arrived
    float x_ = 0.0f;
    float z_ = 0.0f;
    float ground_ = 0.0f;  // the height the player's feet stand at
    // How far the player's own keys have walked the player.
    float keyed_metres_ = 0.0f;
    bool keyed_moving_ = false;  // the keys moved the player at the last tick
    std::uint64_t tick_ = 0;
    ChatReplies chat_;
    Heard heard_;
    std::uint64_t clips_ = 0;
    std::uint64_t purse_shown_ = 0;  // the purse's revision last sent, 0 before the first
    std::function<std::vector<MissionHost::Other>()> neighbours_;
    std::vector<GroundPath> path_;
    float path_speed_ = 0.0f;
    float path_wait_ = 0.0f;
    bool walking_ = false;    // along the path, not yet at its end
    bool walk_told_ = false;  // the end of the path has been logged
    std::vector<std::vector<std::uint8_t>> outgoing_;
    std::unordered_map<std::string, std::pair<float, float>> destinations_;
    bool in_world_ = false;
    std::optional<kovali_gameplay::Vec3> stage_feet_;  // the player's body in a running game
    std::optional<MissionHost> missions_;
    std::vector<protocol::EntityState> mission_entities_;  // of the tick under way
};

// A snapshot shows the nearest other players within this ground distance, at most this many.
inline constexpr float kInterestRadius = 120.0f;
inline constexpr std::size_t kMaxShownOthers = 64;

// One tick of the world whose commons these are, for its sessions: each player moves, the city
// games step once with every player in the world, the walker, the traffic and the street step
// once over everyone, and each player gets its snapshot with the other players near it (their
// entities and motion) and the script's additions. One update a session, in their order.
std::vector<protocol::WorldUpdate> world_tick(WorldCommons& commons,
                                              std::span<GameSession* const> sessions,
                                              float step_seconds, const WorldScript& script);

}  // namespace devserver
