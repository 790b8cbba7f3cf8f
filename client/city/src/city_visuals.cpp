// The city visuals plugin and the one background load of the optional reflection captures.
#include "kovali/city/city_visuals.hpp"

#include <fmt/format.h>

#include <engine/log/log.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/kernel/core.hpp"
#include "kovali/kernel/fatal.hpp"

namespace kovali::city_visuals {

namespace {

constexpr std::string_view log_target = "kovali::city_visuals";

}  // namespace

// Starts the load on the IO pool and returns without waiting; poll_reflections collects the
// result. Nothing happens if a reflection set is already present.
void start_reflections(ecs::Res<Settings> settings, ecs::Res<engine::tasks::IoTaskPool> io,
                       ecs::ResMut<ReflectionRuntime> runtime,
                       ecs::ResMut<CityVisualsStats> stats) {
    if (runtime->set) {
        return;
    }
    const auto root = core::current_asset_root(settings->config.assets);
    if (!root) {
        // An unresolved asset root ends here, unlike missing captures, which only change the
        // status. The code below dereferences root, so this call must not return.
        crash_handling::fatal(root.error());
    }
    const std::filesystem::path city_root = *root / "city";
    stats->reflections = reflections_loading;
    // Replacing a load still in flight drops, and so cancels, it.
    runtime->task =
        (*io)->spawn([city_root] { return city_reflections::load_optional(city_root); });
}

// Takes the result of the background load when it is there, and returns early on frames with no
// task or an unfinished one.
void poll_reflections(ecs::ResMut<ReflectionRuntime> runtime, ecs::ResMut<CityVisualsStats> stats) {
    if (!runtime.read().task) {
        return;
    }
    // The result has three layers: an empty optional means still running, an error means invalid
    // captures, and a success holding nothing means there are none.
    std::optional<LoadResult> result = runtime->task->poll();
    if (!result) {
        return;
    }
    // Dropping the finished task makes later frames leave at the first check. The result has
    // already been moved into a local.
    runtime->task.reset();
    if (!*result) {
        engine::log::warn(log_target, "Optional city reflections unavailable: {}", result->error());
        stats->reflections = reflections_invalid;
    } else if (!result->value()) {
        stats->reflections = reflections_absent;
    } else {
        auto set = std::make_shared<const ReflectionSet>(std::move(*result->value()));
        // The count must be read before set is moved into the runtime, which leaves the local
        // pointer null. Four probes read as "4 local captures".
        stats->reflections = fmt::format("{} local captures", set->probes.size());
        runtime->set = std::move(set);
    }
}

// Each resource is inserted only when absent, so values the application set up beforehand are
// kept.
void CityVisualsPlugin::build(engine::app::App& app) {
    ecs::World& world = app.world();
    if (!world.contains_resource<AccentBudget>()) {
        app.insert_resource(AccentBudget{});
    }
    if (!world.contains_resource<CityVisualsStats>()) {
        app.insert_resource(CityVisualsStats{});
    }
    if (!world.contains_resource<ReflectionRuntime>()) {
        app.insert_resource(ReflectionRuntime{});
    }
    // The capture load and the mixes run on the engine's pools.
    if (!world.contains_resource<engine::tasks::IoTaskPool>() ||
        !world.contains_resource<engine::tasks::ComputeTaskPool>()) {
        app.add_plugins(engine::tasks::TaskPoolPlugin{});
    }
    app.add_systems(engine::app::Startup,
                    ecs::system<&start_reflections>().in_set<CityVisualsSet>());
    app.add_systems(engine::app::Update,
                    ecs::system<&configure_city_materials>().in_set<CityVisualsSet>());
    app.configure_sets(engine::app::PostUpdate,
                       ecs::set<engine::transform::TransformPropagateSet>());
    // Polling comes first in the chain, so a set that arrives this frame is already in the runtime
    // when update_probes runs. The chain follows transform propagation so that it works with this
    // frame's world transforms.
    app.add_systems(
        engine::app::PostUpdate,
        ecs::chain(ecs::system<&poll_reflections>(), ecs::system<&configure_transmission>(),
                   ecs::system<&discover_accents>(), ecs::system<&update_accents>(),
                   ecs::system<&update_probes>())
            .after<engine::transform::TransformPropagateSet>()
            .in_set<CityVisualsSet>());
}

}  // namespace kovali::city_visuals
