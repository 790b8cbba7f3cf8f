// The sky course show games against their budgets: the client draws a restored stage every frame
// (16.7 ms), the server ticks and guides sixteen players every 50 ms step. Drop Shaft rebuilds
// its holes from the seed in every draw and every guide.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "kovali/gameplay/show/vertigo.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::late;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// Sixteen players spread over the floors of the shaft.
const Snapshot& drop_shaft_at_12s() {
    static const Snapshot s = late(Kind::DropShaft, 12000);
    return s;
}

// The course during its first gust: streaks on every span, sweepers under way.
const Snapshot& vertigo_in_a_gust() {
    static const Snapshot s = late(Kind::Vertigo, vertigo::State::make(3).gust.at + 100);
    return s;
}

void BM_DropShaftSceneAt12s(benchmark::State& state) {
    draw(state, drop_shaft_at_12s());
}
BENCHMARK(BM_DropShaftSceneAt12s);

void BM_DropShaftTickAndHintSixteen(benchmark::State& state) {
    tick_and_hint(state, drop_shaft_at_12s());
}
BENCHMARK(BM_DropShaftTickAndHintSixteen);

void BM_VertigoSceneInAGust(benchmark::State& state) {
    draw(state, vertigo_in_a_gust());
}
BENCHMARK(BM_VertigoSceneInAGust);

void BM_VertigoTickAndHintSixteen(benchmark::State& state) {
    tick_and_hint(state, vertigo_in_a_gust());
}
BENCHMARK(BM_VertigoTickAndHintSixteen);

}  // namespace
}  // namespace kovali_gameplay::show
