#include <engine/app/app.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::app;
using namespace engine::ecs;

struct Score {
    int value = 0;
};
struct Fresh {};
struct Volume {
    int value = 0;
};
struct WriteNow {
    bool score = false;
    bool volume = false;
};
struct Seen {
    std::vector<std::size_t> changed;  // Changed<Score> per frame
    std::vector<bool> volume;          // Res<Volume>::is_changed per frame
};

// Moves the world on as a long session of frames would, one check interval at a time.
void age_world(World& world) {
    for (Tick i = 0; i < check_tick_threshold; ++i) {
        world.increment_change_tick();
    }
}

// A session long enough for the 32-bit tick to wrap: a value changed at the start stays
// unchanged for a system that runs every frame, and a write after the wrap is seen once.
TEST(ChangeTickWrap, ChangesAreSeenExactlyOnceAcrossTheWrap) {
    App app;
    app.init_resource<Volume>();
    app.init_resource<WriteNow>();
    app.init_resource<Seen>();
    app.world().spawn(Score{});
    const Entity fresh = app.world().spawn(Score{}, Fresh{});
    app.add_systems(
        Update,
        chain(
            [](Res<WriteNow> now, Query<Score&, With<Fresh>> scores, ResMut<Volume> volume) {
                for (auto score : scores) {
                    if (now->score) {
                        score->value += 1;
                    }
                }
                if (now->volume) {
                    volume->value += 1;
                }
            },
            [](Query<Entity, Changed<Score>> changed, Res<Volume> volume, ResMut<Seen> seen) {
                seen->changed.push_back(changed.count());
                seen->volume.push_back(volume.is_changed());
            }));
    ASSERT_TRUE(app.update());  // both scores and the volume are new
    int frames = 0;
    for (Tick before = 0; app.world().change_tick() >= before; ++frames) {  // until it wraps
        before = app.world().change_tick();
        age_world(app.world());
        ASSERT_TRUE(app.update());
    }
    ASSERT_GE(frames, 8);  // and once more:
    age_world(app.world());
    ASSERT_TRUE(app.update());
    app.world().resource_mut<WriteNow>() = {true, true};
    ASSERT_TRUE(app.update());
    app.world().resource_mut<WriteNow>() = {};
    ASSERT_TRUE(app.update());

    const Seen& seen = app.world().resource<Seen>();
    std::vector<std::size_t> changed(static_cast<std::size_t>(frames) + 4, 0);
    changed.front() = 2;
    changed[changed.size() - 2] = 1;
    EXPECT_EQ(seen.changed, changed);
    std::vector<bool> volume(changed.size(), false);
    volume.front() = true;
    volume[volume.size() - 2] = true;
    EXPECT_EQ(seen.volume, volume);

    // Outside systems a query still sees the recent write, and only that.
    std::vector<Entity> recent;
    for (Entity e : Query<Entity, Changed<Score>>(app.world())) {
        recent.push_back(e);
    }
    EXPECT_EQ(recent, std::vector<Entity>{fresh});
}

// A system that first runs after the wrap still sees what was added before it.
TEST(ChangeTickWrap, FirstRunAfterTheWrapSeesWhatCameBefore) {
    World world;
    while (world.change_tick() <= ~Tick{0} - check_tick_threshold) {
        age_world(world);
        world.check_change_ticks();
    }
    world.spawn(Score{});
    world.spawn(Score{});
    age_world(world);  // wraps
    world.check_change_ticks();
    ASSERT_LT(world.change_tick(), check_tick_threshold);
    std::vector<std::size_t> added;
    auto system = make_system([&](Query<Entity, Added<Score>> q) { added.push_back(q.count()); });
    system->run(world);
    system->run(world);
    EXPECT_EQ(added, (std::vector<std::size_t>{2, 0}));
}

}  // namespace
