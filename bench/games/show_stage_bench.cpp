// The show stage per frame: drawing 100, 500 and 2,000 props against a 16.7 ms frame (with
// the number of assets a steady stage creates, which must be 0), the solid-box ray over 500
// boxes, and the keep test and rebuild on 64 and 256 KiB saved states.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "kovali/shows/show_visuals.hpp"
#include "support/props_game.hpp"
#include "support/show_fixtures.hpp"

namespace {

namespace sv = kovali::show_visuals;
namespace shape = kovali_gameplay::shape;

// A mixed stage of n props on a grid, moved by `shift` metres.
std::vector<show_test::Row> stage_rows(std::size_t n, float shift) {
    static constexpr std::uint8_t shapes[] = {shape::box,   shape::tile,  shape::beam, shape::orb,
                                              shape::gem,   shape::disc,  shape::ring, shape::flag,
                                              shape::drone, shape::column};
    std::vector<show_test::Row> rows;
    for (std::size_t i = 0; i < n; ++i) {
        show_test::Row row;
        row.id = static_cast<std::uint32_t>(i);
        row.shape = shapes[i % std::size(shapes)];
        row.at = {static_cast<float>(i % 50) * 3.0F + shift, 1.0F,
                  static_cast<float>(i / 50) * 3.0F};
        row.to = {row.at.x, 4.0F, row.at.z + 2.0F};
        row.solid = row.shape == shape::box || row.shape == shape::tile;
        row.color = 0x19d3ff + static_cast<std::uint32_t>(i % 4);
        rows.push_back(row);
    }
    return rows;
}

// Frames of a drawn stage: the view kept, the clock running, every part's transform written.
void DrawStage(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    show_test::ShowApp app{show_test::props_rules()};
    show_test::show_round(app.arcade(), show_test::props_view(stage_rows(n, 0.0F)), 4, "round-1",
                          show_test::props_id);
    app.frame(0.016);
    app.frame(0.016);
    const std::size_t materials = app.materials();
    for (auto _ : state)
        app.frame(0.016);
    state.counters["parts"] = static_cast<double>(app.stage().parts.size());
    state.counters["new_assets"] = static_cast<double>(app.materials() - materials);
}
BENCHMARK(DrawStage)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A server update every frame: the stage rebuilt from a view whose props all moved.
void DrawStageMoving(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    show_test::ShowApp app{show_test::props_rules()};
    std::vector<kovali_gameplay::ShowView> views;
    for (int i = 0; i < 8; ++i)
        views.push_back(show_test::props_view(stage_rows(n, 0.1F * static_cast<float>(i)),
                                              1000 + 16 * static_cast<std::uint64_t>(i)));
    show_test::show_round(app.arcade(), views[0], 4, "round-1", show_test::props_id);
    app.frame(0.016);
    const std::size_t materials = app.materials();
    std::size_t i = 0;
    for (auto _ : state) {
        app.arcade().view->show = views[++i % views.size()];
        app.frame(0.016);
    }
    state.counters["new_assets"] = static_cast<double>(app.materials() - materials);
}
BENCHMARK(DrawStageMoving)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void RayOver500Boxes(benchmark::State& state) {
    kovali::ShowStage stage;
    for (int i = 0; i < 500; ++i)
        stage.solids.push_back(
            {glm::vec3(static_cast<float>(i % 25) * 4.0F, 0.0F, static_cast<float>(i / 25) * 4.0F),
             glm::vec3(1.5F)});
    const glm::vec3 direction = glm::normalize(glm::vec3(1.0F, -0.05F, 0.7F));
    for (auto _ : state)
        benchmark::DoNotOptimize(stage.ray({-5.0F, 0.5F, -3.0F}, direction, 200.0F));
}
BENCHMARK(RayOver500Boxes);

// A probe state padded to about `bytes`, and the same state written with another member order.
kovali_gameplay::ShowView padded_view(std::size_t bytes) {
    auto view = show_test::probe_view(3000);
    auto json = nlohmann::json::parse(view.state.text);
    const std::size_t have = view.state.text.size();
    json["pad"] = std::vector<std::uint8_t>(bytes > have ? (bytes - have) / 4 : 0, 200);
    view.state.text = json.dump();
    return view;
}

void KeepTestEqualText(benchmark::State& state) {
    const auto view = padded_view(static_cast<std::size_t>(state.range(0)) * 1024);
    const auto copy = view.state;
    for (auto _ : state)
        benchmark::DoNotOptimize(sv::same_state(view.state, copy));
    state.counters["bytes"] = static_cast<double>(view.state.text.size());
}
BENCHMARK(KeepTestEqualText)->Arg(64)->Arg(256);

void KeepTestReordered(benchmark::State& state) {
    const auto view = padded_view(static_cast<std::size_t>(state.range(0)) * 1024);
    auto json = nlohmann::json::parse(view.state.text);
    nlohmann::ordered_json reversed;
    for (auto it = json.rbegin(); it != json.rend(); ++it)
        reversed[it.key()] = *it;
    const kovali_gameplay::json::RawJson other{reversed.dump()};
    for (auto _ : state)
        benchmark::DoNotOptimize(sv::same_state(view.state, other));
}
BENCHMARK(KeepTestReordered)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void Rebuild(benchmark::State& state) {
    const auto view = padded_view(static_cast<std::size_t>(state.range(0)) * 1024);
    const auto rules = show_test::probe_rules();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kovali_gameplay::show::Replica::create(show_test::probe_kind, view, rules.games));
}
BENCHMARK(Rebuild)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
