/*
 * Turns the ECS world into plain render data: draw items, lights and camera views, each list
 * refilled from queries. Meshes and materials go through RenderAssetTable, which maps asset
 * indices to render handles and uploads on first use, so extraction is also what triggers uploads.
 * The table keeps its entries in an open-addressed hash table with linear probing. Three functions
 * write back to the world instead: they clear history resets, point UI images at camera textures
 * and keep toon lights in step with the sun.
 */
#include <engine/render/light_units.hpp>
#include <engine/render/world_extraction.hpp>

#include <algorithm>
#include <utility>

#include <engine/asset/assets.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/visibility.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/image.hpp>

namespace engine::render {

namespace {

// Returns the cached handle, or uploads and caches the outcome. A refusal is cached even with
// handle 0, so it is not tried again; a plain 0 is not cached, so the next call asks for the
// upload once more.
template <class Id, class Upload, class Pick>
std::uint32_t resolve(RenderAssetTable::Entries& entries, Id id, const Upload& upload, Pick pick) {
    if (const RenderAssetTable::Entry* entry = entries.find(id.index)) {
        return entry->handle;
    }
    // Nothing is cached here, so an upload function set later still gets its chance.
    if (!upload) {
        return 0;
    }
    const RenderAssetTable::Upload made = upload(id);
    const std::uint32_t value = pick(made);
    if (value != 0 || made.refused) {
        entries.set(id.index, {value, made.refused});
    }
    return value;
}

// The light's travel direction: the entity's -Z axis.
glm::vec3 forward(const transform::GlobalTransform& placed) {
    // Dividing by the length takes the scale out. A matrix whose Z axis has collapsed to zero
    // falls back to the world's -Z rather than dividing by zero.
    const glm::vec3 z = glm::vec3(placed.matrix()[2]);
    const float length = glm::length(z);
    return length > 0.0F ? -z / length : glm::vec3(0, 0, -1);
}

// The propagated result decides when there is one. Without it only the entity's own Hidden counts,
// and its parents are not consulted.
bool visible(const InheritedVisibility* inherited, const Visibility* own) {
    if (inherited != nullptr) {
        return inherited->visible;
    }
    return own == nullptr || *own != Visibility::Hidden;
}

}  // namespace

// The mask works only for a power-of-two size, and the table must not be empty: find and erase
// check that first, and set grows before it probes. With 16 slots, index 1 multiplies to
// 0x9E3779B9 in the upper half and lands in slot 9; index 2 gives 0x3C6EF372 and slot 2.
std::size_t RenderAssetTable::Entries::home(std::uint64_t index) const {
    // Fibonacci hashing spreads consecutive indices over the table.
    return static_cast<std::size_t>((index * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
}

// Probes from the home slot, wrapping at the end, until it meets the index or an empty slot. The
// pointer leads into slots_, so it holds only until the next set or erase.
const RenderAssetTable::Entry* RenderAssetTable::Entries::find(std::uint64_t index) const {
    if (slots_.empty()) {
        return nullptr;
    }
    for (std::size_t i = home(index);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i].index == index) {
            return &slots_[i].entry;
        }
        if (slots_[i].index == empty) {
            return nullptr;
        }
    }
}

// Inserts or overwrites. The growth test runs before the index is looked up, so overwriting an
// existing entry can enlarge the table too.
void RenderAssetTable::Entries::set(std::uint64_t index, Entry entry) {
    // At most half full, so probes stay short and always end.
    if ((used_ + 1) * 2 > slots_.size()) {
        // The first insertion makes 16 slots and later growth doubles them, which keeps the size a
        // power of two. The ninth entry grows 16 slots to 32, as 9 * 2 > 16.
        std::vector<Slot> old =
            std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, slots_.size() * 2)));
        // The nested set calls count every entry again. They cannot grow the table in turn, since
        // the old entries fill at most a quarter of the new slots.
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.index != empty) {
                set(slot.index, slot.entry);
            }
        }
    }
    std::size_t i = home(index);
    while (slots_[i].index != empty && slots_[i].index != index) {
        i = (i + 1) & (slots_.size() - 1);
    }
    // Overwriting leaves the count alone; only a newly taken slot adds to it.
    if (slots_[i].index == empty) {
        ++used_;
    }
    slots_[i] = {index, entry};
}

// Removes the entry and returns its handle. The result is 0 for an unknown index and also for an
// entry that held 0, such as a refusal.
std::uint32_t RenderAssetTable::Entries::erase(std::uint64_t index) {
    if (slots_.empty()) {
        return 0;
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(index);
    while (slots_[i].index != index) {
        if (slots_[i].index == empty) {
            return 0;
        }
        i = (i + 1) & mask;
    }
    // Read now, because the shift below may overwrite this slot.
    const std::uint32_t handle = slots_[i].entry.handle;
    // Backward shift: later entries of the run move up so no probe stops early.
    for (std::size_t j = (i + 1) & mask; slots_[j].index != empty; j = (j + 1) & mask) {
        // Distances are taken modulo the size, so runs that wrap past the end work too. With the
        // hole at 4 and an entry in slot 6, home 3 gives 3 >= 2 and the entry moves; home 5 gives
        // 1 < 2 and it stays, since a probe starting at 5 would never see slot 4.
        const std::size_t want = home(slots_[j].index);
        // Slot j's entry may fill the hole at i when its home is not in (i, j].
        if (((j - want) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            // The move opens a new hole at j, which later entries of the run may fill in turn.
            i = j;
        }
    }
    // Only the last hole becomes empty; clearing the first one would cut the run and hide the
    // entries after it.
    slots_[i] = Slot{};
    --used_;
    return handle;
}

MeshHandle RenderAssetTable::mesh(asset::AssetId<mesh::Mesh> id) {
    return {resolve(meshes_, id, upload_mesh, [](const Upload& u) { return u.mesh.id; })};
}

MaterialHandle RenderAssetTable::material(asset::AssetId<mesh::StandardMaterial> id) {
    return {
        resolve(materials_, id, upload_material, [](const Upload& u) { return u.material.id; })};
}

// Replaces any earlier entry, a refusal included, so mesh() returns this handle without uploading.
// A handle of 0 is stored as well, and then mesh() keeps returning 0 until the entry is replaced
// or forgotten.
void RenderAssetTable::set_mesh(asset::AssetId<mesh::Mesh> id, MeshHandle handle) {
    meshes_.set(id.index, {handle.id, false});
}

void RenderAssetTable::set_material(asset::AssetId<mesh::StandardMaterial> id,
                                    MaterialHandle handle) {
    materials_.set(id.index, {handle.id, false});
}

// Once the entry is gone, the next mesh() call uploads afresh, even after a refusal. The handle
// goes back to the caller; what it refers to is not released here.
MeshHandle RenderAssetTable::forget_mesh(asset::AssetId<mesh::Mesh> id) {
    return {meshes_.erase(id.index)};
}

MaterialHandle RenderAssetTable::forget_material(asset::AssetId<mesh::StandardMaterial> id) {
    return {materials_.erase(id.index)};
}

std::vector<std::pair<asset::AssetId<mesh::StandardMaterial>, MaterialHandle>>
RenderAssetTable::materials() const {
    std::vector<std::pair<asset::AssetId<mesh::StandardMaterial>, MaterialHandle>> out;
    materials_.for_each([&out](std::uint64_t index, const Entry& entry) {
        // Refusals remembered with handle 0 have no material to report.
        if (entry.handle != 0) {
            out.emplace_back(asset::AssetId<mesh::StandardMaterial>{index},
                             MaterialHandle{entry.handle});
        }
    });
    return out;
}

// Refills items with one draw for each visible mesh entity whose assets resolve. An entity whose
// mesh or material is not ready is left out this time and looked up again at the next call.
void extract_meshes(ecs::World& world, RenderAssetTable& assets, std::vector<DrawItem>& items) {
    items.clear();
    using Meshes =
        ecs::Query<ecs::Entity, const mesh::Mesh3d&, const transform::GlobalTransform&,
                   ecs::Maybe<const mesh::MeshMaterial3d&>, ecs::Maybe<const InheritedVisibility&>,
                   ecs::Maybe<const Visibility&>, ecs::Maybe<const RenderLayers&>,
                   ecs::Maybe<const VisibilityRange&>, ecs::Has<NoFrustumCulling>,
                   ecs::Has<NotShadowCaster>, ecs::Has<NotShadowReceiver>>;
    using Skins = ecs::Query<const mesh::SkinnedMesh&>;
    using Morphs = ecs::Query<const mesh::MorphWeights&>;
    using Parents = ecs::Query<const ecs::Parent&>;
    using Placed = ecs::Query<const transform::GlobalTransform&>;
    const Skins skins(world);
    const Morphs morphs(world);
    const Parents parents(world);
    const Placed placed_joints(world);
    // Most worlds morph nothing: then no entity looks for weights.
    const bool any_weights = morphs.begin() != morphs.end();
    for (auto [entity, mesh3d, placed, material3d, inherited, own, layers, range, no_culling,
               no_casting, no_receiving] : Meshes(world)) {
        // Tested before the asset lookups, so a hidden entity does not cause an upload.
        if (!visible(inherited, own)) {
            continue;
        }
        const MeshHandle mesh = assets.mesh(mesh3d.mesh.id());
        if (mesh.id == 0) {
            continue;
        }
        // Without a material the default one draws.
        const MaterialHandle material =
            material3d != nullptr ? assets.material(material3d->material.id()) : MaterialHandle{};
        // A material that was asked for but has no handle skips the draw; going on would show the
        // mesh with the default material instead.
        if (material3d != nullptr && material.id == 0) {
            continue;
        }
        DrawItem& item = items.emplace_back(mesh, material, placed.matrix(),
                                            layers != nullptr ? layers->mask : 1U);
        item.frustum_culling = !no_culling;
        item.casts_shadows = !no_casting;
        item.receives_shadows = !no_receiving;
        if (range != nullptr) {
            item.range_start = range->start;
            item.range_end = range->end;
        }
        if (const mesh::SkinnedMesh* skin = skins.get(entity)) {
            const glm::mat4 to_model = glm::inverse(placed.matrix());
            // Lists of different lengths are cut to the shorter, so every joint used has its
            // inverse bind matrix.
            const std::size_t count =
                std::min(skin->joints.size(), skin->inverse_bind_matrices.size());
            item.joints.reserve(count);
            for (std::size_t j = 0; j < count; ++j) {
                const transform::GlobalTransform* joint = placed_joints.get(skin->joints[j]);
                // A joint that is gone keeps its bind pose.
                const glm::mat4 global =
                    joint != nullptr
                        ? joint->matrix()
                        : placed.matrix() * glm::inverse(skin->inverse_bind_matrices[j]);
                // Read from the right: bind pose to joint space, to the world, then back to the
                // mesh's own space. For a missing joint the factors cancel to the identity, so its
                // vertices stay as modelled.
                item.joints.push_back(to_model * global * skin->inverse_bind_matrices[j]);
            }
        }
        // Weights sit on the mesh's own entity or, for scene primitives, on their node.
        const mesh::MorphWeights* weights = any_weights ? morphs.get(entity) : nullptr;
        // The parent is asked only when the entity has no weights of its own, so its own take
        // precedence.
        if (any_weights && weights == nullptr) {
            if (const ecs::Parent* parent = parents.get(entity)) {
                weights = morphs.get(parent->get());
            }
        }
        if (weights != nullptr) {
            item.morph_weights = weights->weights;
        }
    }
}

// Appends without clearing, so it has to run after extract_meshes, which empties the list. Draws
// whose mesh or material has no handle are passed over.
void extract_warmup_draws(const ecs::World& world, RenderAssetTable& assets,
                          std::vector<DrawItem>& items) {
    const auto* warm = world.get_resource<ShaderWarmupDraws>();
    if (warm == nullptr) {
        return;
    }
    for (const ShaderWarmupDraws::Draw& draw : warm->draws) {
        const MeshHandle mesh = assets.mesh(draw.mesh.id());
        const MaterialHandle material = assets.material(draw.material.id());
        if (mesh.id == 0 || material.id == 0) {
            continue;
        }
        DrawItem& item = items.emplace_back(mesh, material);
        // plan_warmup asks for the key of a hidden item wherever the camera looks, which suits a
        // draw that has no place in the world.
        item.visible = false;
        item.casts_shadows = false;
        item.receives_shadows = draw.receives_shadows;
    }
}

// Rebuilds the frame's ambient light, lights, atmosphere and fog volumes. Everything is cleared or
// overwritten first, so what has left the world or been hidden does not linger from the last
// frame.
void extract_lights(ecs::World& world, Frame& frame) {
    frame.directional_lights.clear();
    frame.point_lights.clear();
    frame.spot_lights.clear();
    const auto* ambient = world.get_resource<AmbientLight>();
    frame.ambient = ambient != nullptr ? *ambient : AmbientLight{};
    using Lit = ecs::Maybe<const InheritedVisibility&>;
    using Own = ecs::Maybe<const Visibility&>;
    for (auto [light, placed, inherited, own] :
         ecs::Query<const DirectionalLight&, const transform::GlobalTransform&, Lit, Own>(world)) {
        if (visible(inherited, own)) {
            // The component is copied whole, then its direction is replaced by the transform's; a
            // direction set on the component itself has no effect. Positions of point and spot
            // lights follow the same rule.
            DirectionalLight& out = frame.directional_lights.emplace_back(light);
            out.direction = forward(placed);
        }
    }
    for (auto [light, placed, inherited, own] :
         ecs::Query<const PointLight&, const transform::GlobalTransform&, Lit, Own>(world)) {
        if (visible(inherited, own)) {
            PointLight& out = frame.point_lights.emplace_back(light);
            out.position = placed.translation();
        }
    }
    for (auto [light, placed, inherited, own] :
         ecs::Query<const SpotLight&, const transform::GlobalTransform&, Lit, Own>(world)) {
        if (visible(inherited, own)) {
            SpotLight& out = frame.spot_lights.emplace_back(light);
            out.position = placed.translation();
            out.direction = forward(placed);
        }
    }
    frame.atmosphere.reset();
    // Only the first atmosphere found is used; with several, the query's order decides.
    for (const Atmosphere& atmosphere : ecs::Query<const Atmosphere&>(world)) {
        frame.atmosphere = atmosphere;
        break;
    }
    frame.fog_volumes.clear();
    for (auto [volume, placed, inherited, own] :
         ecs::Query<const FogVolume&, const transform::GlobalTransform&, Lit, Own>(world)) {
        if (visible(inherited, own)) {
            // The inverse takes world positions into the volume's own space.
            frame.fog_volumes.push_back({volume, glm::inverse(placed.matrix())});
        }
    }
}

namespace {

// An absent component leaves the target untouched, so a value already in the camera's effects
// survives.
template <class C>
void copy_component(ecs::World& world, ecs::Entity entity, std::optional<C>& into) {
    if (const C* c = world.get<C>(entity); c != nullptr) {
        into = *c;
    }
}

// Lays the effect components on the camera's entity over the effects its Camera already carries.
void copy_effects(ecs::World& world, ecs::Entity entity, ViewEffects& effects) {
    copy_component(world, entity, effects.msaa);
    copy_component(world, entity, effects.bloom);
    copy_component(world, entity, effects.auto_exposure);
    copy_component(world, entity, effects.ssao);
    copy_component(world, entity, effects.contact_shadows);
    copy_component(world, entity, effects.ssr);
    copy_component(world, entity, effects.taa);
    copy_component(world, entity, effects.color_grading);
    copy_component(world, entity, effects.volumetric_fog);
    copy_component(world, entity, effects.transmission);
    copy_component(world, entity, effects.atmosphere);
    copy_component(world, entity, effects.environment_map);
    if (const auto* filtering = world.get<ShadowFiltering>(entity); filtering != nullptr) {
        effects.shadow_filtering = *filtering;
    }
    // Either source can switch a prepass on; a missing component does not switch it off.
    effects.depth_prepass = effects.depth_prepass || world.has<DepthPrepass>(entity);
    effects.normal_prepass = effects.normal_prepass || world.has<NormalPrepass>(entity);
    // This replaces the whole list, so it must precede the offered passes, which are appended. In
    // the other order they would be lost.
    if (const auto* custom = world.get<CustomPasses>(entity); custom != nullptr) {
        effects.custom_passes = custom->passes;
    }
    if (const auto* offered = world.get_resource<CameraPasses>(); offered != nullptr) {
        for (const CameraPass& pass : offered->passes) {
            // A pass with no values function, or one that returns nothing for this camera, is not
            // added to the view.
            if (auto values = pass.values ? pass.values(world, entity) : std::nullopt) {
                effects.custom_passes.push_back(
                    {pass.name, pass.fragment_glsl, *std::move(values), pass.reads_normals});
            }
        }
    }
}

}  // namespace

// Ends reset requests once they have been read. It must run after extract_cameras has copied the
// component into the view, or the request is lost.
void clear_history_resets(ecs::World& world) {
    for (auto taa : ecs::Query<TemporalAntiAliasing&>(world)) {
        if (taa->reset) {
            taa->reset = false;
        }
    }
}

// The added 1 gives an entity whose bits are 0 the key 1.
std::uint64_t camera_view_key(ecs::Entity camera) {
    return camera.to_bits() + 1;
}

// Builds one view for each active camera that has somewhere to draw, then puts the views in
// drawing order. Each view holds a copy of the Camera, so the overrides below leave the world's
// component as it is.
void extract_cameras(ecs::World& world, glm::vec4 default_clear, std::vector<CameraView>& out) {
    out.clear();
    using Cameras =
        ecs::Query<ecs::Entity, const Camera&, const transform::GlobalTransform&,
                   ecs::Maybe<const RenderLayers&>, ecs::Maybe<const CameraTargetTexture&>,
                   ecs::Maybe<const Exposure&>, ecs::Maybe<const AmbientLight&>>;
    for (auto [entity, camera, placed, layers, texture, exposure, ambient] : Cameras(world)) {
        // A camera that asks for a texture it does not have (yet, or at all) draws nothing:
        // never into the window.
        if (!camera.active || (texture == nullptr && world.has<CameraTexture>(entity))) {
            continue;
        }
        CameraView& view = out.emplace_back(CameraView{entity, camera, std::nullopt});
        if (ambient != nullptr) {
            view.ambient = *ambient;
        }
        view.camera.view = glm::inverse(placed.matrix());
        view.camera.view_key = camera_view_key(entity);
        copy_effects(world, entity, view.camera.effects);
        if (layers != nullptr) {
            view.camera.render_layers = layers->mask;
        }
        if (texture != nullptr) {
            view.camera.target = texture->target;
        }
        if (exposure != nullptr) {
            view.camera.exposure = exposure_from_ev100(exposure->ev100);
        }
        // A camera with any other setting keeps its own clear_color.
        if (view.camera.clear == ClearColorConfig::Default) {
            view.camera.clear_color = default_clear;
        }
    }
    // Texture targets come before the window, whatever their order: a texture camera of order 5
    // precedes a window camera of order 0. Within each group the lower order goes first, and the
    // stable sort keeps query order for ties.
    std::ranges::stable_sort(out, [](const CameraView& a, const CameraView& b) {
        const bool a_window = a.camera.target.id == 0;
        const bool b_window = b.camera.target.id == 0;
        if (a_window != b_window) {
            return b_window;
        }
        return a.camera.order < b.camera.order;
    });
}

// Gives each CameraImage entity an image node showing its camera's texture, or takes the node away
// while there is none. Changes are gathered first and applied afterwards, because inserting and
// removing components during the query would disturb what it iterates over.
void show_camera_images(ecs::World& world) {
    std::vector<std::pair<ecs::Entity, std::optional<ui::RenderTargetImage>>> changes;
    for (auto [entity, shown, image] :
         ecs::Query<ecs::Entity, const CameraImage&, ecs::Maybe<const ui::ImageNode&>>(world)) {
        std::optional<ui::RenderTargetImage> wanted;
        if (const auto* texture = world.get<CameraTargetTexture>(shown.camera);
            texture != nullptr && texture->gl_texture != 0) {
            wanted = ui::RenderTargetImage{texture->gl_texture, {texture->width, texture->height}};
        }
        const auto* now =
            image != nullptr ? std::get_if<ui::RenderTargetImage>(&image->source) : nullptr;
        // With no texture wanted, only the absence of a node counts as up to date, so a node with
        // another kind of source is removed as well.
        const bool same = wanted ? now != nullptr && *now == *wanted : image == nullptr;
        if (!same) {
            changes.emplace_back(entity, wanted);
        }
    }
    for (auto& [entity, wanted] : changes) {
        if (!wanted) {
            world.remove<ui::ImageNode>(entity);
            continue;
        }
        // Starts from the existing node so that its other settings survive; only the source
        // changes.
        ui::ImageNode node;
        if (const auto* old = world.get<ui::ImageNode>(entity)) {
            node = *old;
        }
        node.source = *wanted;
        world.insert(entity, node);
    }
}

// Copies the first visible directional light into the materials whose toon light follows the sun.
// Those with a toon light of their own are left alone.
void keep_toon_lights_at_sun(ecs::World& world) {
    auto* materials = world.get_resource_mut<asset::Assets<mesh::StandardMaterial>>();
    if (materials == nullptr) {
        return;
    }
    // Without a sun the toon light is dark, as the sun's light would be.
    mesh::ToonLight sun{glm::vec3(0.0F), glm::vec3(0.0F, 1.0F, 0.0F), true};
    using Lit = ecs::Maybe<const InheritedVisibility&>;
    using Own = ecs::Maybe<const Visibility&>;
    for (auto [light, placed, inherited, own] :
         ecs::Query<const DirectionalLight&, const transform::GlobalTransform&, Lit, Own>(world)) {
        if (visible(inherited, own)) {
            sun.color = light.color * light.illuminance;
            // A toon light stores the way towards the sun, the opposite of the light's travel.
            sun.towards = -forward(placed);
            break;
        }
    }
    // Ids are collected first, so get_mut is not called while for_each is still walking the
    // materials.
    std::vector<asset::AssetId<mesh::StandardMaterial>> behind;
    materials->for_each([&](asset::AssetId<mesh::StandardMaterial> id,
                            const mesh::StandardMaterial& material) {
        if (material.toon_light && material.toon_light->from_sun && *material.toon_light != sun) {
            behind.push_back(id);
        }
    });
    // Only changed materials are flagged, so a still sun uploads nothing.
    for (const auto id : behind) {
        materials->get_mut(id)->toon_light = sun;
    }
}

}  // namespace engine::render
