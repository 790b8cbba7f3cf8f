/*
 * Checks when a component or resource counts as added or changed. Most tests run a watcher system
 * several times over one world, with writes in between, and compare what it recorded per run. A
 * watcher sees what happened since its own last run, so the order of the run calls is part of what
 * is tested. The first test checks the tick arithmetic below this directly, including wrap-around.
 */
#include <engine/ecs/ecs.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::ecs;

struct Score {
    int value = 0;
};
struct Settings {
    int volume = 0;
};

// Ticks compare by age from the current run, so the window works the same across the wrap.
TEST(ChangeDetection, NewerMeansAfterTheLastRunAndNotAfterThisRun) {
    // The largest tick, after which counting goes on from 0, so the cases around it span the wrap.
    constexpr Tick top = ~Tick{0};
    struct Case {
        Tick tick, last_run, this_run;
        bool newer;
    };
    // Each case is decided by age counted back from this_run. For 0, top, 2 the tick is 2 old and
    // the last run 3 old, so the tick is newer. For 3, top, 2 the tick lies ahead of this run, so
    // its age wraps to a huge number and it is not.
    const Case cases[] = {
        {5, 4, 9, true},
        {4, 4, 9, false},
        {9, 4, 9, true},
        {10, 4, 9, false},
        {3, 4, 9, false},
        {5, 5, 5, false},
        {top, top - 1, 2, true},
        {0, top, 2, true},
        {2, top, 2, true},
        {top - 1, top - 1, 2, false},
        {3, top, 2, false},
        {top - 2, top - 1, 2, false},
        {1, oldest_tick(1), 1, true},
        {top - 5, oldest_tick(1), 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_newer(c.tick, c.last_run, c.this_run), c.newer)
            << c.tick << " after " << c.last_run << " up to " << c.this_run;
    }
    Tick old = 7;
    // Age is exactly the maximum here, so the tick stays. One step later it would be one over, and
    // the tick is raised from 7 to 8 to sit at the maximum again.
    clamp_tick(old, 7 + max_change_age);
    EXPECT_EQ(old, 7u);
    clamp_tick(old, 8 + max_change_age);
    EXPECT_EQ(old, 8u);
}

TEST(ChangeDetection, AddedAndChangedSinceTheSystemLastRan) {
    World world;
    Entity a = world.spawn(Score{0});
    std::vector<std::pair<std::size_t, std::size_t>> seen;  // (added, changed) per run
    auto watcher =
        make_system([&](Query<Entity, Added<Score>> added, Query<Entity, Changed<Score>> changed) {
            seen.emplace_back(added.count(), changed.count());
        });
    watcher->run(world);  // a is new
    watcher->run(world);  // nothing happened
    Entity b = world.spawn(Score{0});
    watcher->run(world);  // b is new (new also counts as changed)
    auto writer = make_system([&](Query<Score&> scores) {
        for (auto score : scores) {
            // Looking through read() leaves the change tick alone; going through the arrow marks
            // the score as changed, even before anything is assigned. That is why the second
            // writer run reports nothing.
            if (score.read().value == 0) {
                score->value = 1;
            }
        }
    });
    writer->run(world);   // writes both
    watcher->run(world);  // both changed, none added
    writer->run(world);   // reads only
    watcher->run(world);
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::size_t>>{
                        {1, 1}, {0, 0}, {1, 1}, {0, 2}, {0, 0}}));
    (void)a;
    (void)b;
}

TEST(ChangeDetection, SystemSeesWhatItsOwnCommandsAddedNextRun) {
    World world;
    std::vector<std::size_t> added;
    auto system = make_system([&](Commands commands, Query<Entity, Added<Score>> q) {
        added.push_back(q.count());
        if (added.size() == 1) {
            // The spawn is applied when the system ends, after its query was counted. The first
            // run therefore sees 0, the second sees the new entity, and the third sees nothing
            // new.
            commands.spawn(Score{});
        }
    });
    system->run(world);
    system->run(world);
    system->run(world);
    EXPECT_EQ(added, (std::vector<std::size_t>{0, 1, 0}));
}

TEST(ChangeDetection, ResourceChangesOnlyWhenWrittenThrough) {
    World world;
    world.insert_resource(Settings{});
    std::vector<bool> changed;
    auto watcher = make_system([&](Res<Settings> s) { changed.push_back(s.is_changed()); });
    // Asking for mutable access is not a change in itself; only the writer below goes through the
    // arrow. The first true in the result comes from inserting the resource.
    auto reader = make_system([](ResMut<Settings> s) { (void)s.read().volume; });
    auto writer = make_system([](ResMut<Settings> s) { s->volume = 3; });
    watcher->run(world);
    reader->run(world);
    watcher->run(world);
    writer->run(world);
    watcher->run(world);
    EXPECT_EQ(changed, (std::vector<bool>{true, false, true}));
}

struct Level {
    int n = 0;
    // set_if_neq needs this comparison to tell whether the value differs.
    friend bool operator==(const Level&, const Level&) = default;
};

TEST(ChangeDetection, SetIfNeqLeavesEqualValuesUnchanged) {
    World world;
    world.spawn(Level{2});
    std::vector<std::size_t> changed;
    auto watcher =
        make_system([&](Query<Entity, Changed<Level>> q) { changed.push_back(q.count()); });
    auto writer = make_system([](Query<Level&> q) {
        for (auto level : q) {
            // Equal to the spawned value, so nothing is written and no change is marked. The 1 in
            // the result is the spawn itself.
            level.set_if_neq(Level{2});
        }
    });
    watcher->run(world);
    writer->run(world);
    watcher->run(world);
    EXPECT_EQ(changed, (std::vector<std::size_t>{1, 0}));
}

}  // namespace

namespace {

TEST(ChangeDetection, OrMatchesAnyFilter) {
    World world;
    Entity score_only = world.spawn(Score{});
    Entity level_only = world.spawn(Level{});
    world.spawn(Name("neither"));
    // Meets both branches of the Or but must be listed once.
    Entity both = world.spawn(Score{}, Level{});
    std::vector<std::vector<Entity>> seen;
    auto watcher =
        make_system([&](Query<Entity, Or<Changed<Score>, Added<Level>>, Without<Name>> q) {
            seen.emplace_back(q.begin(), q.end());
        });
    watcher->run(world);
    // Only this score is touched between the runs, so the second run must drop the other two
    // entities again.
    world.get_mut<Score>(score_only)->value = 1;
    watcher->run(world);
    EXPECT_EQ(seen,
              (std::vector<std::vector<Entity>>{{score_only, level_only, both}, {score_only}}));
}

}  // namespace
