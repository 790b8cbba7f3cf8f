// A full simulated show of 180 s: 3600 steps of sixteen bodies against the stage's solid boxes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace kovali_gameplay::show {
namespace {

// A stage of 64 floor tiles, 8 walls and 4 rising steps; every player is sent around a circle
// and asked to jump now and then. Nobody is eliminated: the show runs to its play time.
struct Circuit {
    std::uint64_t seed;

    static Circuit make(std::uint64_t seed) { return Circuit{seed}; }
    Stage stage() const { return Stage{20.0f, -10.0f, false, false, false, false, false}; }
    void tick(World&) {}
    void scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
        for (std::uint32_t k = 0; k < 64; ++k) {
            props.tile(k,
                       {static_cast<float>(k % 8) * 5.0f - 17.5f, 0.0f,
                        static_cast<float>(k / 8) * 5.0f - 17.5f},
                       2.47f, 2.47f);
        }
        for (std::uint32_t w = 0; w < 8; ++w) {
            const float a = static_cast<float>(w) * 0.785398f;
            props.wall(100 + w, 14.0f * std::cos(a), 14.0f * std::sin(a), 0.0f, 0.4f, 1.5f, 2.0f);
        }
        const float lift = static_cast<float>(t % 4000) / 4000.0f;
        for (std::uint32_t s = 0; s < 4; ++s) {
            props.platform(200 + s, {static_cast<float>(s) * 3.0f - 4.5f, 0.3f + 0.3f * lift, 0.0f},
                           1.0f, 1.0f, 0.3f);
        }
    }
    Guide hint(std::uint64_t t, const Pawn& p, std::span<const Pawn>) const {
        const float a =
            static_cast<float>(t % 20000) / 20000.0f * 6.2831855f + static_cast<float>(p.id);
        return {Vec3{10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)}, (t / 50 + p.id) % 40 == 0};
    }
    std::string banner(std::uint64_t) const { return "circuit"; }
};

}  // namespace
}  // namespace kovali_gameplay::show

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::Circuit> {
    static constexpr std::string_view name = "Circuit";
    static constexpr auto fields =
        std::make_tuple(field("seed", &kovali_gameplay::show::Circuit::seed));
};

namespace kovali_gameplay::show {
namespace {

void BM_SimFullShow180s(benchmark::State& state) {
    static const games::Registry registry =
        games::registry().with(Kind::Courier, games::entry<Circuit>());
    const sim::Policy policy = [](std::uint32_t) { return sim::Steer::Auto(); };
    for (auto _ : state) {
        sim::Sim run(Kind::Courier, 9, 16, registry);
        run.run(policy);
        benchmark::DoNotOptimize(run.t);
        state.counters["steps"] = static_cast<double>(run.t / sim::Sim::kStepMs);
    }
}
BENCHMARK(BM_SimFullShow180s)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kovali_gameplay::show
