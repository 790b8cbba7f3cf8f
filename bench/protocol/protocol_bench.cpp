// Snapshot decode against libprotobuf's ParseFromArray on the same bytes, and the 60 Hz input
// encode, with the heap allocations each takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../support/allocation_count.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "velthorium.pb.h"

namespace {

using namespace protocol;

// A busy snapshot: 200 players with pose, avatar and state, every fourth in a car, and the
// motion record of each.
std::vector<uint8_t> snapshot_frame() {
    // The frame depends on no clock and no random value, so each call builds the same bytes and
    // the two decode benches work on equal input.
    WorldUpdate update;
    // Ids start at 1, which fixes the mix the modulo tests below give: 50 cars, 20 police, 28
    // tethered players and 40 with weapon 0. Player 28 is the first with both a car and a tether.
    for (uint32_t i = 1; i <= 200; ++i) {
        // Designated initialisers must follow the order in which the struct declares its fields,
        // so a new field goes in at its declared place. The asset id is long on purpose of size:
        // "avatars/custom-7.vrm" has 20 characters, more than the 15 a libstdc++ string holds
        // without a heap allocation, while "Player 7" fits.
        EntityState e{.id = i,
                      .name = "Player " + std::to_string(i),
                      .transform = entity_state::Transform{.x = 10.5f * i,
                                                           .y = 0.25f,
                                                           .z = -3.0f * i,
                                                           .ry = 0.7f,
                                                           .rw = 0.71f,
                                                           .sx = 1,
                                                           .sy = 1,
                                                           .sz = 1},
                      .render = entity_state::Render{.asset_id = "avatars/custom-" +
                                                                 std::to_string(i) + ".vrm"},
                      .animation_state = "Walking",
                      .health = 0.8f,
                      .role = i % 10 == 0 ? "police" : "",
                      .weapon = i % 5,
                      .health_full = 100};
        // The passenger ids lie outside the player range 1 to 200: car 4 carries 1004 and 2004,
        // which match no entity in this snapshot.
        if (i % 4 == 0) {
            e.vehicle = VehicleState{.driver_id = i,
                                     .phase = "Driving",
                                     .speed_mps = 12.5f,
                                     .wheel_rotation = {0.1f, 0.2f, 0.3f, 0.4f},
                                     .suspension = {0.01f, 0.02f, 0.03f, 0.04f},
                                     .throttle = 1,
                                     .passengers = {i + 1000, i + 2000}};
        }
        if (i % 7 == 0)
            e.tether = {1, 2, 3};
        // `e` is moved from here, so the motion record below is built from `i` alone. Both vectors
        // grow once per pass, which keeps a player's entity and motion record at the same index, i
        // - 1.
        update.entities.push_back(std::move(e));
        update.motion.push_back(PlayerMotion{.player_id = i,
                                             .ack_ms = 123456 + i,
                                             .ack_ticks = 3,
                                             .walk_speed = 4,
                                             .run_speed = 8,
                                             .accel = 30,
                                             .traction = 12,
                                             .grounded = true});
    }
    update.server_tick = 987654;
    update.server_time_ms = 1766100000000;
    update.round_state = RoundState{.round_id = "round-7", .phase = RoundPhase::Active};
    update.weather_state = WeatherState{.schema_version = 1, .precipitation = 0.4f};
    return ServerMessage{std::move(update)}.encode_to_vec();
}

// Each pass decodes the whole frame into a new object and destroys it at the end of the pass, so
// the time covers freeing the snapshot as well as building it.
void BM_DecodeSnapshot_Ours(benchmark::State& state) {
    const auto frame = snapshot_frame();
    // Read after the frame is built, so the strings and vectors of `snapshot_frame` stay out of
    // the count.
    const uint64_t before = allocation_count();
    for (auto _ : state) {
        auto decoded = ServerMessage::decode(frame);
        benchmark::DoNotOptimize(decoded);
    }
    // kAvgIterations divides the total by the number of passes: 5000 allocations over 10 passes
    // are reported as 500.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_DecodeSnapshot_Ours);

void BM_DecodeSnapshot_Libprotobuf(benchmark::State& state) {
    const auto frame = snapshot_frame();
    const uint64_t before = allocation_count();
    for (auto _ : state) {
        // Declared inside the loop so that every pass starts from an empty message. One kept
        // across passes could reuse memory from the previous parse, and its allocation count would
        // no longer compare with the other decoder's.
        velthorium::ServerMessage message;
        const bool ok = message.ParseFromArray(frame.data(), static_cast<int>(frame.size()));
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(message);
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_DecodeSnapshot_Libprotobuf);

// Shared by both encode benches, so a value changed here changes for both.
ClientMessage busy_input() {
    return ClientMessage{ClientInput{.move_x = 0.7f,
                                     .move_z = -0.7f,
                                     .run = true,
                                     .vehicle_throttle = 1,
                                     .aim_yaw = 1.25f,
                                     .aim_pitch = -0.1f,
                                     .client_time_ms = 5234567,
                                     .weapon = 2}};
}

void BM_EncodeInput_Ours(benchmark::State& state) {
    const ClientMessage message = busy_input();
    const uint64_t before = allocation_count();
    for (auto _ : state) {
        auto bytes = message.encode_to_vec();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeInput_Ours);

void BM_EncodeInput_Libprotobuf(benchmark::State& state) {
    velthorium::ClientMessage message;
    // The libprotobuf message is filled by parsing the other encoder's bytes, which saves keeping
    // a second list of the same field values. This happens before `before` is read, so neither the
    // encode nor the parse is counted.
    const auto ours = busy_input().encode_to_vec();
    message.ParseFromArray(ours.data(), static_cast<int>(ours.size()));
    const uint64_t before = allocation_count();
    for (auto _ : state) {
        // Returns a new string on each pass, as `encode_to_vec` returns a new vector, so both
        // benches pay for their output buffer.
        std::string bytes = message.SerializeAsString();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocation_count() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeInput_Libprotobuf);

}  // namespace
