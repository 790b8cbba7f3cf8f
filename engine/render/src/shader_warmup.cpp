#include "shader_warmup.hpp"

namespace engine::render {

namespace {

std::uint8_t shadow_bit(const DrawItem& item) {
    return item.receives_shadows ? 1 : 2;
}

}  // namespace

void ShaderWarmup::plan(std::span<const DrawItem> items, const DrawList& drawn,
                        const ExtractInputs& view) {
    if (drawn_.size() < view.material_blends.size()) {
        drawn_.resize(view.material_blends.size(), 0);
    }
    const auto mark = [&](const DrawItem& item) {
        const std::uint32_t id = item.material.id;
        if (id >= drawn_.size() || (drawn_[id] & shadow_bit(item)) != 0) {
            return false;
        }
        drawn_[id] |= shadow_bit(item);
        return true;
    };
    for (const auto* list : {&drawn.opaque, &drawn.blended, &drawn.transmissive}) {
        for (std::uint32_t index : *list) {
            mark(items[index]);
        }
    }
    unseen_.opaque.clear();
    unseen_.blended.clear();
    unseen_.transmissive.clear();
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // Removed meshes keep an empty sphere.
        const bool has_mesh = item.mesh.id != 0 && item.mesh.id < view.mesh_bounds.size() &&
                              view.mesh_bounds[item.mesh.id].radius > 0.0F;
        if (!has_mesh || (item.render_layers & view.camera_layers) == 0 || !mark(item)) {
            continue;
        }
        const std::uint8_t blend = view.material_blends[item.material.id];
        (blend == 1   ? unseen_.blended
         : blend == 2 ? unseen_.transmissive
                      : unseen_.opaque)
            .push_back(i);
    }
    // One draw each: batches of one.
    for (auto [list, batches] : {std::pair{&unseen_.opaque, &unseen_.opaque_batches},
                                 std::pair{&unseen_.blended, &unseen_.blended_batches},
                                 std::pair{&unseen_.transmissive, &unseen_.transmissive_batches}}) {
        batches->clear();
        for (std::uint32_t k = 0; k < list->size(); ++k) {
            batches->push_back({k, 1});
        }
    }
}

void ShaderWarmup::forget(MaterialHandle material) {
    if (material.id < drawn_.size()) {
        drawn_[material.id] = 0;
    }
}

}  // namespace engine::render
