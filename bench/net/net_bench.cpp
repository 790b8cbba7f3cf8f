// Per-frame costs on the game side of the network thread: publishing the input sample, and
// sending then draining events through the mailbox.
#include <benchmark/benchmark.h>

#include "kovali/network/event_mailbox.hpp"
#include "kovali/network/input_cell.hpp"

namespace {

using kovali::network::Event;

void publish_input(benchmark::State& state) {
    kovali::network::InputCell cell({std::chrono::steady_clock::now(), 0, {}});
    protocol::ClientInput input;
    input.move_x = 1.0f;
    for (auto _ : state) {
        cell.publish({std::chrono::steady_clock::now(), 7, input});
    }
}
BENCHMARK(publish_input);

// One frame: `range` reliable status events and a snapshot, then the game's drain.
void send_and_drain(benchmark::State& state) {
    auto [sender, receiver] = kovali::network::event_mailbox();
    const auto reliable = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < reliable; ++i) {
            auto prepared = sender.prepare(Event::Status{"Connected - waiting for world"});
            auto place = sender.try_reserve();
            (void)sender.publish_reliable(std::move(*place), std::move(*prepared.item));
        }
        sender.prepare(Event::Server{protocol::ServerMessage{protocol::WorldUpdate{}}});
        int taken = 0;
        while (receiver.try_recv()) {
            ++taken;
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations() * (reliable + 1));
}
BENCHMARK(send_and_drain)->Arg(1)->Arg(16)->Arg(63);

}  // namespace
