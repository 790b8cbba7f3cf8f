// The city map on a headless app with a bridge double and an injected clock: paging, number
// keys and buttons, the keyboard gate, a refusing queue, the travel status lines and the
// player's dot.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/hierarchy.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/button_input.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/window/window.hpp>

#include "kovali/city/city_stream.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/hud/city_map.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/world/world_state.hpp"
#include "support/panel_input.hpp"

namespace {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::KeyCode;
using engine::transform::Transform;
using kovali::Navigation;
using kovali::city_navigation::MapAction;
using kovali::network::BridgeDouble;
using kovali::network::Command;

// The world state and the player entity must carry the same id, which is how the local player is
// recognised.
constexpr std::uint32_t me = 1;

// Stops stand 10 units apart on x, starting at the origin: index 2 gives "stop-3" at (20, 0, 0).
// The arrival tests rely on these positions.
kovali::world_contract::presentation::CityPresentation presentation(std::size_t count) {
    kovali::world_contract::presentation::CityPresentation p;
    p.city_name = "Harbour";
    p.overview_image = "overview.png";
    for (std::size_t i = 0; i < count; ++i)
        p.destinations.push_back({fmt::format("stop-{}", i + 1),
                                  fmt::format("Stop {}", i + 1),
                                  {static_cast<float>(i) * 10.0F, 0.0F, 0.0F}});
    return p;
}

// Holds one app with the navigation plugin and the test's end of its bridge. The constructor sets
// up a state in which Tab may open the map: world ready, window focused, nobody in conversation or
// typing. Tests then drive it through `frame()` and read back the panel's texts, the navigation
// status and the commands sent.
class CityMap : public ::testing::Test {
  protected:
    CityMap() : remote(make_bridge()) {
        app.insert_resource(engine::input::ButtonInput<KeyCode>{});
        app.insert_resource(engine::time::RealTime{});
        kovali::WorldState world;
        world.world_ready = true;
        world.local_player = me;
        app.insert_resource(std::move(world));
        app.insert_resource(kovali::KeyboardOwner{});
        city_stream::CityStream city;
        // Twenty destinations at nine to a page give three pages, the last with two entries.
        city.presentation = presentation(20);
        city.ground_half_size = 500.0F;
        app.insert_resource(std::move(city));
        window = app.world().spawn(engine::window::Window{});
        app.world().get_mut<engine::window::Window>(window)->focused = true;
        kovali::Player p;
        p.id = me;
        local = app.world().spawn(std::move(p), Transform::from_translation({0, 0, 0}));
        // The plugin is added after the resources and entities it works on, and one update runs
        // before the test body begins.
        app.add_plugins(kovali::city_navigation::CityNavigationPlugin{});
        EXPECT_TRUE(app.update());
    }

    // The app receives the bridge while the test keeps the double, through which it reads sent
    // commands and makes the queue refuse. It runs from the initialiser list, so it may use `app`
    // but not the other members.
    BridgeDouble make_bridge() {
        auto [bridge, double_] = BridgeDouble::make();
        app.insert_resource(std::move(bridge));
        return double_;
    }

    // One frame `seconds` after the last, with these keys just pressed and these buttons (by
    // label) pressed.
    void frame(const std::vector<KeyCode>& keys = {}, const std::vector<std::string>& clicks = {},
               double seconds = 0.016) {
        // Keys and button states are set first, then the clock moves, then the app updates, so one
        // update sees the input together with the new time.
        panel_input::press_keys(app.world(), keys);
        for (auto [button, action] : ecs::Query<ecs::Entity, const MapAction&>(app.world())) {
            (void)action;
            // Buttons are found by their exact label, so a page must already have been built by an
            // earlier frame before it can be clicked. A label that matches no button presses
            // nothing and reports nothing.
            const bool wanted = std::ranges::find(clicks, label(button)) != clicks.end();
            // Every button not named goes back to `none`, so a press lasts one frame unless it is
            // asked for again.
            const ui::Interaction next = wanted ? ui::Interaction::pressed : ui::Interaction::none;
            const ui::Interaction* now = app.world().get<ui::Interaction>(button);
            if (now == nullptr || *now != next)
                app.world().insert(button, next);
        }
        app.world().resource_mut<engine::time::RealTime>().advance_by(
            std::chrono::duration_cast<engine::time::Duration>(
                std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }

    // Gives the first text span of the first child that has text. A button without children or
    // text gives an empty string.
    std::string label(ecs::Entity button) {
        const auto* children = app.world().get<ecs::Children>(button);
        if (children == nullptr)
            return {};
        for (ecs::Entity child : children->get())
            if (const auto* text = app.world().get<ui::Text>(child))
                return text->spans.at(0).text;
        return {};
    }
    // The map buttons' labels in their column's order.
    std::vector<std::string> buttons() {
        // The query's order need not be the order on screen, so it serves just to find a button's
        // parent. The labels are then read from that column's child list, which holds the display
        // order. This takes it that all map buttons share one column.
        std::optional<ecs::Entity> column;
        for (auto [button, action] : ecs::Query<ecs::Entity, const MapAction&>(app.world())) {
            (void)action;
            column = app.world().get<ecs::Parent>(button)->get();
        }
        std::vector<std::string> labels;
        // No button at all means that the panel isn't built, which the tests use to see that the
        // map is shut.
        if (!column)
            return labels;
        for (ecs::Entity child : app.world().get<ecs::Children>(*column)->get())
            if (app.world().get<MapAction>(child) != nullptr)
                labels.push_back(label(child));
        return labels;
    }
    // The capital D matters: the paging buttons and the message for a city without a presentation
    // say "destinations" in lower case and so don't match.
    std::string header() {
        for (const auto& text : ecs::Query<const ui::Text&>(app.world()))
            if (text.spans.at(0).text.find("Destinations") != std::string::npos)
                return text.spans[0].text;
        return {};
    }
    Navigation& nav() { return app.world().resource_mut<Navigation>(); }
    kovali::city_navigation::MapState& map() {
        return app.world().resource_mut<kovali::city_navigation::MapState>();
    }
    kovali::WorldState& mirror() { return app.world().resource_mut<kovali::WorldState>(); }
    city_stream::CityStream& city() { return app.world().resource_mut<city_stream::CityStream>(); }
    // Taking the commands also removes them, so each call returns just the trips requested since
    // the last one.
    std::vector<std::string> travels() {
        std::vector<std::string> ids;
        for (auto& travel : remote.take_sent<Command::Travel>())
            ids.push_back(travel.destination);
        return ids;
    }
    // The server's newest pose of the local player.
    void server_moves_to(glm::vec3 at) {
        // This fills the player's pose buffer and leaves its `Transform` alone; arrival is judged
        // from the server's pose. The buffer is cleared first because every pose made here carries
        // the same time, 1.0.
        interpolation::Pose pose;
        pose.position = at;
        pose.at = 1.0;
        app.world().get_mut<kovali::Player>(local)->buffer.clear();
        app.world().get_mut<kovali::Player>(local)->buffer.push(pose);
    }

    // `app` must stay declared before `remote`: members are initialised in this order, and
    // `make_bridge()` inserts into the app while `remote` is being set.
    engine::app::App app;
    BridgeDouble remote;
    ecs::Entity window;
    ecs::Entity local;
};

TEST_F(CityMap, PagesThroughTwentyDestinations) {
    frame({KeyCode::Tab});
    // A further frame after the key or click gives the panel time to be rebuilt before its texts
    // are read. The same pairing recurs through these tests.
    frame();
    ASSERT_TRUE(nav().open);
    EXPECT_EQ(header(), "Harbour\nTab closes | 1-9 travel\nDestinations 1/3");
    std::vector<std::string> first = buttons();
    // Nine destinations plus the two paging buttons.
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(first.front(), "1  Stop 1");
    EXPECT_EQ(first[8], "9  Stop 9");
    EXPECT_EQ(first[9], "< Previous destinations");
    EXPECT_EQ(first[10], "Next destinations >");

    // Previous from the first page wraps to the last.
    frame({}, {"< Previous destinations"});
    frame();
    // Pages count from zero in the state and from one in the header, so page 2 reads "3/3". The
    // entries are numbered afresh on each page: "1  Stop 19" is index 18.
    EXPECT_EQ(map().page, 2u);
    EXPECT_EQ(header(), "Harbour\nTab closes | 1-9 travel\nDestinations 3/3");
    EXPECT_EQ(buttons(),
              (std::vector<std::string>{"1  Stop 19", "2  Stop 20", "< Previous destinations",
                                        "Next destinations >"}));
    frame({}, {"Next destinations >"});
    frame();
    EXPECT_EQ(header(), "Harbour\nTab closes | 1-9 travel\nDestinations 1/3");
    frame({}, {"Next destinations >"});
    frame();
    EXPECT_EQ(header(), "Harbour\nTab closes | 1-9 travel\nDestinations 2/3");

    // Digit3 on page 2 chooses the 12th destination and closes the map.
    frame({KeyCode::Digit3});
    // Page index 1 starts at destination index 9, and Digit3 adds 2, giving index 11, which is
    // "stop-12".
    EXPECT_EQ(travels(), std::vector<std::string>{"stop-12"});
    // The accepted request raised the input version once; a refused one leaves it at 0, as the
    // full queue test shows.
    EXPECT_EQ(remote.input_version(), 1u);
    EXPECT_EQ(nav().status, "Travelling to Stop 12...");
    EXPECT_FALSE(nav().open);
    frame();
    EXPECT_TRUE(buttons().empty());
}

TEST_F(CityMap, PageStepsWrapWithoutUnderflow) {
    using kovali::city_navigation::turn_page;
    // The arguments are the page, the step and the number of destinations. Stepping back from 0
    // must wrap to the last page and not run below zero in an unsigned value.
    EXPECT_EQ(turn_page(0, -1, 20), 2u);
    EXPECT_EQ(turn_page(2, 1, 20), 0u);
    // Even without destinations there is one page, so the wrap has something to divide by and
    // stays at 0.
    EXPECT_EQ(turn_page(0, -1, 0), 0u);
    EXPECT_EQ(turn_page(0, 1, 9), 0u);
    EXPECT_EQ(kovali::city_navigation::page_count(0), 1u);
    EXPECT_EQ(kovali::city_navigation::page_count(9), 1u);
    // Nine entries still fit one page and the tenth opens a second.
    EXPECT_EQ(kovali::city_navigation::page_count(10), 2u);
}

// One frame sends at most one trip. Of two digits pressed together the 5 wins over the 2, and a
// clicked button wins over both.
TEST_F(CityMap, SeveralChoicesInOneFrame) {
    struct Case {
        std::vector<KeyCode> keys;
        std::vector<std::string> clicks;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases = {
        {{KeyCode::Digit2, KeyCode::Digit5}, {}, {"stop-5"}},
        {{KeyCode::Digit2, KeyCode::Digit5}, {"7  Stop 7"}, {"stop-7"}},
    };
    // No arrival is reported between the cases, so the second choice is made while the first trip
    // is still unanswered, and it must go out all the same.
    for (const Case& c : cases) {
        frame({KeyCode::Tab});
        frame();
        frame(c.keys, c.clicks);
        EXPECT_EQ(travels(), c.sent);
        EXPECT_FALSE(nav().open);
    }
    // On a page of four, Digit9 chooses nothing and wins over Digit2.
    city().presentation = presentation(4);
    frame({KeyCode::Tab});
    frame();
    // The winning digit is settled before checking whether the page has such an entry, so there is
    // no falling back to Digit2. Nothing is sent and the map stays open.
    frame({KeyCode::Digit2, KeyCode::Digit9});
    EXPECT_TRUE(travels().empty());
    EXPECT_TRUE(nav().open);
    frame({KeyCode::Digit9});
    EXPECT_TRUE(travels().empty());
}

TEST_F(CityMap, TheKeyboardGateKeepsTheMapShut) {
    // Each entry switches one blocking condition on or off by itself: a conversation, the chat
    // line, a lost focus, an unready world. A new condition for the gate needs an entry here.
    const std::vector<std::function<void(bool)>> gates = {
        [&](bool on) {
            app.world().resource_mut<kovali::KeyboardOwner>().conversation =
                on ? std::optional<std::uint32_t>(2'950'001) : std::nullopt;
        },
        [&](bool on) { app.world().resource_mut<kovali::KeyboardOwner>().chat_typing = on; },
        [&](bool on) { app.world().get_mut<engine::window::Window>(window)->focused = !on; },
        [&](bool on) { mirror().world_ready = !on; },
    };
    for (std::size_t i = 0; i < gates.size(); ++i) {
        gates[i](true);
        nav().open = true;  // as the HUD's map button would
        frame({KeyCode::Tab});
        EXPECT_FALSE(nav().open) << i;
        frame();
        EXPECT_TRUE(buttons().empty()) << i;
        // Lifted again before the next turn, so that each gate is tried alone.
        gates[i](false);
    }
    // The companion as the target blocks only while its panel is open.
    app.world().resource_mut<kovali::KeyboardOwner>().conversation = kovali::companion_target;
    frame({KeyCode::Tab});
    EXPECT_TRUE(nav().open);
    frame({KeyCode::Escape});
    EXPECT_FALSE(nav().open);
}

// A refused request must leave no trace: no status line, no pending trip, no new input version.
// The player can then press the same digit again without reopening the map.
TEST_F(CityMap, AFullQueueKeepsTheMapOpen) {
    frame({KeyCode::Tab});
    frame();
    remote.refuse(true);
    frame({KeyCode::Digit1});
    EXPECT_TRUE(nav().open);
    EXPECT_TRUE(nav().status.empty());
    EXPECT_FALSE(map().pending);
    EXPECT_EQ(remote.input_version(), 0u);
    remote.refuse(false);
    frame({KeyCode::Digit1});
    EXPECT_EQ(travels(), std::vector<std::string>{"stop-1"});
}

TEST_F(CityMap, TravelEndsInArrivalOrATimeOut) {
    // stop-3 stands at (20, 0, 0).
    struct Case {
        // With the stop at x = 20, these poses lie 2.9 and 3.1 units away, one on each side of the
        // arrival distance.
        glm::vec3 server_puts;
        std::string line;
        // Zero marks the case that ends in arrival; other values select the time-out branch and
        // are not used as a time.
        double after;
    };
    const std::vector<Case> cases = {
        {{22.9F, 0, 0}, "Arrived at Stop 3.", 0.0},
        {{23.1F, 0, 0}, "Travel to Stop 3 was not confirmed. Press Tab to retry.", 18.0},
    };
    for (const Case& c : cases) {
        frame({KeyCode::Tab});
        frame();
        frame({KeyCode::Digit3});
        ASSERT_EQ(nav().status, "Travelling to Stop 3...");
        server_moves_to(c.server_puts);
        // At 17.5 seconds an unconfirmed trip is still waiting. The further 0.6 below brings it to
        // 18.1, past the limit.
        frame({}, {}, 17.5);
        if (c.after == 0.0) {
            EXPECT_EQ(nav().status, c.line);
        } else {
            EXPECT_EQ(nav().status, "Travelling to Stop 3...");
            frame({}, {}, 0.6);
            EXPECT_EQ(nav().status, c.line);
        }
        EXPECT_FALSE(map().pending);
        // The final line gives way after ten seconds.
        frame({}, {}, 9.9);
        EXPECT_EQ(nav().status, c.line);
        frame({}, {}, 0.1);
        EXPECT_TRUE(nav().status.empty());
        // Back to the origin, 20 units from the stop, so the next case doesn't begin its trip
        // already within reach.
        server_moves_to({0, 0, 0});
    }
}

TEST_F(CityMap, ANewCityEndsTheRequestSilently) {
    frame({KeyCode::Tab});
    frame();
    frame({KeyCode::Digit1});
    // The first stop stands at the origin, so the player is moved far off to keep the trip from
    // ending in an ordinary arrival before the city changes.
    server_moves_to({500, 0, 0});
    city().generation += 1;
    frame();
    EXPECT_TRUE(nav().status.empty());
    EXPECT_FALSE(map().pending);
    // With the old request still alive, this pose would count as arrival at stop-1 and the 20
    // seconds would exceed the time-out. An empty status rules out both.
    server_moves_to({0, 0, 0});
    frame({}, {}, 20.0);
    EXPECT_TRUE(nav().status.empty());
}

// The dot follows the player's `Transform`, not the pose buffer used for arrival. With a ground
// half size of 500, the player stands half way from the middle to the edge on both axes.
TEST_F(CityMap, ThePlayersDotSitsOnTheOverview) {
    *app.world().get_mut<Transform>(local) = Transform::from_translation({250, 0, -250});
    frame({KeyCode::Tab});
    frame();
    frame();
    std::vector<std::pair<float, float>> dots;
    for (const auto& node :
         ecs::Query<const ui::Node&, ecs::With<kovali::city_navigation::MapMarker>>(app.world()))
        dots.push_back({node.left.value, node.top.value});
    // The local player is the one player in this app, so exactly one marker is expected.
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_FLOAT_EQ(dots[0].first, 370.0F);
    EXPECT_FLOAT_EQ(dots[0].second, 370.0F);
}

TEST_F(CityMap, WithoutAPresentationTheMapExplains) {
    city().presentation.reset();
    frame({KeyCode::Tab});
    frame();
    bool explained = false;
    for (const auto& text : ecs::Query<const ui::Text&>(app.world()))
        explained = explained || text.spans.at(0).text ==
                                     "This city has no overview or travel destinations.\nTab "
                                     "closes the map.";
    EXPECT_TRUE(explained);
    // With nothing to choose from, a digit must be harmless: no command leaves, and the absent
    // presentation isn't read.
    frame({KeyCode::Digit1});
    EXPECT_TRUE(travels().empty());
}

}  // namespace
