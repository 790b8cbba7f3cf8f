// The show overlay and the narration voice per frame against a 16.7 ms frame: a settled
// overlay frame in a running show with eight pawns (with the number of slotted nodes it
// wrote, which must be 0), the slot table alone, and an idle voice frame.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/ecs/schedule.hpp>
#include <engine/time/time.hpp>

#include "kovali/shows/game_narration.hpp"
#include "kovali/shows/show_hud.hpp"
#include "support/show_fixtures.hpp"

namespace {

namespace hud = kovali::show_hud;

std::vector<kovali_gameplay::Pawn> pawns() {
    std::vector<kovali_gameplay::Pawn> out;
    for (std::uint32_t i = 1; i <= 8; ++i) {
        kovali_gameplay::Pawn p;
        p.id = i;
        // The product is taken first, then the remainder: ids 1 to 8 score 2, 4, 1, 3, 0, 2, 4 and
        // 1. The order by score differs from the order by id, and there are ties.
        p.score = static_cast<std::int64_t>(i * 7 % 5);
        p.goal = kovali_gameplay::Vec3{3, 0, 4};
        out.push_back(p);
    }
    return out;
}

// Running total that the count system adds to in each frame and the benchmark reads after its
// loop.
struct Changes {
    std::size_t n = 0;
};
// The filter accepts a slot when its visibility or its node changed, so one with both changed in a
// frame still counts once.
void count(engine::ecs::ResMut<Changes> changes,
           engine::ecs::Query<const hud::Slot&,
                              engine::ecs::Or<engine::ecs::Changed<engine::ui::UiVisibility>,
                                              engine::ecs::Changed<engine::ui::Node>>>
               nodes) {
    std::size_t n = 0;
    for ([[maybe_unused]] const hud::Slot& slot : nodes)
        ++n;
    changes->n += n;
}

void SettledHudFrame(benchmark::State& state) {
    show_test::ShowApp app;
    kovali_gameplay::ShowView view;
    view.pawns = pawns();
    show_test::show_round(app.arcade(), std::move(view), 4);
    // Set after show_round, so these values are the ones the frames see, whatever that helper
    // wrote.
    app.arcade().round.game_id = show_test::probe_id;
    app.arcade().local_player = 1;
    app.arcade().joined = true;
    app.app().insert_resource(Changes{});
    app.app().add_systems(engine::app::Update, engine::ecs::system<&count>());
    app.frame(0.016);
    app.frame(0.016);
    // The frames above build the overlay, which changes many nodes. Clearing the total after them
    // and before the loop leaves only changes made by settled frames.
    app.world().resource_mut<Changes>().n = 0;
    for (auto _ : state)
        app.frame(0.016);
    // This is the total over all passes, not an average, so one stray write in thousands of frames
    // still shows.
    state.counters["changed_nodes"] = static_cast<double>(app.world().resource<Changes>().n);
}
BENCHMARK(SettledHudFrame)->Unit(benchmark::kMicrosecond);

// Calls compose directly, with no app or schedule around it, so the time is that of the slot table
// alone.
void Compose(benchmark::State& state) {
    support::MirroredWorld world = show_test::ready_world();
    kovali_gameplay::ShowView view;
    view.pawns = pawns();
    show_test::show_round(world.arcade, std::move(view), 4);
    world.arcade.round.game_id = show_test::probe_id;
    world.arcade.local_player = 1;
    world.arcade.joined = true;
    // The ids match those of the pawns, so each pawn has a player entry.
    std::vector<hud::PlayerSpot> players;
    for (std::uint32_t i = 1; i <= 8; ++i)
        players.push_back({i, "Resident", {0, 0, 0}});
    // Declared outside the loop, so anything compose stores in it carries over to the next pass,
    // as it would from frame to frame.
    std::optional<std::uint64_t> last;
    for (auto _ : state) {
        hud::Frame frame = hud::compose(
            {world, world.arcade, world.mission, 1000.0, 0.0, players, glm::mat3(1.0F), false},
            last);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(Compose)->Unit(benchmark::kMicrosecond);

// The round is the one ready_world supplies, with no show set up on it. One update runs before the
// loop, which keeps first-run work out of the timing.
void IdleVoiceFrame(benchmark::State& state) {
    engine::app::App app;
    app.insert_resource(engine::time::RealTime{});
    support::insert_mirrored(app, show_test::ready_world());
    app.add_plugins(kovali::GameNarrationPlugin{});
    (void)app.update();
    for (auto _ : state) {
        // Nothing else moves this clock, so without the step every update would see the same
        // moment.
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::milliseconds(16));
        (void)app.update();
    }
}
BENCHMARK(IdleVoiceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
