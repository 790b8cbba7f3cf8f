// Set-ups the show game benchmarks share: a show of sixteen players brought to a late moment, its
// stage drawn frame by frame as a client does, and one server step of tick and guides.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/live.hpp"
#include "kovali/gameplay/show/replica.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay::show::bench_support {

struct Snapshot {
    Kind kind;
    Live live;
    std::uint64_t t;
    std::uint64_t seed;
};

// Sixteen players on their own guides, until `until` or the end of the show if it ends before.
inline Snapshot late(Kind kind, std::uint64_t until, std::uint64_t seed = 3) {
    const sim::Policy automatic = [](std::uint32_t) { return sim::Steer::Auto(); };
    sim::Sim s(kind, seed, 16);
    while (s.t < until && s.playing() > 0)
        s.step(automatic);
    return {kind, *s.session.live, s.t, seed};
}

// Sixteen players walking circles of radius `inner + spacing * id` on the deck, ticked every
// 50 ms up to `until`, or up to the first tick after which `stop` holds.
inline Snapshot circling(Kind kind, std::uint64_t seed, std::uint64_t until, float inner,
                         float spacing, const std::function<bool(const Live&)>& stop = {}) {
    auto live = Live::create(kind, seed);
    for (std::uint32_t id = 1; id <= 16; ++id)
        live->enrol(id);
    std::uint64_t now = 0;
    for (;; now += 50) {
        std::vector<std::pair<std::uint32_t, Vec3>> positions;
        for (std::uint32_t id = 1; id <= 16; ++id) {
            const float a = static_cast<float>(now) / 3000.0f + static_cast<float>(id);
            const float r = inner + spacing * static_cast<float>(id);
            positions.emplace_back(id, Vec3{r * std::cos(a), 0.0f, r * std::sin(a)});
        }
        live->tick(now, 50, seed, kind.spec().duration_ms, positions);
        if (now + 50 > until || (stop && stop(*live)))
            break;
    }
    return {kind, *std::move(live), now, seed};
}

// The stage restored from the snapshot's view, drawn at the frames between it and the next view.
inline void draw(benchmark::State& state, const Snapshot& s) {
    const auto replica = Replica::create(s.kind, s.live.view(s.t, true, sim::Sim::kOrigin));
    std::uint64_t t = s.t;
    std::size_t props = 0;
    for (auto _ : state) {
        const Scene scene = replica->scene(t, 1u);
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t + 16 > s.t + 250 ? s.t : t + 16;
    }
    state.counters["props"] = static_cast<double>(props);
    state.counters["show_ms"] = static_cast<double>(s.t);
}

// One server step after the snapshot: the tick, then the guide of each of the players.
inline void tick_and_hint(benchmark::State& state, const Snapshot& s) {
    const std::uint64_t t = s.t + 50;
    for (auto _ : state) {
        state.PauseTiming();
        auto mode = s.live.mode().boxed();
        std::vector<Pawn> pawns = s.live.pawns;
        Cmds cmds;
        state.ResumeTiming();
        World world({}, t, 50, s.seed, s.kind.spec().duration_ms, pawns, cmds, mode->d_stage());
        mode->d_tick(world);
        for (const Pawn& p : pawns) {
            const Guide guide = mode->d_hint(t, p, pawns);
            benchmark::DoNotOptimize(guide);
        }
    }
    state.counters["show_ms"] = static_cast<double>(s.t);
}

}  // namespace kovali_gameplay::show::bench_support
