// The city games screens and venue markers in a headless app: the nodes built at start-up, which
// trees show, the arrow, the buttons, the credits toast and the marker entities, frame by frame.
#include "kovali/games/arcade_screens.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/ecs/schedule.hpp>

#include "support/games_app.hpp"

namespace {

using games_test::GamesApp;
using games_test::local_id;
namespace arcade = kovali::arcade;
namespace ecs = engine::ecs;
namespace ui = engine::ui;
using protocol::RoundPhase;

// Counts, each frame after the games chain, the slot texts written that frame.
struct Written {
    std::size_t count = 0;
};
// Runs in Last, after the games chain in Update, so it sees the writes of the same frame. The
// count adds up over frames until reset_written sets it back to 0.
void count_written(ecs::Query<const arcade::Slot&, ecs::Changed<ui::Text>> changed,
                   ecs::ResMut<Written> written) {
    written->count += changed.count();
}

class ScreensApp : public GamesApp {
  public:
    // Runs the start-up frame; buttons get the interaction state the UI plugin would give.
    ScreensApp() {
        // The counter has to exist before the first frame, because count_written asks for it from
        // then on.
        app().insert_resource(Written{});
        app().add_systems(engine::app::Last, ecs::system<&count_written>());
        // The start-up systems run in this frame, so the buttons are there to be found only after
        // it.
        frame(1.0);
        for (ecs::Entity button : ecs::Query<ecs::Entity, ecs::With<ui::Button>>(world()))
            world().insert(button, ui::Interaction::none);
    }

    // A tree counts as shown unless it is explicitly hidden. One that has no entity gets no key,
    // and reading it with operator[] then gives false, as if it were hidden;
    // StartUpBuildsEveryNodeHidden is the test that makes sure all five exist.
    std::map<std::string, bool> roots() {
        std::map<std::string, bool> out;
        const auto shown = [](const ui::UiVisibility& v) {
            return v.value != ui::Visibility::hidden;
        };
        for (const ui::UiVisibility& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<arcade::Panel>>(world()))
            out["panel"] = shown(v);
        for (const ui::UiVisibility& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<arcade::GamesHud>>(world()))
            out["strip"] = shown(v);
        for (const ui::UiVisibility& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<arcade::InvitationPopup>>(world()))
            out["popup"] = shown(v);
        for (const ui::UiVisibility& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<arcade::GuidanceHud>>(world()))
            out["guidance"] = shown(v);
        for (const ui::UiVisibility& v :
             ecs::Query<const ui::UiVisibility&, ecs::With<arcade::RewardToast>>(world()))
            out["toast"] = shown(v);
        return out;
    }
    // Returns the text of the first node with this index. Slot 6 sits on two nodes, so for it
    // either may be the one read. "missing" keeps an absent slot apart from one that is merely
    // empty.
    std::string slot(std::uint8_t index) {
        for (auto [s, text] : ecs::Query<const arcade::Slot&, const ui::Text&>(world()))
            if (s.index == index)
                return text.spans.empty() ? std::string() : text.spans[0].text;
        return "missing";
    }
    ui::Color slot_colour(std::uint8_t index) {
        for (auto [s, text] : ecs::Query<const arcade::Slot&, const ui::Text&>(world()))
            if (s.index == index)
                return text.spans.at(0).color;
        return {};
    }
    std::string reward(std::uint8_t index) {
        for (auto [s, text] : ecs::Query<const arcade::RewardSlot&, const ui::Text&>(world()))
            if (s.index == index)
                return text.spans.at(0).text;
        return "missing";
    }
    // Gives whether the arrow shows and its turn in radians. The angle is read even while the
    // arrow is hidden, and -99 marks an absent arrow, as no real turn comes near it.
    std::pair<bool, float> arrow() {
        for (auto [v, r] : ecs::Query<const ui::UiVisibility&, const ui::UiRotation&,
                                      ecs::With<arcade::DirectionArrow>>(world()))
            return {v.value != ui::Visibility::hidden, r.radians};
        return {false, -99.0F};
    }
    // The first setup button of this kind and value.
    ecs::Entity control(std::uint32_t kind, std::uint32_t value = 0) {
        // The Parent filter keeps to buttons that sit inside a built tree and passes over loose
        // entities that carry a Control.
        for (auto [entity, c] :
             ecs::Query<ecs::Entity, const arcade::Control&, ecs::With<ecs::Parent>>(world()))
            if (c.kind == kind && c.value == value)
                return entity;
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one. The failure is recorded, and the caller goes on with an empty entity.
        ADD_FAILURE() << "no button " << kind;
        return {};
    }
    bool displayed(ecs::Entity button) {
        return world().get<ui::Node>(button)->display == ui::Display::flex;
    }
    ui::Color background(ecs::Entity button) {
        return world().get<ui::BackgroundColor>(button)->color;
    }
    // Maps each marker's key to its entity, so that tests can tell a marker that was kept from one
    // that was replaced under the same key.
    std::map<std::string, ecs::Entity> markers() {
        std::map<std::string, ecs::Entity> out;
        for (auto [entity, marker] : ecs::Query<ecs::Entity, const arcade::Marker&>(world()))
            out[marker.key] = entity;
        return out;
    }
    std::size_t written() { return world().resource<Written>().count; }
    void reset_written() { world().resource_mut<Written>().count = 0; }
};

TEST(GamesScreens, StartUpBuildsEveryNodeHidden) {
    // A bare app with just the two asset stores shows that setup needs nothing else from the
    // games: no plugin, round or player.
    engine::app::App app;
    const auto core = std::make_shared<engine::asset::detail::HandleCore>();
    app.insert_resource(engine::asset::Assets<engine::mesh::Mesh>(core));
    app.insert_resource(engine::asset::Assets<engine::mesh::StandardMaterial>(core));
    app.add_systems(engine::app::Startup, ecs::system<&arcade::setup>());
    ASSERT_TRUE(app.update());
    ecs::World& world = app.world();

    std::multiset<int> slots;
    for (const arcade::Slot& slot : ecs::Query<const arcade::Slot&>(world))
        slots.insert(slot.index);
    // Indices 0 to 16 make 17 slots, and slot 6 appears twice, hence 18 in all. The total also
    // catches a slot with an index outside this range, which the loop would not look at.
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(slots.count(i), i == 6 ? 2U : 1U) << "slot " << i;
    EXPECT_EQ(slots.size(), 18U);
    std::multiset<int> rewards;
    for (const arcade::RewardSlot& slot : ecs::Query<const arcade::RewardSlot&>(world))
        rewards.insert(slot.index);
    EXPECT_EQ(rewards, (std::multiset<int>{0, 1, 2, 3, 4}));

    std::vector<std::uint32_t> digits;
    for (const arcade::Control& control : ecs::Query<const arcade::Control&>(world))
        if (control.kind == arcade::control::digit)
            digits.push_back(control.value);
    std::ranges::sort(digits);
    EXPECT_EQ(digits, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    std::size_t roots = 0;
    for (const ui::UiVisibility& visibility :
         ecs::Query<const ui::UiVisibility&,
                    ecs::Or<ecs::With<arcade::Panel>, ecs::With<arcade::GamesHud>,
                            ecs::With<arcade::InvitationPopup>, ecs::With<arcade::GuidanceHud>,
                            ecs::With<arcade::RewardToast>>>(world)) {
        EXPECT_EQ(visibility.value, ui::Visibility::hidden);
        ++roots;
    }
    EXPECT_EQ(roots, 5U);
    const auto& assets = world.resource<arcade::MarkerAssets>();
    EXPECT_NE(assets.materials[0], assets.materials[7]);
    const auto material = arcade::marker_material(0x26ACFF);
    EXPECT_TRUE(material.unlit);
    // The glow is the base colour times 1.3, checked here on the red channel.
    EXPECT_FLOAT_EQ(material.emissive.x, material.base_color.x * 1.3F);
    EXPECT_FLOAT_EQ(material.perceptual_roughness, 1.0F);
}

TEST(GamesScreens, WhichTreesShow) {
    struct Case {
        std::string name;
        std::function<void(ScreensApp&)> set;
        // Only the trees named here are compared, so a case may leave out those it makes no claim
        // about.
        std::map<std::string, bool> want;
    };
    const auto invited = [](ScreensApp& a) {
        a.round("hazard_lanes", RoundPhase::Enrollment);
        a.games().invitation.visible = true;
    };
    const auto guided = [](ScreensApp& a) {
        a.round("hazard_lanes", RoundPhase::Enrollment);
        a.games().invitation.tracking = true;
        a.games().invitation.offered = true;
    };
    const auto joined_arena = [](std::int32_t phase) {
        // The phase is captured by value because the returned function is called long after
        // joined_arena has ended.
        return [phase](ScreensApp& a) {
            a.round("neon_maze", phase);
            a.joined();
            a.games().invitation.tracking = true;
        };
    };
    const std::vector<Case> cases = {
        {"nothing",
         [](ScreensApp&) {},
         {{"panel", false}, {"strip", false}, {"popup", false}, {"guidance", false}}},
        {"invited",
         invited,
         {{"panel", false}, {"strip", true}, {"popup", true}, {"guidance", false}}},
        {"invited with the panel open",
         [&](ScreensApp& a) {
             invited(a);
             a.games().open = true;
         },
         {{"panel", true}, {"strip", false}, {"popup", false}, {"guidance", false}}},
        {"guided with the panel open",
         [&](ScreensApp& a) {
             guided(a);
             a.games().open = true;
         },
         {{"panel", true}, {"strip", false}, {"popup", false}, {"guidance", true}}},
        {"a show in its countdown",
         [](ScreensApp& a) {
             // A joined show has no venue to be led to, so the guidance stays away even though
             // tracking is on.
             a.round("meteor_storm", RoundPhase::Countdown);
             a.joined();
             a.games().invitation.tracking = true;
             a.games().open = true;
         },
         {{"panel", true}, {"strip", false}, {"popup", false}, {"guidance", false}}},
        {"a mission view",
         [&](ScreensApp& a) {
             guided(a);
             // A mission view takes the screen for itself. The state is otherwise that of a guided
             // player, so the hidden strip and guidance are due to the view alone.
             a.mission().view.emplace();
         },
         {{"panel", false}, {"strip", false}, {"popup", false}, {"guidance", false}}},
        {"joined arena, countdown",
         joined_arena(RoundPhase::Countdown),
         {{"strip", true}, {"guidance", true}}},
        {"joined arena, live",
         joined_arena(RoundPhase::Active),
         {{"strip", true}, {"guidance", false}}},
        {"joined arena, reset",
         joined_arena(RoundPhase::Reset),
         {{"strip", true}, {"guidance", true}}},
        {"joined venue game, live",
         [](ScreensApp& a) {
             // The counterpart to the live arena above: a venue game keeps its guidance while it
             // runs, whereas an arena game hides it in the active phase and shows it again for the
             // reset.
             a.round("hazard_lanes", RoundPhase::Active);
             a.joined();
             a.games().invitation.tracking = true;
         },
         {{"guidance", true}}},
    };
    for (const Case& c : cases) {
        ScreensApp app;
        app.frame(1.0);
        c.set(app);
        // The controls' own resets (the invitation per round) happen once; set it again after.
        app.frame(1.0);
        c.set(app);
        app.frame(1.0);
        std::map<std::string, bool> got = app.roots();
        for (const auto& [root, want] : c.want)
            EXPECT_EQ(got[root], want) << c.name << ": " << root;
    }
}

// Holds because the controls run before update_ui in the same chain. In the other order the panel
// would appear and vanish one frame late.
TEST(GamesScreens, TheKeyThatOpensThePanelShowsItInTheSameFrame) {
    ScreensApp app;
    app.frame(1.0, {engine::input::KeyCode::KeyP});
    EXPECT_TRUE(app.roots()["panel"]);
    app.frame(1.1, {engine::input::KeyCode::Escape});
    EXPECT_FALSE(app.roots()["panel"]);
}

TEST(GamesScreens, TheArrowTurnsToTheVenueAndHidesAtTheStartOrWhenStale) {
    ScreensApp app;
    app.frame(1.0);
    app.round("hazard_lanes", RoundPhase::Enrollment);
    app.games().invitation.tracking = true;
    // The start is at (10, 20); standing at (10, 0) looking along -z, it lies straight behind.
    app.move_player({10.0F, 0.0F, 0.0F});
    app.frame(1.0);
    auto [shown, turn] = app.arrow();
    EXPECT_TRUE(shown);
    // With the venue straight behind, a half turn either way is right, so the sign is left out of
    // the comparison.
    EXPECT_NEAR(std::fabs(turn), std::numbers::pi_v<float>, 1e-4F);
    // From (0, 20) it lies to the right: a quarter turn clockwise.
    app.move_player({0.0F, 0.0F, 20.0F});
    app.frame(1.0);
    std::tie(shown, turn) = app.arrow();
    EXPECT_TRUE(shown);
    EXPECT_NEAR(turn, std::numbers::pi_v<float> / 2.0F, 1e-4F);
    // Inside the start box: hidden, but still turning with the venue.
    app.move_player({14.0F, 0.0F, 20.0F});
    app.frame(1.0);
    std::tie(shown, turn) = app.arrow();
    EXPECT_FALSE(shown);
    EXPECT_NEAR(turn, -std::numbers::pi_v<float> / 2.0F, 1e-3F);
    // 1.6 s without an update hides it; the next update shows it again.
    app.move_player({0.0F, 0.0F, 20.0F});
    app.frame(2.6);
    EXPECT_FALSE(app.arrow().first);
    // The clock stays at 2.6, so the fresh update is the only change that can bring the arrow
    // back.
    app.round("hazard_lanes", RoundPhase::Enrollment);
    app.frame(2.6);
    EXPECT_TRUE(app.arrow().first);
}

TEST(GamesScreens, ButtonsFollowTheInputModeAndKeepTheDisabledColour) {
    ScreensApp app;
    app.frame(1.0);
    app.round("pulse_timing", RoundPhase::Active);
    app.joined();
    app.frame(1.0);
    // A press game takes a single input, so of the four digit buttons just the first is displayed,
    // and those for editing and submitting a code are left out.
    for (std::uint32_t digit = 1; digit <= 4; ++digit)
        EXPECT_EQ(app.displayed(app.control(arcade::control::digit, digit)), digit == 1) << digit;
    for (std::uint32_t kind :
         {arcade::control::submit, arcade::control::erase, arcade::control::clear})
        EXPECT_FALSE(app.displayed(app.control(kind))) << kind;
    // Once the player has joined, the offer to be guided gives way to the button for leaving.
    EXPECT_FALSE(app.displayed(app.control(arcade::control::guide)));
    EXPECT_TRUE(app.displayed(app.control(arcade::control::leave)));

    app.round("code_breaker", RoundPhase::Active);
    app.frame(1.0);
    for (std::uint32_t kind :
         {arcade::control::submit, arcade::control::erase, arcade::control::clear})
        EXPECT_TRUE(app.displayed(app.control(kind))) << kind;

    // Submit needs four digits typed: it is not enabled, whatever the pointer does.
    const ui::Color disabled = ui::Color::srgb(0.035F, 0.065F, 0.095F);
    const ecs::Entity erase = app.control(arcade::control::erase);
    const ecs::Entity leave = app.control(arcade::control::leave);
    // The deadline of 10.0 lies far beyond the clock's 1.0, so the controls do not drop this
    // request before the buttons are coloured.
    app.arcade().pending = kovali::Pending{"games-x", 10.0, 3};
    app.frame(1.0, {}, {}, {erase});
    EXPECT_EQ(app.background(erase), disabled);
    app.arcade().pending.reset();
    // With the request gone, the leave button under the pointer takes the hover colour, while
    // refresh, which nothing points at, shows the resting one.
    app.frame(1.0, {}, {}, {leave});
    EXPECT_EQ(app.background(leave), ui::Color::srgb(0.08F, 0.3F, 0.4F));
    EXPECT_EQ(app.background(app.control(arcade::control::refresh)),
              ui::Color::srgb(0.065F, 0.15F, 0.23F));
}

TEST(GamesScreens, SlotsShowTheComposedTextsAndAreWrittenOnlyWhenTheyChange) {
    ScreensApp app;
    app.frame(1.0);
    app.round("hazard_lanes", RoundPhase::Enrollment);
    app.frame(1.0);
    EXPECT_EQ(app.slot(8), "JOINING OPEN");
    EXPECT_EQ(app.slot_colour(8), ui::Color::srgb(0.35F, 0.85F, 1.0F));
    EXPECT_EQ(app.slot(7), "Next city pop-up  /  JOINING OPEN  |  30s");
    EXPECT_EQ(app.slot(6), "JOIN NOW \u00b7 J");
    // The texts have settled by now. Five frames at the same time must write nothing, which shows
    // that a slot is compared before it is written; moving the clock by a second then changes the
    // countdown.
    app.reset_written();
    for (int i = 0; i < 5; ++i)
        app.frame(1.0);
    EXPECT_EQ(app.written(), 0U);
    app.frame(2.0);
    EXPECT_GT(app.written(), 0U);  // the seconds count down
}

TEST(GamesScreens, TheRewardToast) {
    ScreensApp app;
    app.frame(1.0);
    // The arguments are the amount, the balance after it, the wallet revision, the game's title
    // and whether it was won. The result is optional, so it is checked before it is used.
    auto notice = kovali::RewardNotification::create(25, 125, 3, "Sky Rings", false);
    ASSERT_TRUE(notice);
    app.arcade().reward = *notice;
    app.arcade().wallet = 125;
    app.arcade().wallet_revision = 3;
    // The toast waits while the world is not ready, and the reward is not lost: it appears once
    // the world is back.
    app.state().world_ready = false;
    app.frame(1.0);
    EXPECT_FALSE(app.roots()["toast"]);

    app.state().world_ready = true;
    app.frame(1.0);
    // Three seconds after it first showed, the toast is still up. AScriptedRound covers the other
    // end, where it is gone after 6.1 s.
    app.frame(4.0);
    EXPECT_TRUE(app.roots()["toast"]);
    EXPECT_EQ(app.reward(0), "Nicely played!");
    EXPECT_EQ(app.reward(1), "Sky Rings");
    EXPECT_EQ(app.reward(2), "+25 credits");
    EXPECT_EQ(app.reward(3), "BALANCE  125 credits");
    EXPECT_EQ(app.reward(4), "Balance after reward: 125 credits");

    app.arcade().reward->won = true;
    // Revision 4 is newer than the reward's 3, so the wallet has moved on since. The label changes
    // to the current balance of 140 instead of presenting it as the result of this reward.
    app.arcade().offer_wallet(140, 4);
    app.frame(4.1);
    EXPECT_EQ(app.reward(0), "Congratulations! You won!");
    EXPECT_EQ(app.reward(3), "CURRENT BALANCE  140 credits");

    // Without a wallet the balance line says so, but the amount won stays, because it comes from
    // the notice and not from the wallet.
    app.arcade().wallet.reset();
    app.frame(4.2);
    EXPECT_EQ(app.reward(3), "Wallet temporarily unavailable");
    EXPECT_EQ(app.reward(2), "+25 credits");
}

TEST(GamesScreens, MarkersKeepTheirEntitiesAndACityReinstallReplacesThemAll) {
    ScreensApp app;
    app.frame(1.0);
    app.round("hazard_lanes", RoundPhase::Enrollment);
    app.move_player({10.0F, 0.0F, 30.0F});
    app.frame(1.0);
    app.frame(1.0);
    const auto first = app.markers();
    ASSERT_EQ(first.size(), 4U);
    const auto* start = app.world().get<engine::transform::Transform>(first.at("start"));
    EXPECT_EQ(start->translation, glm::vec3(10.0F, 0.055F, 20.0F));
    // The marker covers the start zone itself, twice the half sizes of 3 m and 4 m. The 2 m margin
    // allowed for joining is not drawn.
    EXPECT_EQ(start->scale, glm::vec3(6.0F, 0.08F, 8.0F));

    // Tracking adds a fifth marker. The four already there must keep their entities and not be
    // built anew.
    app.games().invitation.tracking = true;
    app.frame(1.1);
    auto second = app.markers();
    EXPECT_EQ(second.size(), 5U);
    for (const auto& [key, entity] : first)
        EXPECT_EQ(second.at(key), entity) << key;

    // A new city whose round the mirror already holds (the controls have seen the change):
    // every marker made for the old city goes and the wanted ones come back in the same frame.
    const std::uint64_t next = ++app.world().resource_mut<city_stream::CityStream>().generation;
    // Telling the controls that this install is already known keeps them from resetting the round,
    // so the markers have to notice the new generation by themselves.
    app.games().city_generation = next;
    app.frame(1.2);
    const auto third = app.markers();
    ASSERT_EQ(third.size(), 5U);
    for (const auto& [key, entity] : third)
        EXPECT_NE(second.at(key), entity) << key;
    // A new entity under the same key is not enough: the old one has to be gone from the world, or
    // markers of the former city would stay behind.
    EXPECT_FALSE(app.world().contains(first.at("start")));
}

// One round from the announcement to the credits, the screens and markers following it.
TEST(GamesScreens, AScriptedRound) {
    ScreensApp app;
    app.frame(1.0);
    // The start is at z = 20, so the player stands 100 m away, the distance that the guidance text
    // gives below.
    app.move_player({10.0F, 0.0F, 120.0F});
    app.round("hazard_lanes", RoundPhase::Enrollment);
    app.frame(1.0);
    EXPECT_TRUE(app.roots()["popup"]);
    EXPECT_EQ(app.slot(0), "Do you want to join game Next city pop-up?");
    EXPECT_EQ(app.markers().size(), 4U);  // 100 m from the start: the course shows

    app.frame(1.1, {}, {app.control(arcade::control::accept)});
    EXPECT_FALSE(app.roots()["popup"]);
    EXPECT_TRUE(app.roots()["guidance"]);
    EXPECT_TRUE(app.markers().contains("tracked-venue"));
    EXPECT_EQ(app.slot(4), "100 m to the venue\nFollow the cyan beacon");

    // Arriving on foot sends the join by itself.
    app.move_player({10.0F, 0.0F, 20.0F});
    app.frame(1.2);
    // No key or button was used in this frame. The accepted invitation sends the join once the
    // player is inside the zone, and slot 6 shows the request in the same frame.
    EXPECT_EQ(app.sent().size(), 1U);
    EXPECT_EQ(app.slot(6), "REQUESTING...");
    EXPECT_FALSE(app.arrow().first);

    app.joined();
    // Stands for the server's answer: the player is in and no request is open, so the texts turn
    // from requesting to the live round.
    app.arcade().pending.reset();
    app.round("hazard_lanes", RoundPhase::Active);
    app.frame(1.3);
    EXPECT_EQ(app.slot(4), "LIVE \u00b7 Follow your game objectives\nP | Game details");
    EXPECT_EQ(app.slot(8), "LIVE");
    EXPECT_TRUE(app.roots()["strip"]);

    app.round("hazard_lanes", RoundPhase::Results);
    auto notice = kovali::RewardNotification::create(40, 140, 2, "Sky Rings", true);
    app.arcade().reward = *notice;
    app.frame(1.4);
    EXPECT_TRUE(app.roots()["toast"]);
    EXPECT_EQ(app.slot(4), "ROUND COMPLETE\nP | Results \u00b7 City controls resume after reset");
    // The toast came up at 1.4, so 6.1 s have passed and its time is over.
    app.frame(7.5);
    EXPECT_FALSE(app.roots()["toast"]);
}

}  // namespace
