/*
 * Checks how the game's resources, feature plug-ins and systems are put together, without opening
 * a window. Each test parses a smoke-run config from command-line arguments, passes it to
 * assemble(), then looks at the resources, the built schedule or the output of a few frames. The
 * real clock is never advanced, so elapsed time stays at zero.
 */
#include "kovali/client/game.hpp"

#include <gtest/gtest.h>

#include <engine/time/time.hpp>

#include "kovali/client/settings.hpp"
#include "kovali/client/smoke.hpp"

namespace {

namespace app = engine::app;

// A failed parse is recorded and a default config returned, so the empty result is never
// dereferenced.
kovali::Config smoke_config(double seconds) {
    const std::vector<std::string> args{"--smoke-test-seconds", std::to_string(seconds)};
    auto config = kovali::Config::parse(args);
    EXPECT_TRUE(config);
    return config ? std::move(*config) : kovali::Config{};
}

// The application without the engine's window and asset plugins: resources and the systems of
// the assembly, on a clock the test owns.
void assemble(app::App& app, kovali::Config config) {
    kovali::game::insert_resources(app, std::move(config), {});
    kovali::game::add_feature_plugins(app);
    kovali::game::add_systems(app);
    app.insert_resource(engine::time::RealTime{});
    app.add_message<app::AppExit>();
}

// No frame runs here, so the smoke state is seen as it was inserted.
TEST(GameAssembly, ResourcesCarryTheWholeConfig) {
    app::App app;
    auto config = smoke_config(20);
    config.name = "Ada";
    assemble(app, config);
    const auto& settings = app.world().resource<kovali::Settings>();
    EXPECT_EQ(settings.config.name, "Ada");
    EXPECT_EQ(settings.config.smoke_test_seconds, 20.0);
    const auto& smoke = app.world().resource<kovali::Smoke>();
    EXPECT_FALSE(smoke.finished);
    EXPECT_EQ(smoke.screenshot_outcome, kovali::ScreenshotOutcome::Pending);
    EXPECT_TRUE(app.world().contains_resource<kovali::avatar::Library>());
}

// Building is enough to get the order. A system placed after the smoke one in Update fails this
// test.
TEST(GameAssembly, SmokeRunsLastInTheUpdateChain) {
    app::App app;
    assemble(app, smoke_config(20));
    ASSERT_TRUE(app.build());
    const auto order = app.schedule(app::Update).order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "kovali::smoke::smoke");
}

// With zero seconds asked, the run is due in the first frame although the clock stands still. No
// world is connected, so the exit code is 1.
TEST(GameAssembly, ZeroSecondSmokeRunWithoutAWorldEndsWithOneOnce) {
    app::App app;
    assemble(app, smoke_config(0));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.starts_with("SMOKE_SUMMARY connected=false snapshots=0 ")) << out;
    EXPECT_NE(out.find("\nSCREENSHOT_SMOKE requested=false saved=false timed_out=false\n"),
              std::string::npos);
    // Printed once: the second frame adds nothing.
    EXPECT_EQ(out.find("SMOKE_SUMMARY"), out.rfind("SMOKE_SUMMARY"));
    // The exit request still stands after the second frame.
    EXPECT_EQ(app.should_exit(), app::AppExit::error(1));
    EXPECT_TRUE(app.world().resource<kovali::Smoke>().finished);
}

}  // namespace
