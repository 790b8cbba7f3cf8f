// Avatar playback, lip sync and spring bones per frame, for 1 and 40 ordinary avatars and one
// worst-case avatar (a chain of 256 spring joints against 256 colliders), against the 16.7 ms
// frame.

#include <benchmark/benchmark.h>

#include <chrono>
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
#include "kovali/world/world_state.hpp"

namespace {

namespace ecs = engine::ecs;
using engine::transform::Transform;
using kovali::animation_data::AvatarData;
using kovali::animation_data::Node;

const char* const bone_names[] = {"hips",          "spine",         "chest",        "neck",
                                  "head",          "leftUpperArm",  "leftLowerArm", "leftHand",
                                  "rightUpperArm", "rightLowerArm", "rightHand"};

// A humanoid spine and arms, plus a hair chain of `joints` nodes and `colliders` spheres.
AvatarData avatar(std::size_t joints, std::size_t colliders) {
    AvatarData data;
    auto node = [&](std::string name, std::optional<std::size_t> parent, glm::vec3 t) {
        Node n;
        n.name = std::move(name);
        n.parent = parent;
        n.translation = t;
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), t);
        n.world = parent ? data.nodes[*parent].world * local : local;
        if (parent)
            data.nodes[*parent].children.push_back(data.nodes.size());
        data.nodes.push_back(std::move(n));
        return data.nodes.size() - 1;
    };
    std::size_t previous = node("n0", std::nullopt, {0, 1, 0});
    data.humanoid.emplace(bone_names[0], previous);
    for (std::size_t i = 1; i < std::size(bone_names); ++i) {
        previous = node("n" + std::to_string(i), i < 5 ? previous : 2, {0.05f, 0.1f, 0});
        data.humanoid.emplace(bone_names[i], previous);
    }
    kovali::animation_data::Spring spring;
    std::size_t hair = 4;
    for (std::size_t i = 0; i < joints; ++i) {
        hair = node("hair" + std::to_string(i), hair, {0, -0.01f, 0.002f});
        spring.joints.push_back(hair);
    }
    for (std::size_t i = 0; i < colliders; ++i) {
        data.colliders.push_back({3, glm::vec3(0.01f * static_cast<float>(i), 0, 0.1f), 0.05f});
        spring.colliders.push_back(i);
    }
    spring.gravity = {0, -1, 0};
    data.springs.push_back(spring);
    data.hips_height = 1.0f;
    return data;
}

kovali::animation_data::Clip idle_clip() {
    kovali::animation_data::Clip clip;
    clip.duration = 2.0f;
    clip.hips_height = 1.0f;
    for (const char* bone : bone_names) {
        kovali::animation_data::Track track;
        track.bone = bone;
        for (int k = 0; k <= 60; ++k) {
            track.times.push_back(static_cast<float>(k) / 30.0f);
            track.rotations.push_back(
                glm::angleAxis(0.01f * static_cast<float>(k), glm::vec3(1, 0, 0)));
        }
        clip.tracks.push_back(std::move(track));
    }
    return clip;
}

struct Scene {
    engine::app::App app;
    Scene(std::size_t avatars, std::size_t joints, std::size_t colliders) {
        kovali::avatar::Library library;
        library.avatars.push_back(avatar(joints, colliders));
        library.clips.emplace("Idle2", idle_clip());
        const AvatarData data = library.avatars[0];
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(std::move(library));
        app.add_plugins(engine::transform::TransformPlugin{});
        app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::avatar::prepare>(),
                                                        ecs::system<&kovali::avatar::animate>(),
                                                        ecs::system<&kovali::avatar::lips>()));
        app.add_systems(engine::app::PostUpdate,
                        ecs::system<&kovali::avatar::springs>()
                            .after<engine::transform::TransformPropagateSet>());
        ecs::World& world = app.world();
        for (std::size_t a = 0; a < avatars; ++a) {
            kovali::Player player;
            player.id = static_cast<std::uint32_t>(a + 1);
            player.animation = "Idle";
            const ecs::Entity p =
                world.spawn(std::move(player), Transform::from_xyz(static_cast<float>(a), 0, 0));
            const ecs::Entity root = world.spawn(kovali::avatar::Avatar{0}, Transform{});
            (void)world.set_parent(root, p);
            std::vector<ecs::Entity> nodes;
            for (const Node& node : data.nodes) {
                const ecs::Entity e = world.spawn(ecs::Name(node.name),
                                                  Transform::from_translation(node.translation));
                (void)world.set_parent(e, node.parent ? nodes[*node.parent] : root);
                nodes.push_back(e);
            }
        }
        frame();
        frame();
    }
    void frame() {
        app.world().resource_mut<engine::time::Time>().advance_by(std::chrono::milliseconds(16));
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::milliseconds(16));
        (void)app.update();
    }
};

void run(benchmark::State& state, std::size_t avatars, std::size_t joints, std::size_t colliders) {
    Scene scene(avatars, joints, colliders);
    for (auto _ : state)
        scene.frame();
}

// A frame of playback, lip sync, propagation and springs.
void BM_AvatarFrame_One(benchmark::State& state) {
    run(state, 1, 8, 4);
}
void BM_AvatarFrame_Forty(benchmark::State& state) {
    run(state, 40, 8, 4);
}
void BM_AvatarFrame_WorstCase(benchmark::State& state) {
    run(state, 1, 256, 256);
}

}  // namespace

BENCHMARK(BM_AvatarFrame_One)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrame_Forty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrame_WorstCase)->Unit(benchmark::kMicrosecond);
