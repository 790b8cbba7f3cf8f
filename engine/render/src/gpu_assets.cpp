/*
 * Keeps the renderer's meshes, materials and textures in step with the asset stores of an ECS
 * world. sync reads the asset events since its last run, updates or removes what they touch, and
 * then installs the callbacks through which table_ uploads assets on demand. Converting a material
 * uploads the textures it names, cached in textures_ by image, while cube images for light probes
 * are cached in cubes_. A changed image empties its cache entries before the materials that use it
 * are converted again.
 */
#include "gpu_assets.hpp"

#include <fmt/format.h>

#include <engine/asset/asset_events.hpp>
#include <engine/asset/assets.hpp>
#include <engine/log/log.hpp>
#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/render/light_probe.hpp>
#include <engine/render/mesh_conversion.hpp>
#include <engine/render/render_error.hpp>
#include <engine/transform/transform.hpp>

namespace engine::render {

namespace {

namespace m = engine::mesh;

// An installed callback takes the error instead of the log, not as well as it.
void report(ecs::World& world, std::string message) {
    const auto* handler = world.get_resource<RenderErrorHandler>();
    if (handler != nullptr && handler->callback) {
        handler->callback({RenderErrorKind::Validation, std::move(message)});
        return;
    }
    log::error("engine::render", "render error: {}", message);
}

// Null both when the world has no store for T and when the store gives nothing for the id.
template <class T>
const T* asset_of(ecs::World& world, asset::AssetId<T> id) {
    const auto* store = world.get_resource<asset::Assets<T>>();
    return store != nullptr ? store->get(id) : nullptr;
}

// Calls `f` with each event of type T written since the cursor's last read.
template <class T, class F>
void for_each_event(ecs::World& world, ecs::MessageCursor& cursor, F f) {
    const auto* messages = world.get_resource<ecs::Messages<asset::AssetEvent<T>>>();
    if (messages == nullptr) {
        return;
    }
    for (const asset::AssetEvent<T>& event : ecs::MessageReader(messages, &cursor).read()) {
        f(event);
    }
}

// Decides which materials refresh_materials converts again, so a texture slot missing from this
// list would keep its old texture after the image changes. Empty slots are skipped.
bool samples(const m::StandardMaterial& material, std::uint64_t image) {
    for (const auto* ref : {&material.base_color_texture, &material.emissive_texture,
                            &material.metallic_roughness_texture, &material.normal_map_texture,
                            &material.occlusion_texture}) {
        if (*ref && ref->value().image.id().index == image) {
            return true;
        }
    }
    return false;
}

}  // namespace

void GpuAssets::sync(ecs::World& world, Renderer& renderer) {
    using asset::AssetEventKind;
    for_each_event<m::Mesh>(world, mesh_events_, [&](const asset::AssetEvent<m::Mesh>& event) {
        if (event.kind != AssetEventKind::Modified && event.kind != AssetEventKind::Removed) {
            return;
        }
        // Forgotten first and put back only if the update in place succeeds. A removed mesh, or a
        // changed one that can't be converted or updated, falls through to remove_mesh with no
        // entry left behind.
        const MeshHandle old = table_.forget_mesh(event.id);
        if (old.id == 0) {
            return;
        }
        if (event.kind == AssetEventKind::Modified) {
            if (const m::Mesh* mesh = asset_of(world, event.id)) {
                auto data = to_mesh_data(*mesh);
                if (data && renderer.update_mesh(old, *data)) {
                    // The same handle goes back into the table, so whoever holds it now draws the
                    // new contents.
                    table_.set_mesh(event.id, old);
                    return;
                }
            }
        }
        renderer.remove_mesh(old);
    });
    for_each_event<m::Image>(world, image_events_, [&](const asset::AssetEvent<m::Image>& event) {
        if (event.kind == AssetEventKind::LoadedWithDependencies) {
            return;
        }
        // The order matters: if the materials were refreshed first, texture would find the old
        // copies in its cache and hand those back.
        drop_textures(renderer, event.id.index);
        refresh_materials(world, renderer, event.id.index);
    });
    for_each_event<m::StandardMaterial>(
        world, material_events_, [&](const asset::AssetEvent<m::StandardMaterial>& event) {
            if (event.kind != AssetEventKind::Modified && event.kind != AssetEventKind::Removed) {
                return;
            }
            const MaterialHandle old = table_.forget_material(event.id);
            // A material that was never uploaded has nothing to update; it is converted when the
            // table asks for it.
            if (old.id == 0) {
                return;
            }
            const m::StandardMaterial* material = asset_of(world, event.id);
            if (event.kind == AssetEventKind::Modified && material != nullptr) {
                // Overwritten under its old handle, which therefore stays good for draws that name
                // it.
                renderer.set_material(old, convert(world, renderer, *material));
                table_.set_material(event.id, old);
                return;
            }
            renderer.remove_material(old);
        });

    // The callbacks hold references to `world` and `renderer`, so both must still exist when the
    // table calls them. They are set anew on each sync.
    table_.upload_mesh = [this, &world, &renderer](asset::AssetId<m::Mesh> id) {
        return upload_mesh(world, renderer, id);
    };
    table_.upload_material = [this, &world, &renderer](asset::AssetId<m::StandardMaterial> id) {
        RenderAssetTable::Upload out;
        if (const m::StandardMaterial* material = asset_of(world, id)) {
            out.material = renderer.add_material(convert(world, renderer, *material));
        }
        return out;
    };
}

RenderAssetTable::Upload GpuAssets::upload_mesh(ecs::World& world, Renderer& renderer,
                                                asset::AssetId<m::Mesh> id) {
    RenderAssetTable::Upload out;
    const m::Mesh* mesh = asset_of(world, id);
    // A mesh that isn't there yet returns without a report and without setting `refused`, unlike
    // one that fails to convert or upload below.
    if (mesh == nullptr) {
        return out;
    }
    auto data = to_mesh_data(*mesh);
    // A conversion error is wrapped in the upload's result type so that both kinds of failure
    // share one report.
    auto made = data ? renderer.add_mesh(*data)
                     : std::expected<MeshHandle, std::string>(std::unexpected(data.error()));
    if (!made) {
        report(world, fmt::format("mesh {} is not drawn: {}", id.index, made.error()));
        out.refused = true;
        return out;
    }
    out.mesh = *made;
    return out;
}

StandardMaterial GpuAssets::convert(ecs::World& world, Renderer& renderer,
                                    const m::StandardMaterial& material) {
    return to_standard_material(material, [&](const m::TextureRef& ref, bool srgb) {
        return texture(world, renderer, ref, srgb);
    });
}

// One image can need several GPU copies, since the sampler and the colour space belong to the
// copy. An image used both as sRGB colour and as linear data gets two, and later materials asking
// for the same pair share them.
TextureHandle GpuAssets::texture(ecs::World& world, Renderer& renderer, const m::TextureRef& ref,
                                 bool srgb) {
    const std::uint64_t image_index = ref.image.id().index;
    std::vector<Texture>& copies = textures_[image_index];
    for (const Texture& copy : copies) {
        if (copy.sampler == ref.sampler && copy.srgb == srgb) {
            return copy.handle;
        }
    }
    const m::Image* image = asset_of(world, ref.image.id());
    if (image == nullptr) {
        // Not loaded yet: its arrival converts the material again.
        return {};
    }
    auto made = renderer.add_image(to_image_data(*image, ref.sampler, srgb));
    if (!made) {
        report(world, fmt::format("image {} is not sampled: {}", image_index, made.error()));
    }
    const TextureHandle handle = made ? *made : TextureHandle{};
    // A refused image is cached too, with an empty handle, so its error is reported once and not
    // for each material that uses it. drop_textures clears the entry when the image changes.
    copies.push_back({ref.sampler, srgb, handle});
    return handle;
}

TextureHandle GpuAssets::cube(ecs::World& world, Renderer& renderer, asset::AssetId<m::Image> id) {
    if (const auto it = cubes_.find(id.index); it != cubes_.end()) {
        return it->second;
    }
    const m::Image* image = asset_of(world, id);
    // Not cached, so a later call looks again once the image has arrived.
    if (image == nullptr) {
        return {};
    }
    TextureHandle handle;
    if (!image->cube || image->format != m::PixelFormat::Rgba16Float ||
        image->width != image->height) {
        report(world, fmt::format("image {} is not an RGBA16F cube", id.index));
    } else {
        auto made = renderer.add_cube_image({image->width, image->mip_levels, image->rgba});
        if (made) {
            handle = *made;
        } else {
            report(world, fmt::format("cube image {} is not sampled: {}", id.index, made.error()));
        }
    }
    // Failures are stored as well, with an empty handle. extract_probes asks on each run, and
    // would otherwise repeat the report every time.
    cubes_.emplace(id.index, handle);
    return handle;
}

void GpuAssets::extract_probes(ecs::World& world, Renderer& renderer,
                               std::vector<ReflectionProbe>& out) {
    out.clear();
    for (auto [probe, light, placed, parallax] :
         ecs::Query<const LightProbe&, const EnvironmentMapLight&,
                    const transform::GlobalTransform&, ecs::Maybe<const ParallaxCorrection&>>(
             world)) {
        // Only probes already added count towards the limit, since those still lacking a map are
        // skipped further down. Past the limit, query order decides which are left out.
        if (out.size() >= max_reflection_probes) {
            break;
        }
        const TextureHandle specular = cube(world, renderer, light.specular_map.id());
        const TextureHandle diffuse = cube(world, renderer, light.diffuse_map.id());
        if (specular.id == 0 || diffuse.id == 0) {
            continue;
        }
        const m::Image* image = asset_of(world, light.specular_map.id());
        ReflectionProbe drawn;
        // The probe's transform places its box in the world; the inverse takes a world position
        // into the box's own space.
        drawn.world_to_box = glm::inverse(placed.matrix());
        drawn.falloff = probe.falloff;
        drawn.intensity = light.intensity;
        drawn.diffuse = diffuse;
        drawn.specular = specular;
        drawn.specular_levels = image != nullptr ? image->mip_levels : 1;
        if (parallax != nullptr) {
            drawn.parallax_half_size = parallax->half_size;
        }
        out.push_back(drawn);
    }
}

// An image may have been uploaded as a cube, as flat copies, or both, so both caches are looked
// through.
void GpuAssets::drop_textures(Renderer& renderer, std::uint64_t image) {
    if (const auto cube = cubes_.find(image); cube != cubes_.end()) {
        renderer.remove_image(cube->second);
        cubes_.erase(cube);
    }
    auto it = textures_.find(image);
    if (it == textures_.end()) {
        return;
    }
    for (const Texture& copy : it->second) {
        renderer.remove_image(copy.handle);
    }
    textures_.erase(it);
}

// Each material keeps its handle and is converted whole. If the image was removed, texture finds
// none and the slot gets an empty handle.
void GpuAssets::refresh_materials(ecs::World& world, Renderer& renderer, std::uint64_t image) {
    for (const auto& [id, handle] : table_.materials()) {
        const m::StandardMaterial* material = asset_of(world, id);
        if (material != nullptr && samples(*material, image)) {
            renderer.set_material(handle, convert(world, renderer, *material));
        }
    }
}

}  // namespace engine::render
