// The generated default avatar through the real asset server: its rig once the engine has
// instanced the model, and the shared clips playing on it as a player sees them.

#include <chrono>
#include <numbers>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/scene/scene_plugin.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/vrm/vrm_instance.hpp>
#include <engine/vrm/vrm_plugin.hpp>

#include "kovali/app/preload.hpp"
#include "kovali/avatars/avatar_animate.hpp"
#include "kovali/avatars/avatar_lips.hpp"
#include "kovali/avatars/avatar_prepare.hpp"
#include "kovali/avatars/avatar_springs.hpp"
#include "kovali/companion/face_spec.hpp"
#include "kovali/world/avatar.hpp"
#include "support/mirror_app.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::GlobalTransform;
using engine::transform::Transform;

// Set by the build. The asset server and the preload both read this folder, so the library and the
// instanced model describe the same files.
const std::filesystem::path default_assets{KOVALI_DEFAULT_ASSETS};

// Runs the real plugins and avatar systems without a window. A test calls `spawn_player`, then
// `show_model`, then steps `frame` by hand; `prepared` does the stepping until the rig exists.
// `avatar` is a placeholder until the first spawn and afterwards refers to the latest one.
class DefaultAvatar : public ::testing::Test {
  protected:
    DefaultAvatar() {
        engine::asset::AssetPlugin assets;
        assets.file_path = default_assets.string();
        app.add_plugins(assets, engine::transform::TransformPlugin{}, engine::mesh::MeshPlugin{},
                        engine::scene::ScenePlugin{}, engine::vrm::VrmPlugin{});
        // The preload reports through this callback. The AVATAR_DATA lines are kept because they
        // hold the counts the rig is later compared with.
        auto library = kovali::preload::load(default_assets, [&](const std::string& line) {
            if (line.starts_with("AVATAR_DATA "))
                avatar_lines.push_back(line);
        });
        // gtest's ASSERT macros can't be used in a constructor, so a failed load is recorded here
        // and the resource is left out.
        EXPECT_TRUE(library) << library.error();
        if (library)
            app.insert_resource(std::move(*library));
        faces = kovali::muse::load_faces(default_assets);
        app.insert_resource(kovali::muse::Faces{faces});
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        // The order matters: the rig must exist before it is animated, and the lips use the state
        // the animation has just updated.
        app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::avatar::prepare>(),
                                                        ecs::system<&kovali::avatar::animate>(),
                                                        ecs::system<&kovali::avatar::lips>()));
        // Springs start from the bones' global transforms, which are those of the current pose
        // only after propagation has run.
        app.add_systems(engine::app::PostUpdate,
                        ecs::system<&kovali::avatar::springs>()
                            .after<engine::transform::TransformPropagateSet>());
    }

    ecs::World& world() { return app.world(); }

    // A player standing at the origin with its avatar model entity below it, as the world
    // mirror spawns them; the model itself comes with `show_model`.
    ecs::Entity spawn_player(std::uint32_t id, std::string state) {
        kovali::Player player;
        player.id = id;
        player.animation = std::move(state);
        const ecs::Entity p = world().spawn(std::move(player), Transform{});
        avatar = world().spawn(
            kovali::avatar::Avatar{0},
            Transform::from_xyz(0, -0.8f, 0)
                .with_rotation(glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0, 1, 0))));
        EXPECT_TRUE(world().set_parent(avatar, p));
        return p;
    }
    // The load is asynchronous, so the model's nodes don't exist yet on return; the following
    // frames bring them.
    void show_model() {
        auto& server = world().resource_mut<engine::asset::AssetServer>();
        world().insert(avatar, engine::vrm::VrmInstance{
                                   server.load<engine::vrm::Vrm>("vrms/default_female.vrm")});
    }

    void frame(double step = 1.0 / 60.0) {
        auto& server = world().resource_mut<engine::asset::AssetServer>();
        // Waits for the files before stepping, so the number of frames doesn't depend on disk
        // speed. The limit turns a load that never ends into a failed test instead of a hang.
        for (int i = 0; i < 100000 && server.loads_in_flight() > 0; ++i)
            std::this_thread::yield();
        const auto delta =
            std::chrono::duration_cast<engine::time::Duration>(std::chrono::duration<double>(step));
        // Both clocks move by the same chosen step, which keeps the animation independent of how
        // long the test really takes.
        world().resource_mut<engine::time::Time>().advance_by(delta);
        world().resource_mut<engine::time::RealTime>().advance_by(delta);
        ASSERT_TRUE(app.update().has_value());
    }
    // Frames until the avatar is prepared, at most a few.
    const kovali::avatar::Rig* prepared() {
        // Returns null when ten frames were not enough, so callers have to check the result before
        // using it.
        for (int i = 0; i < 10 && !world().get<kovali::avatar::Rig>(avatar); ++i)
            frame();
        return world().get<kovali::avatar::Rig>(avatar);
    }

    glm::vec3 bone_at(const kovali::avatar::Rig& rig, const char* bone) {
        const auto* global = world().get<GlobalTransform>(rig.bones.at(bone).entity);
        EXPECT_NE(global, nullptr) << bone;
        return global ? global->translation() : glm::vec3(0.0f);
    }

    engine::app::App app;
    std::vector<std::string> avatar_lines;
    std::vector<kovali::muse::FaceSpec> faces;
    ecs::Entity avatar = ecs::Entity::placeholder();
};

// "AVATAR_DATA name=default_female humanoid_bones=22 ..." -> the number after `key=`.
std::string field(const std::string& line, const std::string& key) {
    // The space before the key keeps "bones" from matching inside "humanoid_bones". For the sample
    // line, "humanoid_bones" yields "22". A missing key yields an empty string, which then fails
    // the comparison in the caller.
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(" " + key + "=([^ ]+)")))
        return "";
    return m[1];
}

TEST_F(DefaultAvatar, IsPreparedOnceItsModelIsInstanced) {
    ASSERT_FALSE(avatar_lines.empty());
    const std::string data = avatar_lines.front();
    ASSERT_TRUE(data.starts_with("AVATAR_DATA name=default_female ")) << data;
    spawn_player(1, "Idle");
    mirror_test::Printed out;
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(world().get<kovali::avatar::Rig>(avatar), nullptr) << "no model, no nodes";
    show_model();
    const kovali::avatar::Rig* rig = prepared();
    const std::string printed = out.take();
    ASSERT_NE(rig, nullptr) << printed;

    const std::string entity = fmt::format("{}", avatar);
    // The expected counts come from the preload's own line instead of constants, so the test still
    // holds when the model is generated with other numbers.
    const std::string ready = fmt::format(
        "AVATAR_READY entity={} variant=0 bones={} spring_groups={} colliders={}\n", entity,
        field(data, "humanoid_bones"), field(data, "spring_groups"), field(data, "colliders"));
    EXPECT_NE(printed.find(ready), std::string::npos) << printed;
    EXPECT_EQ(printed.find(ready), printed.rfind(ready)) << "prepared once";
    ASSERT_FALSE(faces.empty());
    ASSERT_FALSE(faces[0].mouth.empty()) << "the default avatar has a mouth";
    EXPECT_NE(printed.find(fmt::format("AVATAR_MOUTH entity={} variant=0 targets={}\n", entity,
                                       faces[0].mouth.size())),
              std::string::npos)
        << printed;
    // The joints are spread over the rig's chains; together they must make up the number counted
    // in the file, so none is lost or taken twice.
    std::size_t joints = 0;
    for (const auto& chain : rig->chains)
        joints += chain.joints.size();
    EXPECT_EQ(std::to_string(joints), field(data, "spring_joints"));
}

// The default avatar's arms hang at its sides while it stands and walks: both hands well below
// the shoulders, on their own side of the body, over the whole cycle.
TEST_F(DefaultAvatar, HandsHangBelowTheShouldersWhileIdleAndWalking) {
    for (const char* state : {"Idle", "Walk"}) {
        SCOPED_TRACE(state);
        const ecs::Entity player = spawn_player(1, state);
        show_model();
        const kovali::avatar::Rig* rig = prepared();
        ASSERT_NE(rig, nullptr);
        // 90 frames of 1/60 s cover 1.5 s of the clip. The bounds are checked in each frame,
        // because an arm could swing out for only part of the cycle.
        for (int i = 0; i < 90; ++i) {
            frame();
            // Fetched again after each frame, since changes in the world may move components and
            // leave the old pointer dangling.
            rig = world().get<kovali::avatar::Rig>(avatar);
            const glm::vec3 hips = bone_at(*rig, "hips");
            for (const char* side : {"left", "right"}) {
                SCOPED_TRACE(side);
                const glm::vec3 hand = bone_at(*rig, (std::string(side) + "Hand").c_str());
                const glm::vec3 shoulder = bone_at(*rig, (std::string(side) + "UpperArm").c_str());
                ASSERT_LT(hand.y, shoulder.y - 0.3f) << "frame " << i;
                ASSERT_GT(hand.y, hips.y - 0.4f) << "frame " << i;
                // The model turned to face the player's way keeps its left hand at +x.
                const float outward = side == std::string("left") ? 1.0f : -1.0f;
                // The sign lets one check serve both sides: a right hand 0.2 m to the -x side of
                // the hips gives -1 × -0.2 = 0.2, above the 0.05 m limit.
                ASSERT_GT(outward * (hand.x - hips.x), 0.05f) << "frame " << i;
            }
        }
        // Guards against passing on a still model: arms that were never animated could also
        // satisfy the position checks.
        EXPECT_GT(rig->animated_frames, 80u);
        EXPECT_GT(rig->spring_steps, 0u);
        EXPECT_EQ(rig->invalid_springs, 0u);
        // Takes the avatar below the player with it, so the next state starts with a fresh rig and
        // no second player with id 1.
        world().despawn_recursive(player);
    }
}

}  // namespace
