/*
 * Exercises the app through whole frames: system order, refused configurations, command and
 * message timing, exit codes and plugin groups. Most ordering tests use systems that append their
 * names to a shared Trace resource, so the order of execution can be compared as a list of
 * strings. Error cases rely on update() returning the first problem before any system has run.
 */
#include <engine/app/app.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace engine::app;
using namespace engine::ecs;

// The systems of these tests append their name to this trace.
struct Trace {
    std::vector<std::string> names;
};

// The name serves twice, as the system's name in error messages and as the entry in the trace. The
// system needs a Trace resource in the world by the time it runs.
auto traced(std::string name) {
    return system(name, [name](ResMut<Trace> trace) { trace->names.push_back(name); });
}

// Empty types act as set labels; their type names appear in the expected error texts.
struct ReceiveSet {};
struct PropagateSet {};
struct LateSet {};
struct ChainSet {};

class ReceivePlugin : public Plugin {
  public:
    void build(App& app) override {
        app.init_resource<Trace>();
        app.add_systems(PreUpdate, traced("receive").in_set<ReceiveSet>());
        app.add_systems(PostUpdate, traced("propagate").in_set<PropagateSet>());
    }
};

class FeaturePlugin : public Plugin {
  public:
    void build(App& app) override {
        // Declared before what they are ordered against, in another plugin.
        app.add_systems(PreUpdate, traced("prepare_faces").after<ReceiveSet>());
        app.add_systems(PreUpdate, traced("early").before<ReceiveSet>());
        app.add_systems(PostUpdate, traced("springs").after<PropagateSet>());
        app.add_systems(PostUpdate, traced("expressions").before<PropagateSet>());
        // This system has no constraint, so its place shows how ties are settled.
        app.add_systems(PostUpdate, traced("exclusive_panels"));
    }
};

TEST(Ordering, ChainsSetsBeforeAndAfterAcrossPlugins) {
    App app;
    // FeaturePlugin comes first on purpose: it orders systems against sets that have no members
    // until ReceivePlugin is built, which works because sets are resolved when the schedules are
    // built.
    app.add_plugins(FeaturePlugin{}, ReceivePlugin{});
    app.init_resource<Trace>();
    app.configure_sets(Update, set<LateSet>().after<ChainSet>());
    // The outer chain puts all of a1, a2 before b1. The group leaves b2 and b3 unordered between
    // themselves, but both must finish before b4.
    app.add_systems(Update,
                    chain(chain(traced("a1"), traced("a2")),
                          chain(traced("b1"), group(traced("b2"), traced("b3")), traced("b4")))
                        .in_set<ChainSet>());
    app.add_systems(Update, traced("last").in_set<LateSet>());
    app.add_systems(Update, traced("free").before<LateSet>());
    app.add_systems(Startup, chain(traced("s1"), traced("s2")));
    auto frame = app.update();
    ASSERT_TRUE(frame) << frame.error();
    // Where no constraint decides, declaration order does. In PostUpdate springs is declared first
    // but waits for propagate, which waits for expressions; exclusive_panels was declared before
    // propagate and so runs between those two.
    EXPECT_EQ(app.world().resource<Trace>().names,
              (std::vector<std::string>{"s1", "s2", "early", "receive", "prepare_faces", "a1", "a2",
                                        "b1", "b2", "b3", "b4", "free", "last", "expressions",
                                        "exclusive_panels", "propagate", "springs"}));
    app.world().resource_mut<Trace>().names.clear();
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().resource<Trace>().names.front(), "early");  // Startup ran once
}

TEST(Ordering, ChainsDecideOverDeclaredOrder) {
    App app;
    app.init_resource<Trace>();
    struct Late {};
    // Declared first, yet it must run last, because the whole chain is placed before its set.
    app.add_systems(Update, traced("z").in_set<Late>());
    app.add_systems(Update, chain(traced("x"), traced("y")).before<Late>());
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().resource<Trace>().names, (std::vector<std::string>{"x", "y", "z"}));
}

struct OrderingError {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture anything.
    void (*configure)(App&);
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const OrderingError& e, std::ostream* os) {
    *os << e.name;
}

class OrderingErrors : public testing::TestWithParam<OrderingError> {};

TEST_P(OrderingErrors, AreRefusedWithTheirMessage) {
    App app;
    app.init_resource<Trace>();
    GetParam().configure(app);
    auto result = app.update();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), GetParam().message);
    // An empty trace proves that the error came before any system ran.
    EXPECT_TRUE(app.world().resource<Trace>().names.empty());
    // The failed update() never marked the app as started, so run() builds again, meets the same
    // error and turns it into exit code 1.
    EXPECT_EQ(app.run(), AppExit::error(1));
}

INSTANTIATE_TEST_SUITE_P(
    App, OrderingErrors,
    testing::Values(
        OrderingError{
            "cycle",
            [](App& app) {
                app.add_systems(Update, traced("a").in_set<ReceiveSet>());
                app.add_systems(Update, traced("b").after<ReceiveSet>().in_set<LateSet>());
                // Closes the loop: b runs after a through ReceiveSet, c after b through LateSet,
                // and c must also precede a.
                app.add_systems(Update, traced("c").after<LateSet>().before<ReceiveSet>());
            },
            "schedule Update: systems are ordered in a cycle: a -> b -> c -> a"},
        OrderingError{"set_cycle",
                      [](App& app) {
                          app.add_systems(Update, traced("a").in_set<ReceiveSet>());
                          app.add_systems(Update, traced("b").in_set<LateSet>());
                          // Neither system names the other here; the cycle comes only from the
                          // order between their sets, yet the message lists the systems.
                          app.configure_sets(Update, set<ReceiveSet>().after<LateSet>());
                          app.configure_sets(Update, set<LateSet>().after<ReceiveSet>());
                      },
                      "schedule Update: systems are ordered in a cycle: a -> b -> a"},
        OrderingError{
            "unknown_set",
            [](App& app) { app.add_systems(PostUpdate, traced("springs").after<PropagateSet>()); },
            "schedule PostUpdate: system springs is ordered after unknown set "
            "PropagateSet"},
        OrderingError{
            "unknown_set_of_set",
            [](App& app) { app.configure_sets(Update, set<LateSet>().before<PropagateSet>()); },
            "schedule Update: set LateSet is ordered before unknown set "
            "PropagateSet"},
        OrderingError{"own_set",
                      [](App& app) {
                          // As a member of LateSet the system would have to run before itself.
                          app.add_systems(Update, traced("a").in_set<LateSet>().before<LateSet>());
                      },
                      "schedule Update: system a is ordered against set LateSet, which "
                      "contains it"},
        OrderingError{"plugin_twice",
                      [](App& app) { app.add_plugins(ReceivePlugin{}, ReceivePlugin{}); },
                      "plugin {anonymous}::ReceivePlugin was added twice"}),
    [](const testing::TestParamInfo<OrderingError>& info) { return info.param.name; });

// Commands of each system are applied before the next one in a chain runs.
struct Piece {};

TEST(App, ChainLinksSeeEarlierCommands) {
    App app;
    std::vector<std::size_t> counts;
    app.add_systems(
        Update,
        chain([](Commands commands) { commands.spawn(Piece{}); },
              [&](Query<Entity, With<Piece>> pieces) { counts.push_back(pieces.count()); },
              [](Commands commands, Query<Entity, With<Piece>> pieces) {
                  // Despawning through commands is deferred until this system ends, so the query
                  // is not changed while it is being iterated.
                  for (Entity e : pieces) {
                      commands.entity(e).despawn();
                  }
              },
              [&](Query<Entity, With<Piece>> pieces) { counts.push_back(pieces.count()); }));
    ASSERT_TRUE(app.update());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0}));
}

struct Event {
    int n;
};

// Messages are aged at the start of each update(). Those written in frame 1 survive the ageing of
// frame 2 and are dropped by that of frame 3, which leaves each reader one full frame to see them.
TEST(App, MessagesWrittenInUpdateAreReadNextPreUpdateAndGoneAfterTwoFrames) {
    App app;
    app.add_message<Event>();
    struct Log {
        std::vector<std::string> lines;
    };
    app.init_resource<Log>();
    auto reader = [](std::string who) {
        // Local belongs to one system, so the number logged counts that system's own runs, not the
        // frames of the app.
        return system(who, [who](MessageReader<Event> reader, ResMut<Log> log, Local<int> frame) {
            ++*frame;
            for (const Event& e : reader.read()) {
                log->lines.push_back(fmt::format("{} frame {} got {}", who, *frame, e.n));
            }
        });
    };
    app.add_systems(PreUpdate, reader("pre"));
    app.add_systems(Update, [](MessageWriter<Event> writer, Local<int> frame) {
        if (++*frame == 1) {
            writer.write({1});
            writer.write({2});
        }
    });
    // Registered late: it first runs in frame 3, when the messages of frame 1 are gone.
    ASSERT_TRUE(app.update());
    // This reader's first run falls in the app's second frame, while the queue still holds both
    // messages; hence the log says "post frame 1".
    app.add_systems(PostUpdate, reader("post"));
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().resource<Messages<Event>>().size(), 2u);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(app.world().resource<Messages<Event>>().size(), 0u);
    EXPECT_EQ(app.world().resource<Log>().lines,
              (std::vector<std::string>{"pre frame 2 got 1", "pre frame 2 got 2",
                                        "post frame 1 got 1", "post frame 1 got 2"}));
}

TEST(App, ExclusiveSystemsAndExitCode) {
    App app;
    app.add_systems(Update, [](World& world, Local<int> frames) {
        if (++*frames == 3) {
            // The error is written before the success in the same frame, so returning 42 shows
            // that a later success does not replace it.
            world.resource_mut<Messages<AppExit>>().write(AppExit::error(42));
            world.resource_mut<Messages<AppExit>>().write(AppExit::success());
        }
    });
    EXPECT_EQ(app.run(), AppExit::error(42));
}

TEST(App, RunEndsWithSuccess) {
    App app;
    // Last is still part of the frame, and the exit is checked after it, so a single frame is
    // enough.
    app.add_systems(Last, [](MessageWriter<AppExit> exit) { exit.write(AppExit::success()); });
    EXPECT_EQ(app.run(), AppExit::success());
    EXPECT_EQ(AppExit::error(0).code(), 1);
}

struct Volume {
    int value = 1;
};
class VolumePlugin : public Plugin {
  public:
    // The default of 1 differs from the 7 used below, which makes a replaced member visible in the
    // resource.
    explicit VolumePlugin(int v = 1) : v_(v) {}
    void build(App& app) override { app.insert_resource(Volume{v_}); }

  private:
    int v_;
};
class TracePlugin : public Plugin {
  public:
    void build(App& app) override { app.init_resource<Trace>(); }
};
class Defaults : public PluginGroup {
  public:
    PluginGroupBuilder build() override {
        PluginGroupBuilder group;
        group.add(TracePlugin{}).add(VolumePlugin{});
        return group;
    }
};

TEST(Plugins, GroupMembersCanBeReplacedOrLeftOut) {
    App app;
    // set() builds the group and swaps the member inside the builder, so only one VolumePlugin
    // reaches the app and no duplicate is recorded.
    app.add_plugins(Defaults{}.set(VolumePlugin(7)));
    EXPECT_EQ(app.world().resource<Volume>().value, 7);
    EXPECT_TRUE(app.is_plugin_added<TracePlugin>());

    App other;
    // A disabled member is skipped when the group is added: it is neither built nor recorded as
    // added.
    other.add_plugins(Defaults{}.disable<VolumePlugin>());
    EXPECT_FALSE(other.world().contains_resource<Volume>());
    EXPECT_FALSE(other.is_plugin_added<VolumePlugin>());
    EXPECT_TRUE(other.world().contains_resource<Trace>());
}

class NestingPlugin : public Plugin {
  public:
    void build(App& app) override { app.add_plugins(VolumePlugin{}); }
};

// The order of building is what a feature's declared systems follow, so the app keeps it: a
// plugin added from another's build comes right after that one, a repeated one not at all.
TEST(Plugins, TheAppKeepsTheOrderPluginsWereAddedIn) {
    App app;
    // NestingPlugin is recorded before its build adds VolumePlugin. The group then contributes
    // only TracePlugin, so the separate TracePlugin at the end is the repeat.
    app.add_plugins(NestingPlugin{}, Defaults{}.disable<VolumePlugin>(), TracePlugin{});
    const std::vector<TypeId> expected{type_id<NestingPlugin>(), type_id<VolumePlugin>(),
                                       type_id<TracePlugin>()};
    EXPECT_EQ(app.added_plugins(), expected);
    // The repeated TracePlugin is absent from the order but has left an error, which build()
    // returns.
    EXPECT_FALSE(app.build());
}

}  // namespace
