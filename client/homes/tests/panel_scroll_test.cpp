// The homes card and the radio panel scroll 24 px a wheel unit while they are open, wherever the
// pointer is, within their content's extent.
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/schedule.hpp>

#include "kovali/homes/homes_panel.hpp"
#include "kovali/radio/radio.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;

struct Turn {
    float wheel;
    float from;
    float to;
};

// One frame of a panel at `from` with the wheel turned, for the panel's own system.
template <auto System, class State, class Marker>
float scrolled(bool open, Turn turn, float scale = 1.0f) {
    engine::app::App app;
    State state;
    state.open = open;
    app.insert_resource(std::move(state));
    app.insert_resource(engine::input::AccumulatedMouseScroll{engine::input::MouseScrollUnit::Line,
                                                              {0.0f, turn.wheel}});
    app.insert_resource(ui::UiScale{scale});
    const ecs::Entity panel =
        app.world().spawn(ui::ScrollPosition{{0.0f, turn.from}, {0.0f, 300.0f}}, Marker{});
    app.add_systems(engine::app::Update, ecs::system<System>());
    EXPECT_TRUE(app.update());
    return app.world().get<ui::ScrollPosition>(panel)->offset.y;
}

const Turn kTurns[] = {
    {-1.0f, 0.0f, 24.0f},      // turned towards the player: down the list
    {2.0f, 100.0f, 52.0f},     // away: towards the top
    {3.0f, 20.0f, 0.0f},       // not above the top
    {-20.0f, 100.0f, 300.0f},  // not below the end of the content
    {0.0f, 40.0f, 40.0f},      // no wheel
};

TEST(PanelScroll, TheHomesCardScrollsByTwentyFourPixelsAUnitWhileOpen) {
    for (const Turn& t : kTurns) {
        EXPECT_EQ(
            (scrolled<&kovali::homes::scroll_panel, kovali::HomesUi, kovali::homes::ScrollPanel>(
                true, t)),
            t.to)
            << t.wheel;
        EXPECT_EQ(
            (scrolled<&kovali::homes::scroll_panel, kovali::HomesUi, kovali::homes::ScrollPanel>(
                false, t)),
            t.from)
            << "closed " << t.wheel;
    }
    // Physical pixels at twice the scale.
    EXPECT_EQ((scrolled<&kovali::homes::scroll_panel, kovali::HomesUi, kovali::homes::ScrollPanel>(
                  true, {-1.0f, 0.0f, 0.0f}, 2.0f)),
              48.0f);
}

TEST(PanelScroll, TheRadioPanelScrollsByTwentyFourPixelsAUnitWhileOpen) {
    for (const Turn& t : kTurns) {
        EXPECT_EQ((scrolled<&kovali::radio_panel::scroll_panel, kovali::RadioUiState,
                            kovali::radio_panel::Panel>(true, t)),
                  t.to)
            << t.wheel;
        EXPECT_EQ((scrolled<&kovali::radio_panel::scroll_panel, kovali::RadioUiState,
                            kovali::radio_panel::Panel>(false, t)),
                  t.from)
            << "closed " << t.wheel;
    }
}

}  // namespace
