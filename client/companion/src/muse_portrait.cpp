/*
 * Keeps the companion's 3D portrait in step with the profile and animates it. prepare_faces asks
 * wanted_face which avatar to show, replaces a root that has another index, and tags each new node
 * of the model once, storing the head's rest rotation in Head. expressions sways the head from
 * that stored rotation and sets blink, mouth and smile weights on the nodes the FaceSpec names. It
 * also gives the portrait its own material copies to carry the studio light. add_custom_faces has
 * to run before prepare_faces, since a node is matched against its spec only once.
 */
#include "kovali/companion/muse_portrait.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <engine/render/visibility.hpp>
#include <engine/vrm/vrm.hpp>
#include <engine/vrm/vrm_instance.hpp>

#include "kovali/companion/muse_widget.hpp"
#include "kovali/world/world.hpp"

namespace kovali::muse {
namespace {

namespace ecs = engine::ecs;
namespace mesh = engine::mesh;
namespace render = engine::render;
using engine::transform::Transform;

// Blink times are in seconds. The ramp begins at 4.38 and ends at 4.62, inside the 4.7 period, so
// the wrap never cuts it short.
constexpr float kBlinkPeriod = 4.7F;
constexpr float kBlinkAt = 4.5F;
constexpr float kBlinkHalfWidth = 0.12F;
// An amplitude of 0.1 opens the mouth to 0.6, and from 0.15 up it stays at kMouthWidest.
constexpr float kMouthGain = 6.0F;
constexpr float kMouthWidest = 0.9F;

// A face index without its entry is described by nothing.
const FaceSpec& spec_of(const Faces* faces, std::size_t index) {
    static const FaceSpec empty;
    return faces != nullptr && index < faces->specs.size() ? faces->specs[index] : empty;
}

// Every descendant of root, depth first.
std::vector<ecs::Entity> descendants(const ChildLists& children, ecs::Entity root) {
    std::vector<ecs::Entity> out;
    // An explicit stack replaces recursion. Children are pushed in reverse so that the first child
    // is popped first.
    std::vector<ecs::Entity> stack{root};
    while (!stack.empty()) {
        const ecs::Entity e = stack.back();
        stack.pop_back();
        if (e != root)
            out.push_back(e);
        if (const ecs::Children* list = children.get(e))
            for (auto it = list->get().rbegin(); it != list->get().rend(); ++it)
                stack.push_back(*it);
    }
    return out;
}

void spawn_portrait(ecs::Commands& commands, std::size_t index, const avatar::Library* library,
                    engine::asset::AssetServer* server) {
    // The handle stays empty without a server, a library or a path for this index. The root is
    // spawned all the same, so prepare_faces finds the wanted index and does not respawn it on
    // each run.
    engine::asset::Handle<engine::vrm::Vrm> model;
    if (server != nullptr && library != nullptr && index < library->paths.size())
        model = server->load<engine::vrm::Vrm>(library->paths[index]);
    commands.spawn(Face{index}, avatar::Avatar{index}, engine::vrm::VrmInstance{std::move(model)},
                   portrait_avatar_place(), render::Visibility::Inherited,
                   render::InheritedVisibility{}, render::RenderLayers{kPortraitLayers});
}

// Sets weights rather than adding to them: where two lists name the same index on a node, the list
// applied last wins. named reports that a bind matched the node, even if its index lies beyond the
// weights and nothing was written.
void apply_binds(const std::vector<FaceBind>& binds, const ecs::Name& name,
                 std::vector<float>& weights, float amount, bool& named) {
    for (const FaceBind& bind : binds) {
        if (bind.node != name.str())
            continue;
        named = true;
        if (bind.index < weights.size())
            weights[bind.index] = bind.weight * amount;
    }
}

// The colour is made linear first, because sRGB values cannot be scaled by an illuminance.
mesh::ToonLight studio_light() {
    const glm::vec4 linear = mesh::srgb(kStudioColor.r, kStudioColor.g, kStudioColor.b, 1.0F);
    return mesh::ToonLight{glm::vec3(linear) * kStudioIlluminance, kStudioTowards, false};
}

}  // namespace

// The custom portrait wins once the library knows its asset; until then the profile's numbered
// face stands in. prepare_faces asks again on each run, so the change needs no other trigger.
std::size_t wanted_face(const Muse& muse, const avatar::Library* library) {
    if (muse.profile.portrait_asset && library != nullptr && !library->index.empty()) {
        if (auto found = library->index.find(*muse.profile.portrait_asset);
            found != library->index.end())
            return found->second;
    }
    return muse.profile.face;
}

float blink_weight(float t) {
    const float phase = std::fmod(t, kBlinkPeriod);
    return std::clamp(1.0F - std::abs(phase - kBlinkAt) / kBlinkHalfWidth, 0.0F, 1.0F);
}

float mouth_weight(std::optional<std::uint32_t> target, std::optional<float> amplitude) {
    if (target != companion_target || !amplitude)
        return 0.0F;
    return std::min(kMouthWidest, std::max(0.0F, *amplitude * kMouthGain));
}

// Three slow sines with different rates, so the motion does not visibly repeat. The angles are in
// radians and reach about 1.4 degrees of pitch, 4.6 of yaw and 2 of roll.
glm::quat head_sway(float t) {
    const float pitch = 0.025F * std::sin(0.8F * t);
    const float yaw = 0.08F * std::sin(0.37F * t);
    const float roll = 0.035F * std::sin(0.6F * t);
    return glm::angleAxis(pitch, glm::vec3(1, 0, 0)) * glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
           glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

// Specs are looked up by the same index as the library's avatars, so they have to be appended in
// the order in which the avatars joined it.
void add_custom_faces(ecs::MessageReader<CustomAvatarJoined> joined,
                      std::optional<ecs::ResMut<Faces>> faces) {
    for (const CustomAvatarJoined& custom : joined.read()) {
        if (faces)
            (*faces)->specs.push_back(custom.avatar->face);
    }
}

void prepare_faces(ecs::Commands commands, ecs::ResMut<Muse> muse_res,
                   std::optional<ecs::Res<avatar::Library>> library_res,
                   std::optional<ecs::Res<Faces>> faces_res,
                   std::optional<ecs::ResMut<engine::asset::AssetServer>> server_res,
                   FaceRoots roots, ChildLists children, FaceNodes nodes,
                   PortraitCameraPlaces cameras) {
    const avatar::Library* library = library_res ? &**library_res : nullptr;
    const Faces* faces = faces_res ? &**faces_res : nullptr;
    engine::asset::AssetServer* server = server_res ? &**server_res : nullptr;
    const std::size_t wanted = wanted_face(*muse_res, library);
    for (auto [root, face] : roots) {
        if (face.index != wanted) {
            // The whole root is replaced, and portrait_ready stays false until the head of the new
            // model is found.
            commands.entity(root).despawn_recursive();
            spawn_portrait(commands, wanted, library, server);
            if (muse_res->portrait_ready)
                muse_res->portrait_ready = false;
            continue;
        }
        const FaceSpec& spec = spec_of(faces, face.index);
        // Nodes can appear after the root does, so the tree is walked on each run and nodes
        // already Layered are passed over.
        for (const ecs::Entity node : descendants(children, root)) {
            auto found = nodes.get(node);
            if (!found)
                continue;
            auto [name, place, layered] = *found;
            if (layered)
                continue;
            // The studio light is the portrait's own: no shadow of the world's sun falls on it
            // (with the sun up, the face stood in shade all day).
            commands.entity(node).insert(render::RenderLayers{kPortraitLayers},
                                         render::NotShadowReceiver{}, Layered{});
            if (name != nullptr && place != nullptr && !spec.head.empty() && *name == spec.head) {
                // The rotation is stored on the first visit, before expressions has turned the
                // head, so a swayed pose is never taken for the rest pose.
                commands.entity(node).insert(Head{place->rotation});
                muse_res->portrait_ready = true;
                std::printf("MUSE_PORTRAIT_READY face=%zu\n", face.index);
                std::fflush(stdout);
            }
        }
        const float height = portrait_camera_height(library, face.index);
        for (auto place : cameras) {
            const Transform wanted_place = Transform::from_xyz(0.0F, height, 0.5F);
            if (place.read().translation != wanted_place.translation ||
                place.read().rotation != wanted_place.rotation ||
                place.read().scale != wanted_place.scale)
                *place = wanted_place;
        }
    }
}

void expressions(ecs::Res<engine::time::RealTime> clock, ecs::Res<NpcUi> npc,
                 std::optional<ecs::Res<Faces>> faces_res, FaceRoots roots, ChildLists children,
                 Heads heads, ExpressionNodes nodes, Materials materials,
                 ecs::Local<MaterialCopies> copies) {
    const float t = clock->elapsed_secs();
    const float blink = blink_weight(t);
    const float mouth =
        mouth_weight(npc->conversation.target,
                     npc->stream ? std::optional<float>(npc->stream->amplitude()) : std::nullopt);
    const glm::quat sway = head_sway(t);
    // Starts from the rest rotation each time; multiplying the current one would add up the sway
    // from frame to frame.
    for (auto [head, place] : heads)
        place->rotation = head.rest * sway;

    const Faces* faces = faces_res ? &**faces_res : nullptr;
    auto* store = materials ? &**materials : nullptr;
    const mesh::ToonLight studio = studio_light();
    for (auto [root, face] : roots) {
        const FaceSpec& spec = spec_of(faces, face.index);
        for (const ecs::Entity node : descendants(children, root)) {
            auto found = nodes.get(node);
            if (!found)
                continue;
            auto [name, weights, material] = *found;
            if (name != nullptr && weights) {
                // Written past change detection first, so that a node no bind names is not marked
                // changed.
                std::vector<float>& w = weights.bypass_change_detection().weights;
                bool named = false;
                apply_binds(spec.blink, *name, w, blink, named);
                apply_binds(spec.mouth, *name, w, mouth, named);
                apply_binds(spec.joy, *name, w, kSmile, named);
                if (named)
                    (void)*weights;  // marks the weights changed
            }
            if (!material || store == nullptr)
                continue;
            const std::uint64_t in_use = material.read().material.id().index;
            // A node may already use a copy from an earlier run; copying that again would add a
            // new material every frame.
            if (!copies->copies.contains(in_use)) {
                const mesh::StandardMaterial* source = store->get(material.read().material.id());
                // Plain materials too (the default avatars have no toon ones): with the studio
                // light of their own they are shielded from the city's sun, which would
                // otherwise wash the portrait out by day.
                if (source == nullptr)
                    continue;
                // Nodes that share a source also share its copy, so the store gains one material
                // per source, not one per node.
                auto known = copies->by_source.find(in_use);
                if (known == copies->by_source.end()) {
                    auto copy = store->add(*source);
                    copies->copies.insert(copy.id().index);
                    known = copies->by_source.emplace(in_use, std::move(copy)).first;
                }
                material->material = known->second;
            }
            // Only copies get this far, so the source material keeps its own light wherever else
            // it is used.
            if (mesh::StandardMaterial* copy = store->get_mut(material.read().material.id()))
                copy->toon_light = studio;
        }
    }
}

}  // namespace kovali::muse
