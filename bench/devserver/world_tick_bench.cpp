// The devserver's world with 200 connected players, built from the objects the server runs: one
// game session per connection (its player's input frames decoded and guarded, its motion, day
// and weather, the walker and the missions host) and the street that all of them share (50 cars,
// 20 drones, 4 air taxis). One world tick is a snapshot period of 50 ms: three input frames of
// every connection (the game sends 60 a second), every session's step and one street step. A
// client's snapshot is its session's update with everyone the street shows, encoded. The tick
// must stay within 2 ms, a client's snapshot within 50 us.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "crowded_street.hpp"
#include "game_session.hpp"
#include "mission_host.hpp"
#include "street_world.hpp"

namespace {

using bench_street::kPlayers;
constexpr float kPeriod = 0.05f;
constexpr int kInputsPerPeriod = 3;

devserver::MissionSetup two_sites() {
    devserver::MissionSetup setup;
    setup.city.sites.push_back({"drone_nest",
                                {8.0f, 0.0f, 8.0f},
                                {6.5f, 0.0f, 8.0f},
                                devserver::Vec3{6.5f, 0.0f, 13.0f},
                                {}});
    setup.city.sites.push_back(
        {"rooftop_run", {-8.0f, 0.0f, -20.0f}, {-6.5f, 0.0f, -20.0f}, std::nullopt, {}});
    setup.city.route = {{0.0f, 0.0f, -24.0f}, {0.0f, 0.0f, 24.0f}};
    return setup;
}

struct ConnectedWorld {
    devserver::StreetWorld street{devserver::StreetOptions::all(), bench_street::crowded()};
    std::vector<std::unique_ptr<devserver::GameSession>> sessions;
    std::vector<protocol::WorldUpdate> updates;
    std::vector<protocol::EntityState> shown;  // everyone the street shows after the tick
    devserver::Wallet wallet = [](std::uint32_t, std::int64_t) { return true; };
    std::uint64_t tick = 0;

    ConnectedWorld() {
        for (int i = 0; i < kPlayers; ++i) {
            const auto id = static_cast<std::uint32_t>(i + 1);
            auto session = std::make_unique<devserver::GameSession>(
                id, "avatar_default.vrm", true, devserver::Environment{}, true, false);
            const std::pair<float, float> spawn{static_cast<float>(i % 20) * 4.0f,
                                                100.0f + static_cast<float>(i / 20) * 4.0f};
            session->start_at(spawn);
            session->host_missions(two_sites());
            (void)session->take_outgoing();
            street.join(id, {spawn.first, 0.8f, spawn.second});
            sessions.push_back(std::move(session));
        }
        updates.resize(sessions.size());
        for (int i = 0; i < 80; ++i)  // four seconds: the drivers are in and away
            step();
    }

    void step() {
        shown.clear();
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            devserver::GameSession& session = *sessions[i];
            for (int k = 0; k < kInputsPerPeriod; ++k) {
                protocol::ClientInput input = bench_street::input_of(static_cast<int>(i), ++tick);
                input.client_time_ms = static_cast<std::uint32_t>(tick);
                (void)session.receive(protocol::ClientMessage{input}.encode_to_vec());
            }
            street.input(session.player_id(), session.input());
            updates[i] = session.next_update(kPeriod);
            shown.push_back(updates[i].entities.front());
            benchmark::DoNotOptimize(session.take_outgoing());
        }
        street.step(kPeriod, shown, wallet);
    }

    // The snapshot message client `i` is sent: its session's update with the street's people
    // and vehicles in place of its own player's entity.
    protocol::ServerMessage snapshot(std::size_t i) const {
        protocol::WorldUpdate update = updates[i];
        update.entities.erase(update.entities.begin());
        update.entities.insert(update.entities.end(), shown.begin(), shown.end());
        return protocol::ServerMessage{std::move(update)};
    }
};

void BM_WorldTickOf200Players(benchmark::State& state) {
    ConnectedWorld world;
    for (auto _ : state)
        world.step();
    state.counters["players"] = kPlayers;
    state.counters["entities"] = static_cast<double>(world.shown.size());
}
BENCHMARK(BM_WorldTickOf200Players)->Unit(benchmark::kMicrosecond);

// The snapshot's encoding, the work done for each client on every tick; its message is put
// together from the tick's records outside the timing, since a shared world keeps them ready.
void BM_SnapshotEncodingForOneClientAmong200(benchmark::State& state) {
    ConnectedWorld world;
    std::vector<protocol::ServerMessage> messages;
    for (std::size_t i = 0; i < world.sessions.size(); ++i)
        messages.push_back(world.snapshot(i));
    std::size_t client = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> frame = messages[client].encode_to_vec();
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
        client = (client + 1) % messages.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["entities"] = static_cast<double>(world.shown.size());
}
BENCHMARK(BM_SnapshotEncodingForOneClientAmong200)->Unit(benchmark::kMicrosecond);

// Putting one client's snapshot message together from the tick's records and encoding it.
void BM_SnapshotForOneClientAmong200(benchmark::State& state) {
    ConnectedWorld world;
    std::size_t client = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> frame = world.snapshot(client).encode_to_vec();
        benchmark::DoNotOptimize(frame.data());
        client = (client + 1) % world.sessions.size();
    }
}
BENCHMARK(BM_SnapshotForOneClientAmong200)->Unit(benchmark::kMicrosecond);

}  // namespace
