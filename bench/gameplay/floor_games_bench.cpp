// The failing-floor show games at their heaviest: the client draws Collapse with every tile
// warning and Afterimage with sixteen full trails each frame (16.7 ms); the server ticks
// Afterimage and guides its sixteen players every 50 ms step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kovali/gameplay/show/afterimage.hpp"
#include "kovali/gameplay/show/collapse.hpp"
#include "show_bench_support.hpp"

namespace kovali_gameplay::show {
namespace {

using bench_support::draw;
using bench_support::Snapshot;
using bench_support::tick_and_hint;

// All 300 tiles in the middle of their warnings, touched and failing ones mixed.
Snapshot collapse_all_warning() {
    constexpr std::uint64_t kAt = 40000;
    collapse::State s = collapse::State::make(5);
    for (std::size_t i = 0; i < collapse::kTiles; ++i)
        s.marks[i] = static_cast<std::uint32_t>((kAt - 300 - i) * 2 + (i % 2));
    Live live(std::make_unique<Boxed<collapse::State>>(s));
    return {Kind::Collapse, std::move(live), kAt, 5};
}

// Sixteen players running side by side, 2.2 m apart, each with a zigzag trail of 40 points
// spanning the last 11.7 s.
Snapshot afterimage_full_trails() {
    constexpr std::uint64_t kAt = 64000;
    afterimage::State s = afterimage::State::make(5);
    s.limit = 40;
    std::vector<Pawn> pawns;
    for (std::uint32_t j = 0; j < 16; ++j) {
        afterimage::Trail trail{static_cast<std::uint8_t>(j), 0, {}, {}};
        const float z = -16.5f + 2.2f * static_cast<float>(j);
        for (std::uint64_t k = 0; k < 40; ++k) {
            const float x = -17.0f + 34.0f * static_cast<float>(k) / 39.0f;
            trail.p.list.push_back(
                afterimage::Point::at({x, z + (k % 2 == 0 ? 0.3f : -0.3f)}, kAt - 300 * (39 - k)));
        }
        s.trails[j + 1] = trail;
        s.signal[j + 1] = 1.0f;
        Pawn p;
        p.id = j + 1;
        p.pos = {17.0f, 0.0f, z};
        p.vel = {6.0f, 0.0f, 0.0f};
        p.present = true;
        p.grounded = true;
        pawns.push_back(p);
    }
    Live live(std::make_unique<Boxed<afterimage::State>>(s));
    for (const Pawn& p : pawns)
        live.enrol(p.id);
    live.pawns = pawns;
    return {Kind::Afterimage, std::move(live), kAt, 5};
}

void BM_CollapseSceneEveryTileWarning(benchmark::State& state) {
    draw(state, collapse_all_warning());
}
BENCHMARK(BM_CollapseSceneEveryTileWarning);

void BM_AfterimageScene16FullTrails(benchmark::State& state) {
    draw(state, afterimage_full_trails());
}
BENCHMARK(BM_AfterimageScene16FullTrails);

// One server step: every player checked against some 600 wall segments, then guided.
void BM_AfterimageTickAndHint16(benchmark::State& state) {
    tick_and_hint(state, afterimage_full_trails());
}
BENCHMARK(BM_AfterimageTickAndHint16);

}  // namespace
}  // namespace kovali_gameplay::show
