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

#include "../support/avatar_rig.hpp"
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

// An app holding one shared avatar model and the requested number of players wearing it. The
// constructor does all the setting up and the first two updates; after that each call of frame()
// is one complete simulated frame.
struct Scene {
    engine::app::App app;
    Scene(std::size_t avatars, std::size_t joints, std::size_t colliders) {
        kovali::avatar::Library library;
        library.avatars.push_back(avatar_rig::avatar(joints, colliders));
        library.clips.emplace("Idle2", avatar_rig::idle_clip());
        // Taken before the library is moved into the app below, because attach() still needs the
        // model for every player and the local library must not be read after the move.
        const AvatarData data = library.avatars[0];
        app.insert_resource(engine::time::Time{});
        app.insert_resource(engine::time::RealTime{});
        app.insert_resource(std::move(library));
        app.add_plugins(engine::transform::TransformPlugin{});
        // The chain makes these three run in the listed order within one update, so animate
        // follows prepare and lips follows animate.
        app.add_systems(engine::app::Update, ecs::chain(ecs::system<&kovali::avatar::prepare>(),
                                                        ecs::system<&kovali::avatar::animate>(),
                                                        ecs::system<&kovali::avatar::lips>()));
        // Springs wait for transform propagation, so they work from the world transforms of the
        // pose set in this frame's Update rather than the previous one.
        app.add_systems(engine::app::PostUpdate,
                        ecs::system<&kovali::avatar::springs>()
                            .after<engine::transform::TransformPropagateSet>());
        ecs::World& world = app.world();
        for (std::size_t a = 0; a < avatars; ++a) {
            kovali::Player player;
            // Ids start at 1: with 40 avatars they run from 1 to 40, while the x positions run
            // from 0 to 39.
            player.id = static_cast<std::uint32_t>(a + 1);
            player.animation = "Idle";
            const ecs::Entity p =
                world.spawn(std::move(player), Transform::from_xyz(static_cast<float>(a), 0, 0));
            avatar_rig::attach(world, p, data);
        }
        // Two frames run here, before the caller's loop starts the timer, which keeps the systems'
        // first-run work out of the result.
        frame();
        frame();
    }
    // Moves both clocks on by a fixed 16 ms before updating, so the simulated motion is the same
    // however fast the machine is: 100 calls make 1.6 s.
    void frame() {
        app.world().resource_mut<engine::time::Time>().advance_by(std::chrono::milliseconds(16));
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::milliseconds(16));
        (void)app.update();
    }
};

// The scene is built outside the loop and so is not timed. The library may call this several times
// while choosing an iteration count, and each call starts from a fresh scene.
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
    // 256 joints against 256 colliders give 65,536 possible pairs, where one ordinary avatar has 8
    // x 4 = 32 and forty have 1,280.
    run(state, 1, 256, 256);
}

}  // namespace

BENCHMARK(BM_AvatarFrame_One)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrame_Forty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AvatarFrame_WorstCase)->Unit(benchmark::kMicrosecond);
