/*
 * Chooses the thread counts and inserts each pool only if the world has none yet.
 */
#include <engine/tasks/task_pool_plugin.hpp>

#include <algorithm>
#include <thread>

namespace engine::tasks {

void TaskPoolPlugin::build(app::App& app) {
    // hardware_concurrency may return 0; raising it to 1 keeps cores - 1 from wrapping around. 8
    // cores give 7 compute threads, 1 core gives 1.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t io = io_threads_ ? io_threads_ : 4;
    const std::size_t compute =
        compute_threads_ ? compute_threads_ : std::max<std::size_t>(1, cores - 1);
    ecs::World& world = app.world();
    if (!world.contains_resource<IoTaskPool>()) {
        world.insert_resource(IoTaskPool{std::make_unique<TaskPool>(io)});
    }
    if (!world.contains_resource<ComputeTaskPool>()) {
        world.insert_resource(ComputeTaskPool{std::make_unique<TaskPool>(compute)});
    }
}

}  // namespace engine::tasks
