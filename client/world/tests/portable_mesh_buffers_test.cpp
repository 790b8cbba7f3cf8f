/*
 * Checks that the game's feature plugins replace the render plugin's mesh allocator settings with
 * smaller slabs, and that applying them without those settings ends the process.
 */
#include "kovali/world/portable_mesh_buffers.hpp"

#include <gtest/gtest.h>

#include <engine/render/mesh_allocator.hpp>
#include <engine/render/render_plugin.hpp>

#include "kovali/app/game.hpp"

namespace {

using engine::render::MeshAllocatorSettings;

TEST(PortableMeshBuffers, CapsSlabsAt64MiBAfterTheAppIsBuilt) {
    engine::app::App app;
    // Without a window the render plugin inserts its resources and draws nothing.
    app.add_plugins(engine::render::RenderPlugin{});
    auto changed = [&app] {
        return app.world().resource_ticks(engine::ecs::type_id<MeshAllocatorSettings>())->changed;
    };
    // The tick moves on before the features are added, so a write by them is stamped later than
    // the insertion and EXPECT_GT can tell the two apart.
    app.world().increment_change_tick();
    const engine::ecs::Tick inserted = changed();
    kovali::game::add_feature_plugins(app);
    EXPECT_GT(changed(), inserted);
    ASSERT_TRUE(app.build());
    const auto& settings = app.world().resource<MeshAllocatorSettings>();
    // 67108864 is 64 * 1024 * 1024, and the 1048576 below is 1024 * 1024, or 1 MiB.
    EXPECT_EQ(settings.max_slab_size, 67108864u);
    EXPECT_EQ(settings.large_threshold, 67108864u);
    EXPECT_EQ(settings.min_slab_size, 1048576u);
    EXPECT_EQ(settings.growth_factor, 1.5);
}

TEST(PortableMeshBuffersDeathTest, AMissingSettingsResourceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            engine::app::App app;
            app.add_plugins(kovali::PortableMeshBuffers{});
        },
        testing::ExitedWithCode(101),
        "panicked at .*:\nresource engine::render::MeshAllocatorSettings is missing");
}

}  // namespace
