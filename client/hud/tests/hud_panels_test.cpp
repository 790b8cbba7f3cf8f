// Which HUD regions show, frame by frame, and the rule that keeps one large panel open.
#include "kovali/hud/hud_panels.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/companion/muse.hpp"
#include "kovali/shows/shows.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::HudApp;
using hud_test::KeyCode;
using hud_test::Part;
namespace ecs = engine::ecs;
namespace ui = engine::ui;

// Compares and prints the state of the four panels as one value. The field order map, games,
// homes, radio has to match the order in which PanelFocus is filled and read back below, because
// both are done by position.
struct Flags {
    bool map = false;
    bool games = false;
    bool homes = false;
    bool radio = false;
    friend bool operator==(const Flags&, const Flags&) = default;
};
// GoogleTest prints a failed EXPECT_EQ through this operator; without it the message would show
// raw bytes instead of panel names.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "map " << f.map << " games " << f.games << " homes " << f.homes << " radio "
              << f.radio;
}

// One frame of the rule: previous is the focus remembered from the frame before, open is what the
// panels themselves say when the system runs, and keys are pressed in that frame. expected is
// compared with both the panels and the new focus.
struct PanelsCase {
    std::string name;
    Flags previous;
    Flags open;
    std::vector<KeyCode> keys;
    Flags expected;
};

// The table fixes the order of precedence. A pressed key whose panel is open wins; failing that, a
// panel that is open now but was not in previous wins; between two new ones the earlier in map,
// games, homes, radio order stays. For example, with previous games, open games and homes, and Tab
// pressed, the map is closed, so Tab is ignored and homes wins as the new one.
TEST(ExclusivePanels, KeepsOnePanelOpen) {
    const std::vector<PanelsCase> cases = {
        {"F10 with the map open opens homes",
         {.map = true},
         {.map = true, .homes = true},
         {KeyCode::F10},
         {.homes = true}},
        {"Tab with homes open opens the map",
         {.homes = true},
         {.map = true, .homes = true},
         {KeyCode::Tab},
         {.map = true}},
        {"two panels opened in one frame without keys: the earlier wins",
         {},
         {.games = true, .radio = true},
         {},
         {.games = true}},
        {"a panel opened from the phone wins over one already open",
         {.map = true},
         {.map = true, .radio = true},
         {},
         {.radio = true}},
        {"P with games open wins over a newly opened radio",
         {.games = true},
         {.games = true, .radio = true},
         {KeyCode::KeyP},
         {.games = true}},
        {"F6 for the radio",
         {.homes = true},
         {.homes = true, .radio = true},
         {KeyCode::F6},
         {.radio = true}},
        {"a key whose panel is closed does not count",
         {.games = true},
         {.games = true, .homes = true},
         {KeyCode::Tab},
         {.homes = true}},
        {"one open panel stays open", {.games = true}, {.games = true}, {}, {.games = true}},
        {"none open", {}, {}, {KeyCode::Tab}, {}},
    };
    for (const PanelsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app per case keeps the panels and pressed keys of one row out of the next.
        engine::app::App app;
        auto& keyboard = app.world().insert_resource(engine::input::ButtonInput<KeyCode>{});
        for (KeyCode key : c.keys)
            keyboard.press(key);
        // Filled by position, so the arguments must stay in the order map, games, homes, radio.
        app.insert_resource(kovali::PanelFocus{c.previous.map, c.previous.games, c.previous.homes,
                                               c.previous.radio});
        // The panels are set as already open, which is the state the rule has to repair: in the
        // first row both map and homes are open when the system starts.
        app.insert_resource(kovali::Navigation{.open = c.open.map, .status = {}});
        app.insert_resource(kovali::GamesUi{c.open.games});
        app.insert_resource(kovali::HomesUi{c.open.homes});
        app.insert_resource(kovali::RadioUiState{c.open.radio});
        app.add_systems(engine::app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
        // ASSERT rather than EXPECT, since the resources read below mean nothing if the frame did
        // not run.
        ASSERT_TRUE(app.update());
        const auto& world = app.world();
        // Reads the panels' own flags back, because the system closes the losing panels by writing
        // to those resources.
        const Flags now{
            world.resource<kovali::Navigation>().open, world.resource<kovali::GamesUi>().open,
            world.resource<kovali::HomesUi>().open, world.resource<kovali::RadioUiState>().open};
        EXPECT_EQ(now, c.expected);
        const auto& focus = world.resource<kovali::PanelFocus>();
        // The remembered focus has to end equal to what stayed open, as the next frame uses it to
        // tell a newly opened panel from an old one.
        EXPECT_EQ((Flags{focus.map, focus.games, focus.homes, focus.radio}), c.expected);
    }
}

// Without the games, homes and radio panels (their features not in the app) the map still
// follows the rule.
TEST(ExclusivePanels, AbsentPanelsCountAsClosed) {
    engine::app::App app;
    app.insert_resource(engine::input::ButtonInput<KeyCode>{});
    app.init_resource<kovali::PanelFocus>();
    // Of the four panel resources this is the one inserted, so the system must run with GamesUi,
    // HomesUi and RadioUiState missing from the world.
    app.insert_resource(kovali::Navigation{.open = true, .status = {}});
    app.add_systems(engine::app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(app.world().resource<kovali::Navigation>().open);
    // The focus must record the map as well, or the next frame would take it for newly opened.
    EXPECT_TRUE(app.world().resource<kovali::PanelFocus>().map);
}

// The roots the visibility system shows, in Part order, for one frame of the given state.
struct Seen {
    // The fields are filled by position in seen() and in the case tables, so a new region has to
    // go into the same place in all of them. There are no default values; an empty pair of braces
    // gives a Seen with every region false.
    bool minimap, place, tracker, prompts, speedometer, corner, phone, connecting, result;
    friend bool operator==(const Seen&, const Seen&) = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "minimap " << s.minimap << " place " << s.place << " tracker " << s.tracker
              << " prompts " << s.prompts << " speedometer " << s.speedometer << " corner "
              << s.corner << " phone " << s.phone << " connecting " << s.connecting << " result "
              << s.result;
}

// The mirrored round's phase and game.
struct Round {
    // A round set here overwrites the phase and game id of the ArcadeState; whether the player
    // takes part is the separate joined flag in World.
    std::int32_t phase = 0;
    std::string game_id;
};

// The defaults describe a player on foot in a ready world with nothing open, so a case names just
// what differs from that. Designated initialisers must follow the declaration order, which matters
// when a field is added or moved.
struct World {
    bool ready = true;
    bool hidden = false;  // the player hid the HUD
    bool phone = false;
    bool map = false;
    bool games = false;
    bool homes = false;
    bool radio = false;
    bool driving = false;
    // In the cases below, 1 goes with a mission under way, 2 with a finished one and 3 with a
    // failed one.
    std::uint8_t mission_phase = 0;
    // Kept apart from the phase because the two vary independently: a finished mission appears
    // below both with and without its view.
    bool mission_view = false;
    // When empty, set_up leaves the round in ArcadeState as start() left it.
    std::optional<Round> round{};
    bool joined = false;
};

struct VisibilityCase {
    std::string name;
    World given;
    Seen expected;
};

// Reads the result of the last frame, so a frame must have run after set_up. The order of the
// calls is the field order of Seen.
Seen seen(HudApp& hud) {
    return {
        hud.shown(Part::Minimap),   hud.shown(Part::PlaceCard),   hud.shown(Part::ObjectiveTracker),
        hud.shown(Part::PromptRow), hud.shown(Part::Speedometer), hud.shown(Part::CornerButton),
        hud.shown(Part::Phone),     hud.shown(Part::Connecting),  hud.shown(Part::MissionResult)};
}

// Turns a World into HUD state without running a frame. The panel resources go in before start();
// the mirrors, the preference and the phone flag are written after it, so the case's values are
// the last ones set before the caller's frame.
void set_up(HudApp& hud, const World& given) {
    auto& world = hud.world();
    world.insert_resource(kovali::Navigation{.open = given.map, .status = {}});
    world.insert_resource(kovali::GamesUi{given.games});
    world.insert_resource(kovali::HomesUi{given.homes});
    world.insert_resource(kovali::RadioUiState{given.radio});
    // The id 3 has no car behind it in these tests; the speedometer's visibility depends on
    // driving holding a value.
    world.insert_resource(kovali::Vehicles{
        .driving = given.driving ? std::optional<std::uint32_t>(3U) : std::nullopt});
    hud.start();
    auto& state = world.resource_mut<kovali::WorldState>();
    state.world_ready = given.ready;
    auto& mission = world.resource_mut<kovali::MissionState>();
    auto& arcade = world.resource_mut<kovali::ArcadeState>();
    mission.phase = given.mission_phase;
    // The view is filled with fixed values, as the visibility cases depend on whether there is a
    // view and not on its contents.
    if (given.mission_view)
        mission.view = kovali::MissionView{.id = "night_run",
                                           .title = "Night Run",
                                           .duration_ms = 60'000,
                                           .remaining_ms = 0,
                                           .city = true,
                                           .show = {}};
    if (given.round) {
        arcade.round.phase = given.round->phase;
        arcade.round.game_id = given.round->game_id;
    }
    arcade.joined = given.joined;
    // The case says hidden while the preference stores shown, hence the negation.
    hud.preference().shown = !given.hidden;
    hud.hud().phone_open = given.phone;
}

TEST(HudVisibility, ShowsTheRegionsTheStateAllows) {
    // The usual street view: minimap, place card, tracker, prompts and corner button. Several
    // cases expect exactly this, to show that their state changes nothing.
    const Seen idle{true, true, true, true, false, true, false, false, false};
    // The next two rounds share phase 4 and differ in the game id, so a difference in the result
    // comes from whether the game is a show game. A joined show round also loses the prompts and
    // the corner button; a watched one, or a joined classic one, loses just the tracker.
    const Round show_round{4, "meteor_storm"};
    const Round classic_round{4, "neon_signal"};
    // Phase 2 leaves the tracker in place, unlike phase 4.
    const Round enrolment{2, "neon_signal"};
    const std::vector<VisibilityCase> cases = {
        {"before the world is ready only the connecting card",
         {.ready = false},
         {false, false, false, false, false, false, false, true, false}},
        {"before the world is ready, even with the HUD hidden",
         {.ready = false, .hidden = true},
         {false, false, false, false, false, false, false, true, false}},
        {"in the world", {}, idle},
        {"the HUD hidden", {.hidden = true}, {}},
        {"the HUD hidden with the phone open", {.hidden = true, .phone = true}, {}},
        {"the phone open",
         {.phone = true},
         {true, true, false, true, false, true, true, false, false}},
        {"the radio panel leaves the minimap, card and buttons", {.radio = true}, idle},
        {"the city map hides them",
         {.map = true},
         {false, false, false, true, false, false, false, false, false}},
        {"the games panel hides them",
         {.games = true},
         {false, false, false, true, false, false, false, false, false}},
        {"the homes panel hides them",
         {.homes = true},
         {false, false, false, true, false, false, false, false, false}},
        {"driving shows the speedometer",
         {.driving = true},
         {true, true, true, true, true, true, false, false, false}},
        {"driving with the radio open",
         {.radio = true, .driving = true},
         {true, true, true, true, true, true, false, false, false}},
        {"driving with the phone open",
         {.phone = true, .driving = true},
         {true, true, false, true, false, true, true, false, false}},
        {"a show game round that the player joined",
         {.round = show_round, .joined = true},
         {true, true, false, false, false, false, false, false, false}},
        {"a show game round the player watches",
         {.round = show_round},
         {true, true, false, true, false, true, false, false, false}},
        {"a classic round the player joined",
         {.round = classic_round, .joined = true},
         {true, true, false, true, false, true, false, false, false}},
        {"a round in enrolment with a mission view",
         {.mission_phase = 1, .mission_view = true, .round = enrolment},
         idle},
        {"an unknown game id is no show game",
         {.round = Round{4, "no_such_game"}, .joined = true},
         {true, true, false, true, false, true, false, false, false}},
        {"a finished mission shows its result",
         {.mission_phase = 2},
         {true, true, false, true, false, true, false, false, true}},
        {"a failed mission shows its result",
         {.mission_phase = 3, .mission_view = true},
         {true, true, false, true, false, true, false, false, true}},
        {"a mission result under the phone",
         {.phone = true, .mission_phase = 3},
         {true, true, false, true, false, true, true, false, false}},
        {"a mission result under the map",
         {.map = true, .mission_phase = 2},
         {false, false, false, true, false, false, false, false, false}},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own HUD and a single frame, so the regions must be right at once and
        // not after a delay.
        HudApp hud;
        set_up(hud, c.given);
        hud.frame();
        EXPECT_EQ(seen(hud), c.expected);
    }
}

// The fade overlay and the LEAVE MISSION button follow the mission whatever the world and the
// preference say.
TEST(HudVisibility, FadeAndLeaveMissionFollowTheMission) {
    // The fade start is not part of World, so this case carries it beside the given state. The
    // expected results cover both the overlay's visibility and its opacity, plus the button's
    // display value.
    struct Case {
        std::string name;
        World given;
        // Seconds on the HUD's clock, which reads 0 in the first frame. A start of 0.0 is
        // therefore a fade just beginning, at full opacity, and -1.0 is one that began a second
        // ago and has run out. Empty means no fade was started.
        std::optional<double> fade_start;
        bool fade_shown;
        float fade_alpha;
        ui::Display leave;
    };
    const std::vector<Case> cases = {
        {"no fade, no mission", {}, std::nullopt, false, 0.0F, ui::Display::none},
        {"fading before the world is ready",
         {.ready = false, .mission_phase = 1, .mission_view = true},
         0.0,
         true,
         1.0F,
         ui::Display::flex},
        {"fading with the HUD hidden",
         {.hidden = true, .mission_phase = 1, .mission_view = true},
         0.0,
         true,
         1.0F,
         ui::Display::flex},
        {"a fade that ended", {}, -1.0, false, 0.0F, ui::Display::none},
        {"a finished mission keeps its view",
         {.mission_phase = 2, .mission_view = true},
         std::nullopt,
         false,
         0.0F,
         ui::Display::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudApp hud;
        set_up(hud, c.given);
        // Has to come after set_up, which writes the mission's phase and view but not its fade.
        hud.world().resource_mut<kovali::MissionState>().fade_start = c.fade_start;
        hud.frame();
        EXPECT_EQ(hud.shown(Part::Fade), c.fade_shown);
        // The opacity lies in the overlay's background colour and the button's state in its node's
        // display, so both are read from the components, not through shown().
        for (auto [part, background, node] :
             ecs::Query<const Part&, const ui::BackgroundColor&, const ui::Node&>(hud.world())) {
            if (part == Part::Fade) {
                EXPECT_EQ(background.color, ui::Color::srgb(0.0F, 0.0F, 0.0F, c.fade_alpha));
            }
            if (part == Part::LeaveMission) {
                EXPECT_EQ(node.display, c.leave);
            }
        }
    }
}

// The fade's opacity over time.
TEST(MissionFade, HoldsThenFadesOut) {
    // fade() works from the time passed in and fade_start alone, so it can be checked without an
    // app. With no start set it gives 0 at whatever time.
    kovali::MissionState mission;
    EXPECT_EQ(mission.fade(5.0), 0.0F);
    mission.fade_start = 10.0;
    // Opacity is 0 before the start, 1 for the first 0.25 s, then falls in a straight line to 0 at
    // 0.9 s. At 10.575 the fall has lasted 0.325 of its 0.65 s, which gives 0.5.
    const std::vector<std::pair<double, float>> table = {
        {9.99, 0.0F},   {10.0, 1.0F}, {10.2499, 1.0F}, {10.25, 1.0F},
        {10.575, 0.5F}, {10.9, 0.0F}, {20.0, 0.0F}};
    // A tolerance is needed because times such as 10.575 have no exact binary form.
    for (auto [now, opacity] : table)
        EXPECT_NEAR(mission.fade(now), opacity, 1e-5) << "at " << now;
}

// A click on the phone button is seen by the visibility system in the same frame.
TEST(HudVisibility, AClickShowsThePhoneInTheSameFrame) {
    HudApp hud;
    set_up(hud, {});
    // The first argument is the keys and the second the clicked actions. The click has to be
    // handled before visibility is worked out, or the phone would appear a frame late.
    hud.frame({}, {hud_test::Action::TogglePhone});
    EXPECT_TRUE(hud.shown(Part::Phone));
    // Closing with Escape is held to the same one-frame rule.
    hud.frame({KeyCode::Escape});
    EXPECT_FALSE(hud.shown(Part::Phone));
}

// Builds a layout result by hand from the top left corner and the size in pixels, so a test can
// place a node exactly where it wants. A node that is not visible keeps its rectangle, which lets
// the hidden card below occupy the same place as the shown one.
ui::ComputedNode laid_out(float left, float top, float width, float height, bool visible) {
    ui::ComputedNode node;
    node.position = {left, top};
    node.size = {width, height};
    node.visible = visible;
    return node;
}

// The two effects are separate. With its top at 302 the card ends at 478, past the row's top at
// 434, so the row hides. At 250 it ends at 426, which clears the row but still passes the widget's
// top at 410, so just the widget moves.
TEST(HudVisibility, TheJoinCardHidesThePromptRowItCoversAndLiftsTheWidgetItMeets) {
    // A 960 x 600 window while a show round is announced: the prompt row's chips from 434 to
    // 534 px down, the closed companion widget from 410 px down, 822 px from the left.
    struct Case {
        const char* name;
        float card_top;  // the join card is 760 x 176, centred
        bool card_shown;
        bool prompts_shown;
        // The distance from the window's bottom, leaving a gap of 8 px above the card: 600 - 302 +
        // 8 = 306 and 600 - 250 + 8 = 358. With the card hidden the widget keeps its own 18.
        float widget_bottom;
    };
    const Case cases[] = {
        {"the card over the row's top and the widget's corner", 302, true, false, 306},
        {"the card higher, clear of the row", 250, true, true, 358},
        {"the card hidden", 302, false, true, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudApp hud;
        // Phase 1 of a show game, not joined: without the card the prompt row shows, so its
        // absence in the first case is due to the card.
        set_up(hud, {.round = Round{1, "meteor_storm"}});
        ecs::World& world = hud.world();
        for (auto [entity, window] : ecs::Query<ecs::Entity, engine::window::Window&>(world)) {
            // The height matters because the widget's lift is measured up from the bottom edge
            // while the card's position is measured down from the top.
            window->resolution.physical_width = 960;
            window->resolution.physical_height = 600;
            world.insert(entity, engine::window::PrimaryWindow{});
        }
        for (auto [entity, part] : ecs::Query<ecs::Entity, const Part&>(world))
            if (part == Part::PromptRow)
                world.insert(entity, laid_out(441.6F, 434, 368.4F, 100, true));
        // A card 760 px wide centred in 960 runs from 100 to 860, so it overlaps the widget, which
        // begins at 822, as well as the whole prompt row.
        world.spawn(kovali::show_hud::Slot::JoinCard,
                    laid_out(100, c.card_top, 760, 176, c.card_shown));
        ui::Node shell;
        // The resting offset agrees with the rectangle given below: 410 + 172 = 582, which is 18
        // px short of 600.
        shell.bottom = ui::Val::Px(18.0F);
        world.spawn(kovali::muse::Shell{}, shell, laid_out(822, 410, 120, 172, true));
        hud.frame();
        EXPECT_EQ(hud.shown(Part::PromptRow), c.prompts_shown);
        // The lift is written to the style node, not to the computed rectangle, so that is where
        // it is read.
        for (const ui::Node& node :
             ecs::Query<const ui::Node&, ecs::With<kovali::muse::Shell>>(world))
            EXPECT_EQ(node.bottom, ui::Val::Px(c.widget_bottom));
    }
}

}  // namespace
