#pragma once
// The companion's live portrait: `prepare_faces` keeps the portrait avatar the one the profile
// asks for, puts its nodes on the portrait's render layer, finds its head and aims the portrait
// camera at it; `expressions` sways the head, blinks, smiles, opens the mouth with the
// companion's voice and holds its materials, copies of their own, in a studio light.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/name.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/companion/face_spec.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/world/world.hpp"

namespace kovali::muse {

// The studio light of the portrait's materials: warm white from the camera's side.
inline constexpr glm::vec3 kStudioColor{1.0F, 0.94F, 0.88F};  // sRGB
inline constexpr glm::vec3 kStudioTowards{0.408248F, -0.408248F, 0.816497F};
// The studio light's strength in lux: at the portrait camera's exposure (kPortraitEv100), a
// face turned to it fully lit.
inline constexpr float kStudioIlluminance = 200.0F;
// The weight every smile bind holds.
inline constexpr float kSmile = 0.12F;

// The avatar-library index the portrait should show: the profile's portrait avatar once the
// library holds it, else the profile's face.
[[nodiscard]] std::size_t wanted_face(const Muse& muse, const avatar::Library* library);

// Eyes shut by this much at `t` seconds: a 0.24 s triangle, full 4.5 s into each 4.7 s.
[[nodiscard]] float blink_weight(float t);
// Mouth opening from the level of the talk panel's voice (none without one); shut unless the
// talk panel's conversation is with the companion.
[[nodiscard]] float mouth_weight(std::optional<std::uint32_t> target,
                                 std::optional<float> amplitude);
// The head's idle sway at `t` seconds, to multiply onto its rest rotation.
[[nodiscard]] glm::quat head_sway(float t);

using FaceRoots = engine::ecs::Query<engine::ecs::Entity, const Face&>;
using ChildLists = engine::ecs::Query<const engine::ecs::Children&>;
using FaceNodes =
    engine::ecs::Query<engine::ecs::Maybe<const engine::ecs::Name&>,
                       engine::ecs::Maybe<const engine::transform::Transform&>,
                       engine::ecs::Has<Layered>, engine::ecs::Without<PortraitCamera>>;
using PortraitCameraPlaces =
    engine::ecs::Query<engine::transform::Transform&, engine::ecs::With<PortraitCamera>,
                       engine::ecs::Without<Head>>;

// Appends the face of every custom avatar the world's receive added to the library, in order,
// so that `Faces` stays aligned with the library; in PreUpdate after the receive, before
// `prepare_faces`. Without faces in the app there is nothing to keep aligned.
void add_custom_faces(engine::ecs::MessageReader<CustomAvatarJoined> joined,
                      std::optional<engine::ecs::ResMut<Faces>> faces);

void prepare_faces(engine::ecs::Commands commands, engine::ecs::ResMut<Muse> muse,
                   std::optional<engine::ecs::Res<avatar::Library>> library,
                   std::optional<engine::ecs::Res<Faces>> faces,
                   std::optional<engine::ecs::ResMut<engine::asset::AssetServer>> server,
                   FaceRoots roots, ChildLists children, FaceNodes nodes,
                   PortraitCameraPlaces cameras);

// The portrait's own copies of shared materials, by the source's asset index.
struct MaterialCopies {
    std::unordered_map<std::uint64_t, engine::asset::Handle<engine::mesh::StandardMaterial>>
        by_source;
    std::unordered_set<std::uint64_t> copies;
};

using Heads = engine::ecs::Query<const Head&, engine::transform::Transform&>;
using ExpressionNodes = engine::ecs::Query<engine::ecs::Maybe<const engine::ecs::Name&>,
                                           engine::ecs::Maybe<engine::mesh::MorphWeights&>,
                                           engine::ecs::Maybe<engine::mesh::MeshMaterial3d&>>;
using Materials =
    std::optional<engine::ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>>>;

void expressions(engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<NpcUi> npc,
                 std::optional<engine::ecs::Res<Faces>> faces, FaceRoots roots, ChildLists children,
                 Heads heads, ExpressionNodes nodes, Materials materials,
                 engine::ecs::Local<MaterialCopies> copies);

}  // namespace kovali::muse
