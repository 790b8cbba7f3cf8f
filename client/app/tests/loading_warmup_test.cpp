// The shader warm-up takes what time it needs while the game loads: until the frame after the
// local player's avatar first shows, whoever else shows before, and never again after it. The
// compiles of the frames after it are told apart from the loading ones.
#include "kovali/app/loading_warmup.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/system.hpp>

namespace {

namespace app = engine::app;
namespace ecs = engine::ecs;
using engine::render::RenderStats;
using engine::render::ShaderWarmupPace;

class LoadingWarmupTest : public testing::Test {
  protected:
    LoadingWarmupTest() {
        app_.insert_resource(kovali::WorldState{});
        app_.insert_resource(ShaderWarmupPace{});
        app_.insert_resource(RenderStats{});
        app_.add_systems(app::Update, ecs::system<&kovali::pace_shader_warmup>());
    }
    // One frame: whether it loads, and what it printed.
    std::pair<bool, std::string> frame() {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(app_.update());
        std::string printed = testing::internal::GetCapturedStdout();
        return {app_.world().resource<ShaderWarmupPace>().loading, printed};
    }
    // A player of this id, with an avatar below it, rigged or not yet.
    ecs::Entity player(std::uint32_t id, bool rigged) {
        ecs::World& world = app_.world();
        const ecs::Entity entity = world.spawn_empty();
        world.resource_mut<kovali::WorldState>().players[id] = entity;
        const ecs::Entity model = world.spawn(kovali::avatar::Avatar{});
        if (rigged)
            world.insert(model, kovali::avatar::Rig{});
        EXPECT_TRUE(world.set_parent(model, entity));
        return model;
    }
    void readied(std::uint32_t states, std::uint32_t programs) {
        auto& stats = app_.world().resource_mut<RenderStats>();
        stats.warmed_states = states;
        stats.lit_programs = programs;
    }
    app::App app_;
};

TEST_F(LoadingWarmupTest, LoadsUntilTheFrameAfterTheLocalPlayerFirstShows) {
    EXPECT_EQ(frame(), std::pair(true, std::string()));
    app_.world().resource_mut<kovali::WorldState>().local_player = 1;
    readied(4, 3);
    EXPECT_EQ(frame(),
              std::pair(true, std::string("SHADER_WARMUP loading states=4 lit_programs=3\n")));
    // Nothing new readied: nothing told; a new program alone is told.
    EXPECT_EQ(frame(), std::pair(true, std::string()));
    readied(4, 5);
    EXPECT_EQ(frame(),
              std::pair(true, std::string("SHADER_WARMUP loading states=4 lit_programs=5\n")));
    // Another player shows, and the local one's avatar is not rigged yet.
    player(2, true);
    const ecs::Entity local = player(1, false);
    EXPECT_EQ(frame(), std::pair(true, std::string()));
    app_.world().insert(local, kovali::avatar::Rig{});
    readied(9, 6);
    EXPECT_EQ(frame(),
              std::pair(true, std::string("SHADER_WARMUP loading states=9 lit_programs=6\n")));
    readied(10, 6);
    EXPECT_EQ(frame(),
              std::pair(false, std::string("SHADER_WARMUP done states=10 lit_programs=6\n")));
    // The player going away (a reconnect) does not bring the loading pace back; what the frames
    // compile from then on is told as the walk's.
    app_.world().despawn(local);
    readied(12, 7);
    EXPECT_EQ(frame(),
              std::pair(false, std::string("SHADER_WARMUP walk states=12 lit_programs=7\n")));
    EXPECT_EQ(frame(), std::pair(false, std::string()));
    readied(12, 8);
    EXPECT_EQ(frame(),
              std::pair(false, std::string("SHADER_WARMUP walk states=12 lit_programs=8\n")));
}

}  // namespace
