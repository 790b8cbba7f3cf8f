/*
 * Runs the avatar systems on a four-node model without loading any asset. The same model data
 * feeds the library that the systems read and the named entities that preparation looks up, so the
 * two must match. A test spawns a player, instances the nodes under its avatar and then calls
 * frame(), which moves both clocks and updates the app once. Avatars are kept in spawn order, and
 * that index selects the avatar or rig in the accessors.
 */
#pragma once
// A headless app with a small hand-made avatar model: a player entity, its avatar child and
// the model's named nodes below it, with rig preparation, playback and lip sync in Update and
// the spring bones after transform propagation.

#include <gtest/gtest.h>

#include <chrono>
#include <numbers>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "kovali/avatars/avatar_animate.hpp"
#include "kovali/avatars/avatar_lips.hpp"
#include "kovali/avatars/avatar_prepare.hpp"
#include "kovali/avatars/avatar_springs.hpp"
#include "kovali/world/avatar.hpp"
#include "kovali/world/avatar_library.hpp"
#include "kovali/world/world_state.hpp"

namespace rig_test {

namespace ecs = engine::ecs;
using engine::transform::GlobalTransform;
using engine::transform::Transform;
using kovali::animation_data::AvatarData;
using kovali::animation_data::Node;

// Hips (0) at 1 m with the spine (1) 0.2 m above and the left arm (3) beside; hair (2), a leaf
// spring joint 0.3 m above the spine.
inline AvatarData small_avatar() {
    AvatarData data;
    // Appends one node and links it to its parent. Parents must be added before their children,
    // because the child's world matrix is built from the parent's stored one.
    auto node = [&](std::string name, std::optional<std::size_t> parent, glm::vec3 t) {
        Node n;
        n.name = std::move(name);
        n.parent = parent;
        n.translation = t;
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), t);
        // Offsets add up down the tree: the hair ends at 1 + 0.2 + 0.3 = 1.5 m.
        n.world = parent ? data.nodes[*parent].world * local : local;
        if (parent)
            data.nodes[*parent].children.push_back(data.nodes.size());
        // The child index above was taken as the size before this push, which is the index the
        // node gets here.
        data.nodes.push_back(std::move(n));
    };
    // The order of these calls fixes the indices 0 to 3 that the parents, the humanoid map and the
    // spring joints refer to.
    node("Hips", std::nullopt, {0, 1, 0});
    node("Spine", 0, {0, 0.2f, 0});
    node("Hair", 1, {0, 0.3f, 0});
    node("LeftArm", 0, {0.2f, 0, 0});
    data.humanoid = {{"hips", 0}, {"spine", 1}, {"leftUpperArm", 3}};
    kovali::animation_data::Spring spring;
    spring.joints = {2};
    spring.stiffness = 0.5f;
    spring.drag_force = 0.2f;
    spring.gravity = {0, -1, 0};
    data.springs.push_back(spring);
    data.hips_height = 1.0f;
    return data;
}

class RigApp {
  public:
    explicit RigApp(kovali::avatar::Library library = default_library()) {
        app_.insert_resource(engine::time::Time{});
        app_.insert_resource(engine::time::RealTime{});
        app_.insert_resource(std::move(library));
        app_.add_plugins(engine::transform::TransformPlugin{});
        // The chain fixes the order within a frame: preparation, then playback, then lip sync.
        app_.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::avatar::prepare>(),
                                                         ecs::system<&kovali::avatar::animate>(),
                                                         ecs::system<&kovali::avatar::lips>()));
        // Springs work from global positions, so running them before propagation would use those
        // of the last frame.
        app_.add_systems(engine::app::PostUpdate,
                         ecs::system<&kovali::avatar::springs>()
                             .after<engine::transform::TransformPropagateSet>());
    }

    // Static because the constructor's default argument calls it before there is an object.
    static kovali::avatar::Library default_library() {
        kovali::avatar::Library library;
        library.avatars.push_back(small_avatar());
        return library;
    }

    ecs::World& world() { return app_.world(); }

    // A player with its avatar child; the model nodes come with `instance`.
    ecs::Entity spawn_player(std::uint32_t id, std::string state = "Idle",
                             std::size_t variant = 0) {
        kovali::Player player;
        player.id = id;
        player.animation = std::move(state);
        const ecs::Entity p = world().spawn(std::move(player), Transform{});
        // The avatar sits 0.8 m below the player's origin, which puts the hips at 0.2 m. The half
        // turn about y flips x and z, so the arm's +0.2 m offset points to world -x.
        const ecs::Entity a = world().spawn(
            kovali::avatar::Avatar{variant},
            Transform::from_xyz(0, -0.8f, 0)
                .with_rotation(glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0, 1, 0))));
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function
        // returns an entity.
        EXPECT_TRUE(world().set_parent(a, p));
        // Returns the player, while the avatar is reached by its spawn index through avatar(i).
        avatars_.push_back(a);
        return p;
    }
    ecs::Entity avatar(std::size_t i = 0) const { return avatars_[i]; }

    // The model's nodes below the avatar entity, as the engine instances them; returns them by
    // node index.
    std::vector<ecs::Entity> instance(ecs::Entity avatar, const AvatarData& data = small_avatar()) {
        std::vector<ecs::Entity> nodes;
        // Relies on parents coming before children in the node list, so that the parent's entity
        // already exists.
        for (const Node& node : data.nodes) {
            const ecs::Entity e = world().spawn(
                ecs::Name(node.name),
                Transform::from_translation(node.translation).with_rotation(node.rotation));
            EXPECT_TRUE(world().set_parent(e, node.parent ? nodes[*node.parent] : avatar));
            nodes.push_back(e);
        }
        return nodes;
    }

    // Both clocks move by the same amount before the update, so the systems see exactly the step
    // the test chose, whatever the real time. A failed update ends only this function and marks
    // the test as failed.
    void frame(double step = 1.0 / 60.0) {
        const auto delta =
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(step));
        world().resource_mut<engine::time::Time>().advance_by(delta);
        world().resource_mut<engine::time::RealTime>().advance_by(delta);
        ASSERT_TRUE(app_.update());
    }

    // Null until preparation has added the rig, which tests use to check readiness.
    const kovali::avatar::Rig* rig(std::size_t i = 0) {
        return world().get<kovali::avatar::Rig>(avatars_[i]);
    }
    kovali::avatar::Rig& rig_mut(std::size_t i = 0) {
        // Needs a prepared rig, because the pointer is followed without a check.
        return *world().get_mut<kovali::avatar::Rig>(avatars_[i]);
    }

  private:
    engine::app::App app_;
    std::vector<ecs::Entity> avatars_;
};

}  // namespace rig_test
