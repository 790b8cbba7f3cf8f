/*
 * Runs one simulated player on top of the network library's bridge. Starting it hands the
 * connection settings and login lookup to the bridge; repeated polls then drain its events into
 * the counts, publish a walking input and send a chat line when one is due. Gaps between server
 * ticks become an estimate of snapshots never sent. The counts and tick state have no lock, so
 * only one thread at a time may poll a player.
 */
#include "crowd_client.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "kovali/network/game_connection.hpp"
#include "kovali/network/saved_login.hpp"

namespace crowd {
namespace {

namespace network = kovali::network;

// The server advances this many ticks between two snapshots at most, before a gap counts as
// dropped snapshots (60 ticks a second, a snapshot every 50 ms).
constexpr std::uint64_t kTicksPerSecond = 60;

}  // namespace

std::optional<CrowdClient> CrowdClient::start(const std::string& origin, std::size_t index,
                                              const std::filesystem::path& login_dir) {
    network::GameConnection settings;
    settings.origin = origin;
    // Only the first four letters go, so an "http" origin gives "ws" and an "https" one "wss".
    settings.websocket_url = "ws" + origin.substr(4) + "/ws";
    settings.name = fmt::format("Crowd{:03}", index + 1);
    settings.avatar_path =
        index % 2 == 0 ? "/assets/vrms/default_female.vrm" : "/assets/vrms/default_female1.vrm";
    settings.login.server = origin;
    settings.login.name = settings.name;
    settings.login.login_dir = login_dir;
    network::ThreadSetup setup;
    // The lambda copies the login before the next statement moves `settings` away, so these two
    // must keep their order.
    setup.load_login = [place = settings.login] { return login::load(place); };
    setup.connector = network::game_connector(std::move(settings));
    auto bridge = network::Bridge::start(std::move(setup));
    if (!bridge)
        return std::nullopt;
    return CrowdClient(std::move(*bridge), index, Clock::now());
}

CrowdClient::CrowdClient(network::Bridge bridge, std::size_t index, Clock::time_point started)
    : bridge_(std::move(bridge)),
      index_(index),
      started_(started),
      // The crowd's lines are spread over the period, not said all at once.
      next_chat_(started + std::chrono::milliseconds(97 * static_cast<int>(index % 64))) {}

void CrowdClient::poll(Clock::time_point now, Clock::time_point window_start,
                       std::chrono::milliseconds chat_every) {
    bridge_.drain([&](network::Event event) {
        if (auto* session = std::get_if<network::Event::Session>(&event.kind)) {
            ++counts_.sessions;
            bridge_.set_input_epoch(session->generation);
            // The first update of a new session has no predecessor, so a reconnect's jump in ticks
            // is not counted as skipped snapshots.
            last_tick_.reset();
        } else if (std::holds_alternative<network::Event::Disconnected>(event.kind)) {
            ++counts_.disconnects;
        } else if (auto* server = std::get_if<network::Event::Server>(&event.kind)) {
            if (!server->message.payload)
                return;
            if (const auto* update =
                    std::get_if<protocol::WorldUpdate>(&*server->message.payload)) {
                ++counts_.updates;
                if (!counts_.first_update)
                    counts_.first_update = now;
                if (now >= window_start)
                    ++counts_.updates_in_window;
                if (last_tick_ && update->server_tick > *last_tick_) {
                    const std::uint64_t step = update->server_tick - *last_tick_;
                    // The smallest step seen so far is taken as the normal spacing. With a spacing
                    // of 3 ticks, a step of 9 adds 9 / 3 - 1 = 2 skipped snapshots; steps of 3600
                    // ticks or more add nothing.
                    if (!tick_step_ || step < *tick_step_)
                        tick_step_ = step;
                    if (step > *tick_step_ && step < kTicksPerSecond * 60)
                        skipped_ += step / *tick_step_ - 1;
                }
                last_tick_ = update->server_tick;
            } else if (std::holds_alternative<protocol::ChatEvent>(*server->message.payload)) {
                ++counts_.chat_heard;
            }
        }
    });
    const std::uint64_t replaced = bridge_.snapshots_replaced();
    // Both numbers are unsigned, so the comparison keeps the difference from wrapping: 5 skipped
    // and 2 replaced give 3, while 2 and 5 give 0.
    counts_.dropped = skipped_ > replaced ? skipped_ - replaced : 0;
    // A walk around a circle of its own, one turn in 20 s.
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // The index shifts the angle in radians, so neighbouring players head in different directions.
    const double angle = seconds * 0.314159 + static_cast<double>(index_);
    protocol::ClientInput input;
    input.move_x = static_cast<float>(std::cos(angle));
    input.move_z = static_cast<float>(std::sin(angle));
    input.client_time_ms = static_cast<std::uint32_t>(seconds * 1000.0) + 1;
    bridge_.publish(input);
    if (counts_.first_update && now >= next_chat_) {
        // Set before sending, so a line the queue refuses is not tried again until a full period
        // later.
        next_chat_ = now + chat_every;
        const std::string line = fmt::format("hello from crowd {}", index_ + 1);
        if (bridge_.send(network::Command::Say{
                line,
                fmt::format("chat-{}-{}", static_cast<long long>(seconds * 1000),
                            counts_.chat_sent),
                0, 0}))
            ++counts_.chat_sent;
    }
}

}  // namespace crowd
