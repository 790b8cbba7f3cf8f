// The weapon choice on the number keys and the weapon model on every avatar's right hand, and
// the plug-in that assembles the weapons with their kit and tracers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/avatars/avatars.hpp"
#include "kovali/controls/controls.hpp"
#include "kovali/games/games.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/missions/missions.hpp"
#include "kovali/text/debug_form.hpp"
#include "kovali/vehicles/vehicles.hpp"
#include "kovali/weapons/weapons.hpp"
#include "kovali/world/world.hpp"

namespace kovali::weapons {

namespace ecs = engine::ecs;
using engine::input::KeyCode;
using engine::transform::Transform;

namespace {

// The animation states in which the hands are busy: no weapon is shown.
constexpr std::array<std::string_view, 9> busy_hands = {
    "Swim", "Tread", "Climb", "Mount", "Dismount", "Driving", "EnterCar", "ExitCar", "Grapple"};

// Smallest bone scale that grip() divides by, which caps the correcting factor at 10000.
constexpr float tiny_scale = 0.0001F;

// Returns the fallback for zero, infinite and NaN lengths, so grip() gets a usable axis even if
// the two bones coincide.
glm::vec3 normalized_or(glm::vec3 v, glm::vec3 fallback) {
    const float length = glm::length(v);
    if (!(length > 0.0F) || !std::isfinite(length))
        return fallback;
    return v / length;
}

// Zero counts as positive, so the factor built from it in grip() is never zero.
float sign_of(float v) {
    return v < 0.0F ? -1.0F : 1.0F;
}

}  // namespace

// Zero stands for empty hands, which carry() answers by removing the model. A player without a
// Fighter gets the same result.
std::uint8_t shown_weapon(const Fighter* fighter, std::string_view animation) {
    if (fighter == nullptr || std::ranges::find(busy_hands, animation) != busy_hands.end())
        return 0;
    return fighter->weapon;
}

// Finds the weapon's transform relative to the hand bone. The wanted pose is built in the space of
// the rest matrices, then the hand's own rotation and scale are undone, so that the weapon keeps
// its size and direction whatever axes the skeleton uses.
Transform grip(std::uint8_t weapon, const glm::mat4& hand_rest, const glm::mat4& lower_arm_rest) {
    const glm::mat3 linear(hand_rest);
    // The lengths of the matrix columns are the bone's scale along its three axes.
    glm::vec3 s(glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2]));
    // A mirroring rest matrix keeps its sign in the scale, so that the rotation stays proper.
    if (glm::determinant(linear) < 0.0F)
        s = -s;
    glm::mat3 rotation;
    for (int i = 0; i < 3; ++i)
        rotation[i] = std::abs(s[i]) > 0.0F ? linear[i] / s[i] : glm::vec3(0.0F);
    const glm::quat q = glm::normalize(glm::quat_cast(rotation));
    const glm::vec3 t(hand_rest[3]);
    const glm::vec3 t_arm(lower_arm_rest[3]);

    // `d` points from the lower arm to the hand. `v` is level and perpendicular to it: for d = (1,
    // 0, 0) it is (0, 0, -1). A vertical arm leaves no level part, hence the second fallback.
    const glm::vec3 d = normalized_or(t - t_arm, glm::vec3(1.0F, 0.0F, 0.0F));
    const glm::vec3 v = normalized_or(glm::vec3(d.z, 0.0F, -d.x), glm::vec3(0.0F, 0.0F, -1.0F));
    const bool gun = weapon == 2 || weapon == 3;
    // The model's +Y follows the forearm for guns, while sword and baton stand across it. In both
    // cases `y` and `z` are perpendicular, so the cross product completes a right-handed frame.
    const glm::vec3 y = gun ? d : v;
    const glm::vec3 z = gun ? v : glm::vec3(0.0F, 1.0F, 0.0F);
    const glm::vec3 x = glm::normalize(glm::cross(y, z));
    const glm::quat w = glm::quat_cast(glm::mat3(x, y, z));
    const glm::vec3 offset = 0.075F * d + glm::vec3(0.0F, -0.02F, 0.0F);

    glm::vec3 k;
    // Inverts the bone's scale and keeps its sign: 0.01 becomes 100 and -0.01 becomes -100.
    for (int i = 0; i < 3; ++i)
        k[i] = sign_of(s[i]) / std::max(std::abs(s[i]), tiny_scale);
    Transform local;
    local.rotation = glm::normalize(glm::inverse(q) * w);
    local.scale = k;
    // The offset is turned into the hand's frame first and scaled second, because the parent
    // applies its scale before its rotation.
    local.translation = (glm::inverse(q) * offset) * k;
    return local;
}

// Picks a weapon from the digit keys, but only while the controls are live and no menu, arcade
// game or mission view is using the keyboard. A missing MouseLook blocks the choice, while a
// missing jobs, air or HUD resource counts as closed.
void choose(ecs::Res<engine::input::ButtonInput<KeyCode>> keys,
            std::optional<ecs::Res<MouseLook>> look, ecs::Res<MissionState> missions,
            ecs::Res<ArcadeState> arcade, std::optional<ecs::Res<JobsUi>> jobs,
            std::optional<ecs::Res<AirView>> air, std::optional<ecs::Res<HudState>> hud,
            ecs::ResMut<Armed> armed) {
    const bool keyboard_free = look && (*look)->controls_live;
    const bool jobs_open = jobs && (*jobs)->open;
    const bool picker_open = air && (*air)->picker;
    const bool hud_open = hud && ((*hud)->phone_open || (*hud)->help_open);
    if (!keyboard_free || jobs_open || picker_open || hud_open || arcade->joined || missions->view)
        return;
    constexpr std::array<KeyCode, 4> digits = {KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3,
                                               KeyCode::Digit4};
    // The array index is the weapon id, so Digit1 chooses 0, the fists. If several digits go down
    // in one frame, the lowest wins.
    for (std::uint8_t id = 0; id < digits.size(); ++id) {
        if (!keys->just_pressed(digits[id]))
            continue;
        // Compared through read(), so that pressing the current weapon's key neither writes to
        // Armed nor logs.
        if (armed.read().weapon == id)
            return;
        armed->weapon = id;
        std::printf("WEAPON chosen=%u name=%s\n", static_cast<unsigned>(id),
                    text::debug_form(name(id)).c_str());
        std::fflush(stdout);
        return;
    }
}

// Compares what each avatar carries with what its player should show, and rebuilds the model only
// on a difference. Carrying records the spawned root and the weapon id, which makes repeated runs
// cheap.
void carry(ecs::Commands commands, std::optional<ecs::Res<Kit>> kit,
           std::optional<ecs::Res<avatar::Library>> library,
           ecs::Query<ecs::Entity, const avatar::Avatar&, const ecs::Parent&, const avatar::Rig&,
                      ecs::Maybe<const Carrying&>>
               avatars,
           ecs::Query<const Player&, ecs::Maybe<const Fighter&>> players) {
    if (!kit || !library)
        return;
    for (auto [entity, avatar, parent, rig, carrying] : avatars) {
        // An avatar whose parent is not a player is skipped.
        const auto owner = players.get(parent.get());
        if (!owner)
            continue;
        const auto& [player, fighter] = *owner;
        const std::uint8_t shown = shown_weapon(fighter, player.animation);
        if (carrying) {
            if (carrying->weapon == shown)
                continue;
            // The old model goes together with its pieces, and Carrying is removed with it. If no
            // new model can be built below, the avatar is then simply unarmed and is tried again
            // on the next run.
            commands.entity(carrying->held).despawn_recursive();
            commands.entity(entity).remove<Carrying>();
        }
        if (shown == 0)
            continue;
        const auto hand = rig.bones.find("rightHand");
        const auto arm = rig.bones.find("rightLowerArm");
        // The variant and both node numbers are checked before they are used as indices, so an
        // avatar without these bones stays empty-handed.
        if (hand == rig.bones.end() || arm == rig.bones.end() ||
            avatar.variant >= (*library)->avatars.size())
            continue;
        const auto& nodes = (*library)->avatars[avatar.variant].nodes;
        if (hand->second.node >= nodes.size() || arm->second.node >= nodes.size())
            continue;

        // grip() gets the rest matrices from the library, not the animated ones. The correction
        // therefore stays constant, and the animation moves the weapon through the bone that
        // becomes its parent.
        ecs::EntityCommands root = commands.spawn(
            Held{}, grip(shown, nodes[hand->second.node].world, nodes[arm->second.node].world),
            engine::render::Visibility::Inherited);
        root.set_parent(hand->second.entity);
        for (Piece& piece : pieces(**kit, shown, player.id)) {
            Transform placed = Transform::from_translation(piece.offset);
            placed.scale = piece.size;
            root.spawn_child(engine::mesh::Mesh3d{std::move(piece.mesh)},
                             engine::mesh::MeshMaterial3d{std::move(piece.material)}, placed,
                             engine::render::NotShadowCaster{});
        }
        // Queued after the removal above, so on a change of weapon the new record is the one that
        // stays.
        commands.entity(entity).insert(Carrying{root.id(), shown});
        std::printf("WEAPON_SHOWN player=%u weapon=%u\n", player.id, static_cast<unsigned>(shown));
        std::fflush(stdout);
    }
}

// Registers Kit creation at startup and the three systems that run on every update. Armed is
// inserted only if it is absent, so a choice set up beforehand is kept.
void WeaponsPlugin::build(engine::app::App& app) {
    if (!app.world().contains_resource<Armed>())
        app.insert_resource(Armed{});
    app.add_systems(engine::app::Startup, ecs::system<&setup>().in_set<WeaponsSet>());
    app.add_systems(engine::app::Update, ecs::system<&choose>().in_set<WeaponsSet>());
    app.add_systems(engine::app::Update, ecs::system<&carry>().in_set<WeaponsSet>());
    app.add_systems(engine::app::Update, ecs::system<&shots>().in_set<WeaponsSet>());
}

}  // namespace kovali::weapons
