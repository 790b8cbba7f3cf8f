/*
 * Writes the one size limit into the mesh allocator's settings as both the largest slab and the
 * large-mesh threshold. The settings resource must exist before build runs, because build edits it
 * and does not create it.
 */
#include "kovali/world/portable_mesh_buffers.hpp"

#include <engine/ecs/type_id.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/mesh_allocator.hpp>

#include "kovali/kernel/fatal.hpp"

namespace kovali {

void PortableMeshBuffers::build(engine::app::App& app) {
    using engine::render::MeshAllocatorSettings;
    // Taken for writing: the resource is marked changed.
    auto* settings = app.world().get_resource_mut<MeshAllocatorSettings>();
    if (settings == nullptr)
        crash_handling::fatal(
            engine::ecs::missing_resource_message(engine::ecs::type_name<MeshAllocatorSettings>()));
    settings->max_slab_size = portable_slab_limit;
    settings->large_threshold = portable_slab_limit;
}

}  // namespace kovali
