// The diagnostic panel option opens its panel once the world is there, one time only, and a
// screenshot that cannot be written is logged as an error.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/log/capture.hpp>

#include "kovali/app/smoke_system.hpp"
#include "kovali/testing/scratch_folder.hpp"

namespace {

// One row of the table: the panel named in the configuration and which of the three must then be
// open. The label becomes the end of the test's name.
struct PanelCase {
    const char* label;
    std::optional<kovali::SmokePanel> panel;
    bool games;
    bool homes;
    bool radio;
};

class SmokePanels : public testing::TestWithParam<PanelCase> {
  protected:
    void SetUp() override {
        kovali::Config config;
        // The option has to be set before the configuration is moved into the settings, which are
        // in place before the first frame.
        config.smoke_panel = GetParam().panel;
        app.insert_resource(kovali::Settings(std::move(config)));
        app.insert_resource(kovali::WorldState{});
        app.insert_resource(kovali::GamesUi{});
        app.insert_resource(kovali::HomesUi{});
        app.insert_resource(kovali::RadioUiState{});
        app.add_systems(engine::app::Update, engine::ecs::system<&kovali::smoke::smoke_panels>());
    }
    // Which panels are open: games, homes, radio.
    std::array<bool, 3> open() {
        // The order games, homes, radio is the one in which the expectations list their values, so
        // it must not be changed here alone.
        return {app.world().resource<kovali::GamesUi>().open,
                app.world().resource<kovali::HomesUi>().open,
                app.world().resource<kovali::RadioUiState>().open};
    }
    void close_all() {
        app.world().resource_mut<kovali::GamesUi>().open = false;
        app.world().resource_mut<kovali::HomesUi>().open = false;
        app.world().resource_mut<kovali::RadioUiState>().open = false;
    }
    engine::app::App app;
};

TEST_P(SmokePanels, TheNamedPanelOpensOnceTheWorldIsReady) {
    const PanelCase& c = GetParam();
    // A frame runs before the world is ready, so a panel opened too early would be caught, and
    // waiting must not use up the one opening.
    ASSERT_TRUE(app.update());
    EXPECT_EQ(open(), (std::array<bool, 3>{false, false, false})) << "before the world";
    app.world().resource_mut<kovali::WorldState>().world_ready = true;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(open(), (std::array<bool, 3>{c.games, c.homes, c.radio}));
    // Closed by the player, it stays closed, even after the world comes back.
    close_all();
    // The first frame catches a system that reopens the panel whenever the world is ready; the
    // drop and return of the flag below catch one that arms itself again.
    ASSERT_TRUE(app.update());
    app.world().resource_mut<kovali::WorldState>().world_ready = false;
    ASSERT_TRUE(app.update());
    app.world().resource_mut<kovali::WorldState>().world_ready = true;
    ASSERT_TRUE(app.update());
    EXPECT_EQ(open(), (std::array<bool, 3>{false, false, false}));
}

// The last row names no panel and expects all three to stay closed, so readiness alone opens
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SmokePanels,
    testing::Values(PanelCase{"games", kovali::SmokePanel::games, true, false, false},
                    PanelCase{"homes", kovali::SmokePanel::homes, false, true, false},
                    PanelCase{"radio", kovali::SmokePanel::radio, false, false, true},
                    PanelCase{"none", std::nullopt, false, false, false}),
    [](const testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.label); });

TEST(SmokeScreenshot, AFailedWriteIsLoggedAsAnError) {
    ScratchFolder scratch;
    kovali::Smoke state;
    // A single RGBA pixel, four bytes for one by one, which is a valid image: the first save can
    // fail only because of the file name.
    engine::render::Image image{1, 1, {1, 2, 3, 255}};
    // Has to exist before the first save, since it is there to collect the messages logged from
    // then on.
    engine::log::Capture capture;
    kovali::smoke::save_capture(scratch.path() / "shot.gif", image, state);
    EXPECT_EQ(state.screenshot_outcome, kovali::ScreenshotOutcome::Failed);
    EXPECT_TRUE(capture.contains(engine::log::Level::Error, "kovali::smoke",
                                 "Cannot save smoke screenshot"));
    // The same state is used again, so a later success must replace the failed outcome.
    kovali::smoke::save_capture(scratch.path() / "shot.png", image, state);
    EXPECT_EQ(state.screenshot_outcome, kovali::ScreenshotOutcome::Saved);
    EXPECT_TRUE(capture.contains(engine::log::Level::Info, "kovali::smoke", "Screenshot saved to"));
}

}  // namespace
