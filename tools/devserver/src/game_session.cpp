#include "game_session.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "bounded_lists.hpp"
#include "log_text.hpp"
#include "street_wallet.hpp"

namespace devserver {
namespace {

constexpr float kWalkSpeed = 4.0f;  // metres per second
// The replies waiting for the next snapshot: far more than a game's requests in 50 ms.
constexpr std::size_t kOutgoingMost = 512;
constexpr float kRunSpeed = 8.0f;
// One line each time the player's own keys have walked the player another kKeyedLineMetres,
// with where that left the player, and one where they stop: what an end-to-end run checks the
// keys by and steers the player with.
constexpr float kKeyedLineMetres = 2.0f;
constexpr float kAccel = 20.0f;
constexpr float kTraction = 10.0f;
// A player's position is its body's centre, where the avatar's hips are: 0.8 m above the street
// its feet stand on (the client hangs the avatar model that far below the position).
constexpr float kStandingHeight = 0.8f;
// The rules library takes a player's position as the point 0.85 m above the feet.
constexpr float kReportedHeight = 0.85f;

protocol::entity_state::Transform placed(float x, float z, float yaw, float ground = 0.0f) {
    // A turn by `yaw` about +Y, as x, y, z, w.
    return protocol::entity_state::Transform{x, ground + kStandingHeight, z, 0, std::sin(yaw / 2),
                                             0, std::cos(yaw / 2),        1, 1, 1};
}

}  // namespace

std::vector<std::uint8_t> muse_profile_speech(std::uint32_t player_id, const std::string& profile) {
    protocol::NpcSpeechEvent speech;
    speech.entity_id = 0xFFFFFFFF;
    speech.player_id = player_id;
    speech.stage = "muse_profile";
    speech.text = profile;
    return protocol::ServerMessage{std::move(speech)}.encode_to_vec();
}

Wallet WorldCommons::wallet() const {
    return [homes = homes](std::uint32_t player, std::int64_t delta) {
        return homes->add_credits(player, delta);
    };
}

kovali_gameplay::Vec3 WorldCommons::walker_feet() const {
    return {spawn.first + kWalkerRadius * std::sin(walker_angle), 0.0f,
            spawn.second + kWalkerCentreZ - kWalkerRadius * std::cos(walker_angle)};
}

protocol::EntityState WorldCommons::walker_entity() const {
    const kovali_gameplay::Vec3 feet = walker_feet();
    protocol::EntityState walker;
    walker.id = kWalkerId;
    walker.name = "Walker";
    // Facing along the loop: the tangent of the circle walked counter-clockwise from above.
    walker.transform = placed(feet.x, feet.z, walker_angle + 1.5707963f);
    walker.render = protocol::entity_state::Render{"vrms/default_female1.vrm"};
    walker.animation_state = "Walk";
    return walker;
}

namespace {

std::shared_ptr<WorldCommons> world_of_one(bool walker, bool traffic) {
    auto commons = std::make_shared<WorldCommons>();
    commons->walker = walker;
    if (traffic)
        commons->traffic.emplace();
    return commons;
}

}  // namespace

GameSession::GameSession(std::uint32_t player_id, std::string render, bool walker,
                         std::optional<Environment> environment, bool spoken_chat, bool traffic)
    : GameSession(player_id, "Player", std::move(render), world_of_one(walker, traffic),
                  std::move(environment), spoken_chat) {}

GameSession::GameSession(std::uint32_t player_id, std::string name, std::string render,
                         std::shared_ptr<WorldCommons> commons,
                         std::optional<Environment> environment, bool spoken_chat)
    : player_id_(player_id),
      name_(std::move(name)),
      render_(std::move(render)),
      commons_(std::move(commons)),
      homes_(*commons_->homes),
      environment_(std::move(environment)),
      input_guard_(player_id),
      chat_(player_id, commons_->walker ? kWalkerId : 0, spoken_chat, name_) {
    outgoing_.push_back(chat_.settings().encode_to_vec());
    if (commons_->traffic)
        outgoing_.push_back(protocol::ServerMessage{Traffic::pads(player_id)}.encode_to_vec());
}

std::vector<std::uint8_t> GameSession::welcome() const {
    protocol::ConnectionAck ack;
    ack.assigned_id = player_id_;
    ack.display_name = name_;
    return protocol::ServerMessage{ack}.encode_to_vec();
}

bool GameSession::receive(std::span<const std::uint8_t> frame) {
    auto message = protocol::ClientMessage::decode(frame);
    if (!message) {
        return false;
    }
    if (message->payload) {
        if (auto* raw = std::get_if<protocol::ClientInput>(&*message->payload)) {
            input_ = input_guard_.admit(*raw);
            jumped_ = jumped_ || input_.jump;
            // An input without a stamp (the client's zeroed stale input) acknowledges nothing:
            // the acknowledgement stays with the newest stamped input and keeps counting ticks.
            if (input_.client_time_ms != 0) {
                ack_ms_ = input_.client_time_ms;
                input_tick_ = tick_;
            }
            in_world_ = true;
            if (commons_->street)
                commons_->street->input(player_id_, input_);
        } else if (auto* command = std::get_if<protocol::ClientCommand>(&*message->payload)) {
            if (!commons_->street ||
                !commons_->street->command(player_id_, *command, commons_->wallet())) {
                travel(*command);
                mission_command(*command);
            }
            show_purse();
        } else if (auto* action = std::get_if<protocol::ArcadeAction>(&*message->payload);
                   action && (commons_->games || is_status(*action))) {
            const protocol::ArcadeFeedback reply =
                commons_->games ? commons_->games->answer(player_id_, *action, homes_)
                                : wallet_status(*action);
            // One line per answer, so a run against the games panel can be followed.
            std::printf("GAMES_REPLY request=%s accepted=%s code=%s\n",
                        log_word(reply.request_id).c_str(), reply.accepted ? "true" : "false",
                        reply.code.c_str());
            std::fflush(stdout);
            outgoing_.push_back(protocol::ServerMessage{reply}.encode_to_vec());
        } else if (auto* home = std::get_if<protocol::HomeRequest>(&*message->payload)) {
            const protocol::HomeFeedback reply = homes_.answer(player_id_, *home);
            // One line per answer, so a run against the panel can be followed from outside.
            std::printf("HOME_REPLY request=%s accepted=%s code=%s\n",
                        log_word(reply.request_id).c_str(), reply.accepted ? "true" : "false",
                        reply.code.c_str());
            std::fflush(stdout);
            outgoing_.push_back(protocol::ServerMessage{reply}.encode_to_vec());
        }
    }
    for (const protocol::ServerMessage& reply : chat_.answer(*message))
        outgoing_.push_back(reply.encode_to_vec());
    hear(*message);
    // A client that sends faster than it reads gets its oldest replies dropped, not a backlog
    // that grows while the sends wait.
    trim_oldest(outgoing_, kOutgoingMost);
    return true;
}

// Lines, typing and voice clips reach the others as events of this player; the walker's
// answers stay with the one who spoke to it.
void GameSession::hear(const protocol::ClientMessage& message) {
    using Type = protocol::client_command::CommandType;
    if (!message.payload)
        return;
    protocol::ChatEvent event;
    event.speaker_id = player_id_;
    event.speaker_name = name_;
    if (const auto* clip = std::get_if<protocol::VoiceClip>(&*message.payload)) {
        // A name the client's audio paths take: 36 characters of hexadecimal digits and hyphens.
        heard_.clip_name =
            fmt::format("00000000-0000-4000-{:04x}-{:012x}.wav", player_id_ & 0xFFFF, ++clips_);
        heard_.clip = clip->audio;
        event.utterance_id = fmt::format("voice-{}-{}", player_id_, clips_);
        event.stage = "audio_chunk";
        event.audio_url = "/public/audio/" + heard_.clip_name;
        heard_.events.push_back(event);
        event.stage = "complete";
        event.audio_url.clear();
        event.audio_chunks = 1;
        heard_.events.push_back(std::move(event));
        return;
    }
    const auto* command = std::get_if<protocol::ClientCommand>(&*message.payload);
    if (command == nullptr)
        return;
    if (command->type == Type::Say) {
        event.utterance_id = command->request_id;
        event.stage = "text";
        event.text = command->payload;
        event.addressed_id = command->target_id;
    } else if (command->type == Type::Typing) {
        event.stage = command->payload == "1" ? "typing" : "idle";
    } else {
        return;
    }
    heard_.events.push_back(std::move(event));
}

void GameSession::travel(const protocol::ClientCommand& command) {
    constexpr std::string_view prefix = "/travel ";
    if (command.type != protocol::client_command::CommandType::Spawn ||
        !command.payload.starts_with(prefix))
        return;
    const auto place = destinations_.find(command.payload.substr(prefix.size()));
    if (place == destinations_.end())
        return;
    x_ = place->second.first;
    z_ = place->second.second;
    // The scripts that drive the city map wait for this line.
    std::printf("DEVSERVER_TRAVEL destination=%s\n", place->first.c_str());
    std::fflush(stdout);
}

protocol::EntityState GameSession::local_player(const WorldScript& script) const {
    const bool moving = input_.move_x != 0 || input_.move_z != 0 || walking_;
    protocol::EntityState player;
    player.id = player_id_;
    player.name = name_;
    player.transform = placed(x_, z_, 0, ground_);
    if (stage_feet_) {
        player.transform->x = stage_feet_->x;
        player.transform->y = stage_feet_->y + kStandingHeight;
        player.transform->z = stage_feet_->z;
    }
    player.render = protocol::entity_state::Render{script.player_render.value_or(render_)};
    player.animation_state = !moving ? "Idle" : input_.run ? "Run" : "Walk";
    player.shot = script.player_shot;
    return player;
}

protocol::PlayerMotion GameSession::motion() const {
    protocol::PlayerMotion motion;
    motion.player_id = player_id_;
    motion.ack_ms = ack_ms_;
    motion.ack_ticks = static_cast<std::uint32_t>(tick_ - input_tick_);
    motion.walk_speed = kWalkSpeed;
    motion.run_speed = kRunSpeed;
    motion.accel = kAccel;
    motion.traction = kTraction;
    motion.free = true;
    motion.grounded = true;
    return motion;
}

void GameSession::add_environment(protocol::WorldUpdate& update) const {
    const Environment& e = *environment_;
    const double seconds = static_cast<double>(tick_) / 60.0;
    const double cycle = e.day_night ? seconds / e.day_length_seconds * 24.0 : 0.0;
    protocol::EnvironmentPresentationState presentation;
    presentation.schema_version = 1;
    presentation.atmospheric_lighting_enabled = e.atmospheric_lighting;
    presentation.day_night_enabled = e.day_night;
    presentation.weather_enabled = e.weather;
    presentation.time_of_day_hours = static_cast<float>(std::fmod(e.hour + cycle, 24.0));
    presentation.day_length_seconds = e.day_length_seconds;
    update.environment_presentation = presentation;

    protocol::WeatherState weather;
    weather.schema_version = 1;
    weather.world_id = "demo";
    weather.profile_id = e.profile_id;
    weather.intensity_basis_points = e.intensity_basis_points;
    weather.precipitation = e.precipitation;
    weather.visibility_multiplier = e.visibility;
    weather.wind_x = e.wind_x;
    weather.wind_z = e.wind_z;
    weather.wind_speed = e.wind_speed;
    weather.gust = e.gust;
    update.weather_state = std::move(weather);

    protocol::WeatherPolicyState policy;
    policy.schema_version = 1;
    policy.shelter_zones = e.shelters;
    update.weather_policy = std::move(policy);
}

void GameSession::add_games(protocol::WorldUpdate& update, GamesFrame& frame) {
    for (protocol::ServerMessage& message : frame.messages)
        outgoing_.push_back(message.encode_to_vec());
    if (frame.move_player) {
        x_ = frame.move_player->x;
        z_ = frame.move_player->z;
    }
    stage_feet_ = frame.player_feet;
    update.entities = bot_entities(frame);
    update.round_state = std::move(frame.round);
    update.arcade = std::move(frame.venue);
    update.game_state_json = std::move(frame.view_json);
}

void GameSession::start_at(std::pair<float, float> spawn) {
    commons_->spawn = spawn;
    x_ = spawn.first;
    z_ = spawn.second;
}

void GameSession::enable_street(const StreetOptions& options) {
    if (!options.any())
        return;
    if (!commons_->street) {
        StreetSetup setup = StreetSetup::demo();
        if (!options.air && !commons_->traffic)
            setup.pads.clear();
        commons_->street.emplace(options, std::move(setup));
    }
    commons_->street->join(player_id_, {x_, kStandingHeight, z_});
}

// Without the city games a status request is still answered, with the wallet alone.
bool GameSession::is_status(const protocol::ArcadeAction& action) {
    return action.action == protocol::ArcadeActionKind::ArcadeActionStatus;
}

protocol::ArcadeFeedback GameSession::wallet_status(const protocol::ArcadeAction& action) const {
    protocol::ArcadeFeedback reply = wallet_notice(player_id_, homes_, nullptr);
    reply.request_id = action.request_id;
    reply.code = "STATUS";
    reply.message = "No city game right now.";
    return reply;
}

// The purse shows the player's balance from its first stamped input on (the game stamps its
// input once it has the world, and takes such feedback only once it knows its player), and
// again after each payment of any kind: fares, payouts, fines, rewards, pay and purchases.
// Replies of the games and homes hosts carry the balance themselves.
void GameSession::show_purse() {
    const std::uint64_t revision = homes_.wallet_revision(player_id_);
    if (ack_ms_ == 0 || purse_shown_ == revision)
        return;
    purse_shown_ = revision;
    outgoing_.push_back(
        protocol::ServerMessage{wallet_notice(player_id_, homes_, games())}.encode_to_vec());
}

void GameSession::after_street() {
    StreetWorld& street = *commons_->street;
    if (const auto at = street.position(player_id_)) {
        x_ = at->x;
        z_ = at->z;
    }
    // With the missions host on, the street's part rides in its records (each replaces the
    // client's whole picture); without it, the street sends its own.
    if (missions_)
        return;
    for (protocol::MissionUpdate& mission : street.mission(player_id_))
        outgoing_.push_back(protocol::ServerMessage{std::move(mission)}.encode_to_vec());
}

void GameSession::walk(std::vector<GroundPath> path, float speed, float wait_seconds) {
    path_ = std::move(path);
    path_speed_ = speed;
    path_wait_ = wait_seconds;
    if (!path_.empty()) {
        x_ = path_.front().x;
        z_ = path_.front().z;
    }
}

void GameSession::end_walk_wait() {
    path_wait_ = std::min(path_wait_, static_cast<float>(tick_) / 60.0f);
}

void GameSession::move(float step_seconds) {
    // Server ticks run at 60 per second of the session, whatever the snapshot period.
    tick_ += std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::lround(step_seconds * 60)));
    if (commons_->street && commons_->street->holds(player_id_)) {
        // In a car or a taxi: the street moves the player, and a scripted walk is over.
        path_.clear();
        walking_ = false;
    } else if (path_.empty()) {
        float speed = input_.run ? kRunSpeed : kWalkSpeed;
        x_ += input_.move_x * speed * step_seconds;
        z_ += input_.move_z * speed * step_seconds;
        const float before = keyed_metres_;
        keyed_metres_ += std::hypot(input_.move_x, input_.move_z) * speed * step_seconds;
        if (std::floor(keyed_metres_ / kKeyedLineMetres) != std::floor(before / kKeyedLineMetres)) {
            std::printf("PLAYER_KEYED id=%u metres=%.0f x=%.1f z=%.1f\n", player_id_,
                        std::floor(keyed_metres_ / kKeyedLineMetres) * kKeyedLineMetres, x_, z_);
            std::fflush(stdout);
        }
        const bool keyed = input_.move_x != 0 || input_.move_z != 0;
        if (keyed_moving_ && !keyed) {
            std::printf("PLAYER_STOPPED id=%u x=%.1f z=%.1f\n", player_id_, x_, z_);
            std::fflush(stdout);
        }
        keyed_moving_ = keyed;
    } else {
        // The distance walked so far, laid along the path's legs.
        const float session = static_cast<float>(tick_) / 60.0f;
        float left = std::max(0.0f, session - path_wait_) * path_speed_;
        x_ = path_.back().x;
        z_ = path_.back().z;
        walking_ = false;
        for (std::size_t i = 1; i < path_.size(); ++i) {
            const GroundPath& a = path_[i - 1];
            const GroundPath& b = path_[i];
            const float leg = std::hypot(b.x - a.x, b.z - a.z);
            if (left <= leg && leg > 0.0f) {
                x_ = a.x + (b.x - a.x) * left / leg;
                z_ = a.z + (b.z - a.z) * left / leg;
                walking_ = session > path_wait_;
                break;
            }
            left -= leg;
        }
        // A run waits on this line instead of the walk's length; a pin walks nowhere.
        if (!walking_ && left > 0.0f && path_.size() > 1 && !walk_told_) {
            walk_told_ = true;
            std::printf("PLAYER_WALKED id=%u x=%.1f z=%.1f\n", player_id_, x_, z_);
            std::fflush(stdout);
        }
    }

    mission_entities_ = step_missions(step_seconds);
}

std::optional<GamesMember> GameSession::games_member() const {
    if (!in_world_)
        return std::nullopt;
    // A jump in any input since the last tick counts, however short the press.
    protocol::ClientInput input = input_;
    input.jump = input.jump || jumped_;
    return GamesMember{player_id_, {x_, kReportedHeight, z_}, input};
}

protocol::WorldUpdate GameSession::begin_update(const WorldScript& script, GamesFrame* games) {
    protocol::WorldUpdate update;
    if (games)
        add_games(update, *games);
    update.entities.insert(update.entities.begin(), local_player(script));
    return update;
}

void GameSession::finish_update(protocol::WorldUpdate& update) {
    jumped_ = false;
    if (commons_->street)
        after_street();
    show_purse();
    for (protocol::EntityState& entity : mission_entities_)
        update.entities.push_back(std::move(entity));
    mission_entities_.clear();
    update.motion.insert(update.motion.begin(), motion());
    update.server_tick = tick_;
    update.server_time_ms = tick_ * 1000 / 60;
    if (environment_) {
        add_environment(update);
    }
}

protocol::WorldUpdate GameSession::next_update(float step_seconds, const WorldScript& script) {
    GameSession* const self = this;
    return std::move(world_tick(*commons_, std::span(&self, 1), step_seconds, script).front());
}

std::vector<std::uint8_t> GameSession::snapshot(float step_seconds, const WorldScript& script) {
    return protocol::ServerMessage{next_update(step_seconds, script)}.encode_to_vec();
}

}  // namespace devserver
