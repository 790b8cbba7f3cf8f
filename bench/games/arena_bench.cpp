// The arena and street-fight presentation per frame against a 16.7 ms frame: the course at 96
// objects with the badges of 64 agents, and the marks of 100 fighters. The `churn` counter is
// the number of entities a steady frame spawned or despawned, which must be 0.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include <engine/asset/asset_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/shows/street_fight_visuals.hpp"
#include "support/arena_app.hpp"

namespace {

// Counts every entity in the world, whatever its components. The benchmarks compare a count before
// the loop with one after it, so churn is the net change over the whole run.
std::size_t entities(engine::ecs::World& world) {
    return engine::ecs::Query<engine::ecs::Entity>(world).count();
}

// 96 objects of every style and 64 agents with badges, each with an avatar.
void CourseAndBadges(benchmark::State& state) {
    arena_test::ArenaApp app;
    kovali_gameplay::ArenaView view;
    static const char* roles[] = {"platform", "crystal", "button", "hazard", "water", "lantern"};
    for (int i = 0; i < 96; ++i) {
        // A grid of 12 columns and 8 rows, 3 apart: object 95 is in column 11 and row 7, at x 33
        // and z 21.
        const auto at = kovali_gameplay::Vec3{static_cast<float>(i % 12) * 3.0F, 0.5F,
                                              static_cast<float>(i / 12) * 3.0F};
        const char* role = roles[i % 6];
        // Index 0 of roles is the platform, so this test and the order of that array belong
        // together: 16 objects become blocks and the other 80 become spheres that carry their
        // role.
        auto o = i % 6 == 0 ? arena_test::block("o" + std::to_string(i), at, {1, 0.5F, 1})
                            : arena_test::object("o" + std::to_string(i), "sphere", at,
                                                 {0.4F, 0.4F, 0.4F}, 0xFF5DCD, false, role);
        view.objects.push_back(std::move(o));
    }
    for (std::uint32_t id = 1; id <= 64; ++id) {
        // Odd and even ids differ in both role and flag, which gives 32 agents of each sort. The
        // avatar added below uses the same id as the agent.
        view.agents.push_back(arena_test::agent(id, id % 2 == 0 ? "it" : "runner", id % 2 == 1,
                                                kovali_gameplay::Vec3{1, 2, 3}));
        app.player(id, {static_cast<float>(id), 0, 0});
    }
    app.arcade().joined = true;
    app.round(view, "crystal_courier");
    // Two frames run before the first count, so that entities created while the course and badges
    // are set up do not appear as churn.
    app.frame();
    app.frame();
    const std::size_t before = entities(app.world());
    for (auto _ : state)
        app.frame();
    // These two counts show that the stage was really populated; a low frame time means little if
    // they are near zero.
    state.counters["course"] = static_cast<double>(app.course_count());
    state.counters["badges"] = static_cast<double>(app.badges().size());
    // Both counts are cast before the subtraction: they are unsigned, and a drop in entities would
    // otherwise wrap to a huge number instead of giving a negative churn.
    state.counters["churn"] =
        static_cast<double>(entities(app.world())) - static_cast<double>(before);
}
BENCHMARK(CourseAndBadges)->Unit(benchmark::kMillisecond);

// 100 hurt, half of them police under arrest: five marks each, moved every frame.
void FighterMarks(benchmark::State& state) {
    engine::app::App app;
    app.add_plugins(engine::asset::AssetPlugin{}, engine::transform::TransformPlugin{},
                    engine::mesh::MeshPlugin{});
    // The clock is a plain resource here, and the loop below moves it by hand.
    app.insert_resource(engine::time::Time{});
    kovali::WorldState world;
    world.world_ready = true;
    // The fighters have ids 0 to 99, so 1000 makes none of them the local player.
    world.local_player = 1000;
    app.insert_resource(std::move(world));
    app.add_plugins(kovali::StreetFightVisualsPlugin{});
    for (std::uint32_t id = 0; id < 100; ++id) {
        kovali::Player player;
        player.id = id;
        player.name = "P" + std::to_string(id);
        kovali::Fighter fighter;
        fighter.health = 0.4F;
        // Even ids are police with an arrest half done, odd ids are only hurt, so there are 50 of
        // each.
        fighter.arrest = id % 2 == 0 ? 0.5F : 0.0F;
        fighter.law = id % 2 == 0;
        app.world().spawn(std::move(player), fighter,
                          engine::transform::Transform::from_xyz(static_cast<float>(id), 0, 0));
    }
    app.update();
    app.update();
    const std::size_t before = entities(app.world());
    for (auto _ : state) {
        // The clock moves before the update, so each pass sees a new time, as a real frame does;
        // with a still clock, anything animated by time would stand still.
        app.world().resource_mut<engine::time::Time>().advance_by(std::chrono::milliseconds(16));
        app.update();
    }
    state.counters["marks"] = static_cast<double>(
        engine::ecs::Query<const kovali::street_fight_visuals::Mark&>(app.world()).count());
    state.counters["churn"] =
        static_cast<double>(entities(app.world())) - static_cast<double>(before);
}
BENCHMARK(FighterMarks)->Unit(benchmark::kMillisecond);

}  // namespace
