// Drawing the stage: the client composes it every frame from its replica.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"

namespace kovali_gameplay {
namespace {

// A game that draws a fixed number of props of every builder, moving with the show time.
struct Crowd {
    // Number of props drawn, and the only field that is saved.
    std::uint32_t n;

    static Crowd make(std::uint64_t) { return Crowd{500}; }
    Stage stage() const { return Stage{30.0f, -10.0f, true, false, false, false, false}; }
    void tick(World&) {}
    // The index i serves as the prop's id and picks both its place and its builder. Rows hold 25
    // props 2.4 apart, so 500 fill 20 rows, and each of the five builders draws 100.
    void scene(std::uint64_t t, std::optional<std::uint32_t>, Scene& props) const {
        // One full turn every 10 s. The remainder is taken before the cast to float, so precision
        // does not suffer as t grows; t = 2500 gives a quarter turn.
        const float phase = static_cast<float>(t % 10000) / 10000.0f * 6.2831855f;
        for (std::uint32_t i = 0; i < n; ++i) {
            const float x = static_cast<float>(i % 25) * 2.4f - 29.0f;
            const float z = static_cast<float>(i / 25) * 2.4f - 29.0f;
            switch (i % 5) {
                case 0:
                    props.tile(i, {x, 0, z}, 1.2f, 1.2f).emissive = 0.25f;
                    break;
                case 1:
                    props.orb(i, {x, 1.0f + std::sin(phase + x), z}, 0.4f);
                    break;
                case 2:
                    // Undoes the scaling to radians, giving a fill from 0 up to 1: at t = 10850 it
                    // is 0.085.
                    props.disc(i, x, z, 0.0f, 1.0f).set_fill(phase / 6.2831855f);
                    break;
                case 3:
                    props.beam(i, {x, 1, z}, {x + 1, 3, z}, 0.1f);
                    break;
                default:
                    props.column(i, x, z, 0.0f, 3.0f, 0.3f);
                    break;
            }
        }
    }
    show::Guide hint(std::uint64_t, const Pawn&, std::span<const Pawn>) const { return {}; }
    std::string banner(std::uint64_t) const { return {}; }
};

}  // namespace
}  // namespace kovali_gameplay

// A specialisation must be declared in a namespace enclosing its template and before the first use
// that would instantiate it, so it stands between the two unnamed namespaces and ahead of
// Boxed<Crowd>.
template <>
struct kovali_gameplay::json::Record<kovali_gameplay::Crowd> {
    static constexpr std::string_view name = "Crowd";
    static constexpr auto fields = std::make_tuple(field("n", &kovali_gameplay::Crowd::n));
};

namespace kovali_gameplay {
namespace {

void BM_Compose500Props48Fx(benchmark::State& state) {
    const show::Boxed<Crowd> game(Crowd::make(0));
    std::vector<Fx> fx;
    // Starts run from 10000 to 10000 + 47 * 18 = 10846, just before the first frame at 10850. At
    // that frame the effects are between 850 and 4 ms old.
    for (std::uint64_t i = 0; i < 48; ++i) {
        fx.push_back(Fx{
            10000 + i * 18, i % 3 == 0 ? FxKind::shock : FxKind::blast, {0, 1, 0}, 3.0f, 0xff2d43});
    }
    std::uint64_t t = 10850;
    std::size_t props = 0;
    for (auto _ : state) {
        Scene scene = compose(game, t, std::nullopt, fx, 6.0f);
        // Read from the composed scene, so the counter reports what compose really put out instead
        // of the nominal 500.
        props = scene.props.size();
        benchmark::DoNotOptimize(scene);
        t = t == 10899 ? 10850 : t + 1;  // keep every effect inside its 900 ms
    }
    state.counters["props"] = static_cast<double>(props);
}
BENCHMARK(BM_Compose500Props48Fx);

}  // namespace
}  // namespace kovali_gameplay
