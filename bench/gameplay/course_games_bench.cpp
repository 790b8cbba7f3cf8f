// The course show games against their budgets: the client draws a restored stage every frame
// (16.7 ms), the server guides every runner every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kovali/gameplay/show/breach.hpp"
#include "kovali/gameplay/show/circuit.hpp"
#include "kovali/gameplay/show/gauntlet.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/switchback.hpp"

namespace kovali_gameplay::show {
namespace {

// A replica of the state as a client restores it from the saved text.
Replica replica_of(Kind kind, const Mode& mode) {
    ShowView view;
    view.state.text = mode.save().dump();
    return *Replica::create(kind, view);
}

void frames(benchmark::State& state, const Replica& replica, std::uint64_t t0) {
    std::uint64_t t = t0;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica.scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t += 16;
    }
    state.counters["props"] = static_cast<double>(props);
}

void BM_GauntletScene(benchmark::State& state) {
    const Boxed<gauntlet::State> game(gauntlet::State::make(0x5eed5eedull));
    frames(state, replica_of(Kind::Gauntlet, game), 30000);
}
BENCHMARK(BM_GauntletScene);

// Breach at its busiest: every door of every row tried (solid ones marked with a clue, the
// others open), the whole sweep timetable, drawn while sweeps run.
void BM_BreachSceneEveryRowClueAndSweep(benchmark::State& state) {
    breach::State s = breach::State::make(0x5eed5eedull);
    for (std::uint64_t q = 0; q < breach::kRows; ++q) {
        for (std::uint64_t c = 0; c < breach::kDoors; ++c) {
            if (s.doors[breach::kDoors * q + c] == 0) {
                s.open[q] = static_cast<std::uint8_t>(s.open[q] | 1u << c);
            } else {
                s.tested[q] = static_cast<std::uint8_t>(s.tested[q] | 1u << c);
                s.clues.emplace_back(q, c, 0, 4);
            }
        }
    }
    s.lead = 17;
    const Boxed<breach::State> game(s);
    frames(state, replica_of(Kind::Breach, game), 40000);
    state.counters["clues"] = static_cast<double>(s.clues.size());
}
BENCHMARK(BM_BreachSceneEveryRowClueAndSweep);

// The guide of sixteen runners, each waiting at a blade where the clearance search runs.
void BM_GauntletHint16(benchmark::State& state) {
    const gauntlet::State s = gauntlet::State::make(0x5eed5eedull);
    std::vector<Pawn> pawns;
    for (std::uint32_t id = 1; id <= 16; ++id) {
        const std::uint64_t k = id % 4;
        const float side = s.blade_speed(k) > 0.0f ? -1.9f : 1.9f;
        Pawn p;
        p.id = id;
        p.present = true;
        p.grounded = true;
        p.pos = gauntlet::lane_point(0, gauntlet::kHubs[k] - 4.4f, side, 0.0f);
        pawns.push_back(p);
    }
    std::uint64_t t = 20000;
    for (auto _ : state) {
        for (const Pawn& p : pawns) {
            const Guide g = s.hint(t, p, pawns);
            benchmark::DoNotOptimize(g);
        }
        t += 50;
    }
}
BENCHMARK(BM_GauntletHint16);

// Switchback at its busiest: every tread of the course touched (each drawn tread looks its entry
// up in the burn list), both pace drones running.
void BM_SwitchbackSceneEveryTreadBurnt(benchmark::State& state) {
    switchback::State s = switchback::State::make(0x5eed5eedull);
    s.pacers = 2;
    std::uint64_t n = 0;
    for (std::uint64_t r = 0; r < switchback::kFlights; ++r) {
        for (std::uint64_t lane = 0; lane < switchback::lanes(r); ++lane) {
            for (std::uint64_t k = 0; k < switchback::kTreads; ++k)
                s.touch({r, lane, k}, 20000 + 37 * n++);
        }
    }
    const Boxed<switchback::State> game(s);
    frames(state, replica_of(Kind::Switchback, game), 24000);
    state.counters["burn"] = static_cast<double>(s.burn.size());
}
BENCHMARK(BM_SwitchbackSceneEveryTreadBurnt);

// The guide of sixteen runners, each on the long straight where the sweeper probe runs.
void BM_CircuitHint16(benchmark::State& state) {
    circuit::State s = circuit::State::make(0);
    std::vector<Pawn> pawns;
    for (std::uint32_t id = 1; id <= 16; ++id) {
        s.line[id] = 10;
        Pawn p;
        p.id = id;
        p.present = true;
        p.grounded = true;
        p.pos = {18.0f - 0.05f * static_cast<float>(id), 3.0f, -25.5f};
        pawns.push_back(p);
    }
    std::uint64_t t = 20000;
    for (auto _ : state) {
        for (const Pawn& p : pawns) {
            const Guide g = s.hint(t, p, pawns);
            benchmark::DoNotOptimize(g);
        }
        t += 50;
    }
}
BENCHMARK(BM_CircuitHint16);

}  // namespace
}  // namespace kovali_gameplay::show
