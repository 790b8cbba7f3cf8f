// The mission mirror per update: `observe` of a full feed (caps reached, a 16 KiB stage view)
// beside decoding the same update from the wire; and the open jobs panel on frames where
// nothing changes, which must rewrite no line.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/app/app.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "../support/ui_frames.hpp"
#include "kovali/missions/jobs.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;

// The title is filled with 'a' until the whole document is exactly `bytes` long. `bytes` must be
// no less than the fixed head and tail together, because the subtraction is unsigned.
std::string stage_view(std::size_t bytes) {
    const std::string head = R"({"id":"rooftop_run","title":")";
    const std::string tail =
        R"(","duration_ms":150000,"remaining_ms":148800,"show":{"t":1200,"live":true,)"
        R"("origin":[1,2,3],"ground":0,"state":{"next":1},"pawns":[],"fx":[],"banner":""}})";
    return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
}

// Builds one update that the benchmarks below share, so observing and decoding are timed on the
// same content.
protocol::MissionUpdate full_update() {
    protocol::MissionUpdate update;
    update.player_id = 1;
    update.phase = "active";
    update.view_json = stage_view(16'384);
    // Four more than the 16 sites that the observe benchmark expects to find afterwards, so
    // cutting the list is part of the measured work.
    for (int i = 0; i < 20; ++i) {
        protocol::MissionSite site;
        site.mission_id = "mission_" + std::to_string(i);
        site.title = "Mission title " + std::to_string(i);
        site.summary = std::string(120, 's');
        site.door_x = static_cast<float>(i);
        update.sites.push_back(std::move(site));
    }
    for (int i = 0; i < 40; ++i) {
        protocol::ShopOffer offer;
        offer.item_id = "item_" + std::to_string(i);
        offer.title = "Offer " + std::to_string(i);
        offer.description = std::string(100, 'd');
        offer.price = 10 + i;
        update.offers.push_back(std::move(offer));
    }
    for (int i = 0; i < 10; ++i)
        update.boosts.push_back({"Boost " + std::to_string(i), 60});
    for (int i = 0; i < 10; ++i)
        update.job_offers.push_back(
            {"job_" + std::to_string(i), "Job", std::string(80, 'j'), "40"});
    for (std::uint32_t i = 0; i < 40; ++i)
        update.air_pads.push_back({.id = i, .name = "Pad"});
    update.crew = {2, 3, 4, 5, 6};
    // The panel benchmark clears this job again after observing the update.
    update.job = protocol::JobStatus{.job = "courier", .title = "Courier", .has_task = true};
    update.code = "BOUGHT";
    return update;
}

// `observe` takes the update by move, so each pass needs a copy of its own, made while the clock
// is paused. The mirror is kept between passes: from the second on, the update meets a mirror that
// has already observed the same content.
void BM_MissionObserveFull(benchmark::State& state) {
    const protocol::MissionUpdate update = full_update();
    kovali::MissionState mirror;
    for (auto _ : state) {
        state.PauseTiming();
        protocol::MissionUpdate copy = update;
        state.ResumeTiming();
        mirror.observe(std::move(copy), 1.0);
        benchmark::DoNotOptimize(mirror.sites.data());
    }
    // Checked once after the loop, so that an update which was not taken is reported as an error
    // and not as a fast time.
    if (mirror.sites.size() != 16 || !mirror.view)
        state.SkipWithError("the update was not mirrored");
}
BENCHMARK(BM_MissionObserveFull)->Unit(benchmark::kMicrosecond);

// The update is encoded once before the loop, so only decoding and the release of the decoded
// value are timed. The byte count turns that time into a throughput of wire data.
void BM_MissionDecodeFull(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = full_update().encode_to_vec();
    for (auto _ : state) {
        auto decoded = protocol::MissionUpdate::decode(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MissionDecodeFull)->Unit(benchmark::kMicrosecond);

void BM_JobsPanelOpenIdle(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(engine::input::ButtonInput<engine::input::KeyCode>{});
    app.insert_resource(engine::time::RealTime{});
    // Both asset stores are built on this one handle core.
    const auto core = std::make_shared<engine::asset::detail::HandleCore>();
    app.insert_resource(engine::asset::Assets<engine::mesh::Mesh>(core));
    app.insert_resource(engine::asset::Assets<engine::mesh::StandardMaterial>(core));
    kovali::WorldState world;
    world.world_ready = true;
    kovali::MissionState mission;
    // The state is filled before it is moved into the app. The update brings a running job, so the
    // reset has to come after `observe`; it leaves the panel with offers and no current job.
    mission.observe(full_update(), 0.0);
    mission.job.reset();
    app.insert_resource(std::move(world));
    app.insert_resource(std::move(mission));
    app.insert_resource(kovali::JobsUi{.open = true});
    engine::window::Window window;
    window.focused = true;
    app.world().spawn(std::move(window));
    app.add_plugins(kovali::JobsPlugin{});
    ui_frames::start(state, app);
    // The timed frames run inside `measure`, which returns the number of text rewrites; any value
    // but 0 fails the benchmark.
    if (ui_frames::measure(state, app) != 0)
        state.SkipWithError("an unchanged open panel rewrote a line");
}
BENCHMARK(BM_JobsPanelOpenIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
