// The HUD's keys and buttons, one frame at a time: the phone, the keys-and-help page, the panels
// they open and the two requests the phone sends.
#include "kovali/hud/hud_keys.hpp"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/games/arcade.hpp"
#include "kovali/homes/homes.hpp"
#include "kovali/hud/city_navigation.hpp"
#include "kovali/hud/hud_style.hpp"
#include "kovali/missions/jobs.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/radio/radio.hpp"
#include "support/hud_app.hpp"

namespace {

using hud_test::Action;
using hud_test::HudApp;
using hud_test::KeyCode;
namespace network = kovali::network;

// The open state of the four panels. Values are also given by position, in the order map, games,
// homes, radio, so reordering the fields would silently change the meaning of those initialisers.
struct Panels {
    bool map = false;
    bool games = false;
    bool homes = false;
    bool radio = false;
    friend bool operator==(const Panels&, const Panels&) = default;
};
// GoogleTest finds this operator through the type's namespace and uses it in failure messages;
// without it a mismatch would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const Panels& p) {
    return os << "map " << p.map << " games " << p.games << " homes " << p.homes << " radio "
              << p.radio;
}

// State of the world before the tested frame. The defaults describe a ready world with a focused
// window and nothing open, so a case names just what differs. Designated initialisers must follow
// the declaration order, for example .phone before .help.
struct Given {
    bool ready = true;
    bool phone = false;
    bool help = false;
    Panels open{};
    bool focused = true;
    bool chat_line = false;
    // Empty means that no conversation is going on. The cases use different ids, a resident's, the
    // companion's and a plain 7, and expect keys to be held back by the presence of a value.
    std::optional<std::uint32_t> conversation{};
    bool panel_resources = true;  // GamesUi, HomesUi, RadioUiState, JobsUi and Muse exist
};

// State after the frame. The defaults mean that everything is closed and nothing was requested, so
// a case that ends with {} still checks all of these fields.
struct Expected {
    bool phone = false;
    bool help = false;
    Panels open{};
    bool companion_request = false;
    bool jobs = false;
};

// One row of the table. Keys and clicks are handed to the same frame, which lets a case combine
// both.
struct KeysCase {
    std::string name;
    Given given;
    std::vector<KeyCode> keys;
    std::vector<Action> clicks;
    Expected expected;
};

// Brings a new app into the state a case asks for. The resources go in before start(), while
// readiness, focus and the two page flags are set after it, so the tested frame begins with the
// case's values whatever start() did to them.
void prepare(HudApp& hud, const Given& given) {
    auto& world = hud.world();
    world.insert_resource(kovali::Navigation{.open = given.open.map, .status = {}});
    world.insert_resource(
        kovali::KeyboardOwner{.conversation = given.conversation, .chat_typing = given.chat_line});
    // Navigation and KeyboardOwner exist in every case. These five can be left out to check that a
    // tile whose target is absent still closes the phone.
    if (given.panel_resources) {
        world.insert_resource(kovali::GamesUi{given.open.games});
        world.insert_resource(kovali::HomesUi{given.open.homes});
        world.insert_resource(kovali::RadioUiState{given.open.radio});
        world.insert_resource(kovali::JobsUi{});
        world.insert_resource(kovali::Muse{});
    }
    hud.start();
    hud.set_ready(given.ready);
    hud.set_focused(given.focused);
    hud.hud().phone_open = given.phone;
    hud.hud().help_open = given.help;
    // Gets the same four values as the panels themselves, in the same order, so that both records
    // agree when the tested frame begins.
    world.resource_mut<kovali::PanelFocus>() = {given.open.map, given.open.games, given.open.homes,
                                                given.open.radio};
}

// Returns the display of the first node that carries the marker. If there is none, the failure is
// recorded and flex is returned merely to give the function a value; a test that expects flex is
// still marked as failed by the recorded failure.
template <class Marker>
engine::ui::Display display_of(HudApp& hud) {
    for (const engine::ui::Node& node :
         engine::ecs::Query<const engine::ui::Node&, engine::ecs::With<Marker>>(hud.world()))
        return node.display;
    ADD_FAILURE() << "no such node";
    return engine::ui::Display::flex;
}

// Runs each table row through prepare and exactly one frame, then compares both pages, the four
// panels and the two requests. The rows are independent of each other and can be added or
// reordered freely.
TEST(HudKeys, KeysAndButtonsOneFrame) {
    const Panels all{true, true, true, true};
    const std::vector<KeysCase> cases = {
        {"KeyI before the world is ready", {.ready = false}, {KeyCode::KeyI}, {}, {}},
        {"KeyI once the world is ready closes the four panels",
         {.open = all},
         {KeyCode::KeyI},
         {},
         {.phone = true}},
        {"Slash with the phone open opens help and closes the phone",
         {.phone = true},
         {KeyCode::Slash},
         {},
         {.help = true}},
        {"Slash again closes help, the phone stays closed",
         {.help = true},
         {KeyCode::Slash},
         {},
         {}},
        {"Slash before the world is ready", {.ready = false}, {KeyCode::Slash}, {}, {}},
        {"Escape closes help and phone in one press",
         {.phone = true, .help = true},
         {KeyCode::Escape},
         {},
         {}},
        {"the MAP tile opens the map and closes the phone",
         {.phone = true},
         {},
         {Action::OpenMap},
         {.open = {.map = true}}},
        {"KeyI with the chat line active", {.chat_line = true}, {KeyCode::KeyI}, {}, {}},
        {"Escape with the chat line active still closes the phone",
         {.phone = true, .chat_line = true},
         {KeyCode::Escape},
         {},
         {}},
        {"KeyI with a resident in conversation",
         {.conversation = 2950001U},
         {KeyCode::KeyI},
         {},
         {}},
        {"Slash with the companion in conversation",
         {.conversation = kovali::companion_target},
         {KeyCode::Slash},
         {},
         {}},
        {"Escape with a conversation closes help",
         {.help = true, .conversation = 7U},
         {KeyCode::Escape},
         {},
         {}},
        {"KeyI with no focused window", {.focused = false}, {KeyCode::KeyI}, {}, {}},
        {"the phone button and KeyI in one frame cancel out",
         {.help = true},
         {KeyCode::KeyI},
         {Action::TogglePhone},
         {}},
        {"the phone button closes an open phone", {.phone = true}, {}, {Action::TogglePhone}, {}},
        {"the help button flips help without the world",
         {.ready = false},
         {},
         {Action::ToggleHelp},
         {.help = true}},
        {"the help page's close button leaves the phone",
         {.phone = true, .help = true},
         {},
         {Action::CloseHelp},
         {.phone = true}},
        {"F7 leaves the phone open", {.phone = true}, {KeyCode::F7}, {}, {.phone = true}},
        {"an open radio panel closes the phone at the end",
         {.phone = true, .open = {.radio = true}},
         {},
         {},
         {.open = {.radio = true}}},
        {"the YUVO tile asks for the companion panel",
         {.phone = true},
         {},
         {Action::OpenCompanion},
         {.companion_request = true}},
        {"the JOBS tile opens the jobs panel",
         {.phone = true},
         {},
         {Action::OpenJobs},
         {.jobs = true}},
        {"CITY GAMES without its panel still closes the phone",
         {.phone = true, .panel_resources = false},
         {},
         {Action::OpenGames},
         {}},
        {"YUVO without the companion still closes the phone",
         {.phone = true, .panel_resources = false},
         {},
         {Action::OpenCompanion},
         {}},
        {"JOBS without its panel still closes the phone",
         {.phone = true, .panel_resources = false},
         {},
         {Action::OpenJobs},
         {}},
        {"LEAVE MISSION without the network still closes the phone",
         {.phone = true},
         {},
         {Action::QuitMission},
         {}},
        {"AIR TAXI without the network still closes the phone",
         {.phone = true},
         {},
         {Action::CallAirTaxi},
         {}},
    };
    for (const KeysCase& c : cases) {
        // All rows share the same checks below, so the line of a failure does not tell which row
        // it belongs to; the trace adds the row's name.
        SCOPED_TRACE(c.name);
        // A new app for each row keeps resources and flags of one case from reaching the next.
        HudApp hud;
        prepare(hud, c.given);
        // The combined case shows what one frame can hold: help starts open and the phone closed,
        // the key and the button both flip the phone, so it goes from closed to open and back to
        // closed. Help is nevertheless expected to end closed, so the brief opening has its effect
        // on the other page.
        hud.frame(c.keys, c.clicks);
        EXPECT_EQ(hud.hud().phone_open, c.expected.phone);
        EXPECT_EQ(hud.hud().help_open, c.expected.help);
        // Rows without panel resources expect all four to be false, so the comparison relies on
        // open() reporting an absent panel as closed.
        const Panels open{hud.open<kovali::Navigation>(), hud.open<kovali::GamesUi>(),
                          hud.open<kovali::HomesUi>(), hud.open<kovali::RadioUiState>()};
        EXPECT_EQ(open, c.expected.open);
        // Muse is absent in the rows without panel resources. There is then no request to look at,
        // and the check is skipped instead of failing.
        if (const auto* muse = hud.world().get_resource<kovali::Muse>()) {
            EXPECT_EQ(muse->open_request, c.expected.companion_request);
        }
        EXPECT_EQ(hud.open<kovali::JobsUi>(), c.expected.jobs);
    }
}

// The two requests of the phone reach the network; a full queue drops them silently and the
// phone still closes.
TEST(HudKeys, PhoneRequestsAreSentOrDroppedWhenTheQueueIsFull) {
    // The pass with room comes first. A failed ASSERT in it leaves the whole test, so the pass
    // with the full queue would not run.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "full queue" : "queue with room");
        HudApp hud;
        // The bridge moves into the world, while net stays with the test to control the queue and
        // read what was sent.
        auto [bridge, net] = network::BridgeDouble::make();
        hud.world().insert_resource(std::move(bridge));
        hud.start();
        hud.set_ready(true);
        net.refuse(refused);
        for (Action action : {Action::QuitMission, Action::CallAirTaxi}) {
            // Opened again before each action, because the previous one has closed it and the
            // check below would otherwise pass without the tile doing anything.
            hud.hud().phone_open = true;
            hud.frame({}, {action});
            EXPECT_FALSE(hud.hud().phone_open);
        }
        // Taken once after both frames, so the list also shows the order of the requests.
        const std::vector<network::Command> sent = net.take_sent();
        if (refused) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        // The two elements are indexed right below, so a wrong size has to end the test here.
        // Their order follows the loop: first leaving the mission, then the taxi.
        ASSERT_EQ(sent.size(), 2U);
        // Returns null if the command is of another kind, hence the check before the text is read.
        const auto* leave = std::get_if<network::Command::Mission>(&sent[0].kind);
        ASSERT_NE(leave, nullptr);
        EXPECT_EQ(leave->text, "leave");
        const auto* call = std::get_if<network::Command::Air>(&sent[1].kind);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->text, "call");
    }
}

// F7 flips the developer line; Escape and the panels never reset it.
TEST(HudKeys, StatusLineFlipsOnF7Only) {
    HudApp hud;
    hud.start();
    hud.set_ready(true);
    // The first press is expected to give true, so the line has to start switched off. The Escape
    // in between must leave it on, and the second press turns it off.
    hud.frame({KeyCode::F7});
    EXPECT_TRUE(hud.hud().status_line);
    hud.frame({KeyCode::Escape});
    EXPECT_TRUE(hud.hud().status_line);
    hud.frame({KeyCode::F7});
    EXPECT_FALSE(hud.hud().status_line);
}

// The phone page stays shown, the help page follows help_open, and buttons light up under the
// pointer, all but the phone button.
TEST(HudKeys, PhoneShowsPagesAndColoursButtons) {
    namespace ui = engine::ui;
    HudApp hud;
    hud.start();
    hud.set_ready(true);
    // Opens help. Both pages are then expected to have flex, which shows that opening help does
    // not take the tile page out of the layout.
    hud.frame({KeyCode::Slash});
    ASSERT_TRUE(hud.hud().help_open);
    EXPECT_EQ(display_of<kovali::game_hud::ControlsPage>(hud), ui::Display::flex);
    EXPECT_EQ(display_of<kovali::game_hud::TilePage>(hud), ui::Display::flex);
    hud.frame({KeyCode::Slash});
    EXPECT_EQ(display_of<kovali::game_hud::ControlsPage>(hud), ui::Display::none);

    // No pointer moves in the test, so the hover state is written straight into the components.
    // Both help buttons and the phone button are hovered, the others are set back to none.
    for (auto [interaction, action] :
         engine::ecs::Query<ui::Interaction&, const Action&>(hud.world()))
        *interaction = action == Action::ToggleHelp || action == Action::TogglePhone
                           ? ui::Interaction::hovered
                           : ui::Interaction::none;
    // The colours are read after one more update, since the systems have to run once with the new
    // hover state.
    ASSERT_TRUE(hud.application().update());
    int lit = 0;
    int idle = 0;
    for (auto [interaction, action, background] :
         engine::ecs::Query<const ui::Interaction&, const Action&, const ui::BackgroundColor&>(
             hud.world())) {
        // Hovered like the help buttons, yet expected to keep the panel colour. It is counted in
        // neither group, so 2 lit, 10 idle and this one make up the 13 buttons.
        if (action == Action::TogglePhone) {
            EXPECT_EQ(background.color, kovali::game_hud::palette::panel);
        } else if (action == Action::ToggleHelp) {
            EXPECT_EQ(background.color, kovali::game_hud::button_highlight);
            ++lit;
        } else {
            EXPECT_EQ(background.color, kovali::game_hud::button_idle);
            ++idle;
        }
    }
    // The help button and the phone's HELP tile; the eight other tiles, LEAVE MISSION and the
    // help page's close button.
    EXPECT_EQ(lit, 2);
    EXPECT_EQ(idle, 10);
}

}  // namespace
