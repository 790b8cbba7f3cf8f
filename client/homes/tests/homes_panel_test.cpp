// The homes panel in a headless app, one frame at a time: its keys, clicks and requests, and the
// texts and buttons it derives from the homes mirror.
#include "kovali/homes/homes_panel.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kovali/gameplay/homes.hpp"
#include "support/feature_mirrors.hpp"
#include "support/homes_app.hpp"

namespace {

using namespace homes_test;
using C = homes::Control;

// The id send builds first in these tests: player 42, wall clock 1700000000123 ms, sequence number
// 1. The fixed clock is what lets the tests compare whole ids.
constexpr const char* kFirstId = "home-42-1700000000123-1";

// Covers the opening path of controls: F10 sets open, the panel was closed before and nothing is
// pending, so one list request goes out without a click.
TEST(HomesControls, F10OpensTheCardAndRefreshes) {
    HomesApp app;
    app.frame(1.0, {KeyCode::F10});
    EXPECT_TRUE(app.ui().open);
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].request_id, kFirstId);
    // Compares the whole text, so key order counts as well. parcelId is null because a list names
    // no home, and the revision is 0 because no view has arrived yet.
    EXPECT_EQ(sent[0].data_json,
              std::string(R"({"requestId":")") + kFirstId +
                  R"(","action":"list","parcelId":null,"expectedWalletRevision":0})");
    EXPECT_EQ(app.homes().status, "Refreshing confirmed wallet and homes\u2026");

    // R while a request waits sends nothing more; Escape closes.
    app.frame(1.1, {KeyCode::KeyR});
    EXPECT_TRUE(app.sent().empty());
    app.frame(1.2, {KeyCode::Escape});
    EXPECT_FALSE(app.ui().open);
}

// Four ways to press a key without effect, each stopped at a different point of controls. In the
// first, F10 opens and Escape closes before the opening step compares the states, so even the list
// request is not sent.
TEST(HomesControls, KeysThatDoNotApply) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        bool focused;
        bool talking;
    };
    const Case cases[] = {
        {"F10 and Escape in one frame", {KeyCode::F10, KeyCode::Escape}, true, false},
        {"no window focused", {KeyCode::F10}, false, false},
        {"a conversation holds the keys", {KeyCode::F10}, true, true},
        {"R with the panel closed", {KeyCode::KeyR}, true, false},
    };
    for (const Case& c : cases) {
        // A new app for each case, so an open panel or a pending request cannot carry over into
        // the next one.
        HomesApp app;
        for (ecs::Mut<engine::window::Window> window :
             ecs::Query<engine::window::Window&>(app.world()))
            window->focused = c.focused;
        // A conversation that owns the keyboard blocks the feature keys although the window has
        // the focus, which tells this case from the one above it.
        if (c.talking) {
            app.world().insert_resource(
                kovali::KeyboardOwner{.conversation = kovali::companion_target});
        }
        app.frame(1.0, c.keys);
        EXPECT_FALSE(app.ui().open) << c.name;
        EXPECT_TRUE(app.sent().empty()) << c.name;
    }
}

TEST(HomesControls, OpeningClosesTheGamesPanelButSendsNoSecondRequest) {
    HomesApp app;
    app.world().insert_resource(kovali::GamesUi{});
    app.world().resource_mut<kovali::GamesUi>().open = true;
    app.frame(0.5);
    // Begins a request by hand without sending it, so the frame with F10 finds one pending. Half a
    // second later it has not timed out, and the opening must leave it alone; the games panel
    // closes all the same.
    ASSERT_TRUE(
        app.homes().begin({"home-42-1-9", kovali::HomeActionKind::list, std::nullopt, 0}, 0.5));
    app.frame(1.0, {KeyCode::F10});
    EXPECT_TRUE(app.ui().open);
    EXPECT_FALSE(app.world().resource<kovali::GamesUi>().open);
    EXPECT_TRUE(app.sent().empty());
}

// Both buttons are enabled when the frame starts. The first action sends and leaves a request
// pending, so enabled refuses the second whichever comes first.
TEST(HomesControls, TwoRequestButtonsInOneFrameSendOne) {
    HomesApp app;
    app.homes().view = view(2, 2);
    app.ui().open = true;
    const auto refresh = app.button(C::Refresh);
    const auto primary = app.button(C::MakePrimary, 1);
    app.frame(1.0, {}, {refresh, primary});
    EXPECT_EQ(app.sent().size(), 1U);
    // Still 1 shows that the second click was stopped before send, not refused later by begin,
    // which would have used up a number.
    EXPECT_EQ(app.ui().request_seq, 1U);
}

// Follows a refused send from dispatch to the retry. The first id is used up but nothing was sent,
// and Retry must bring the same id again.
TEST(HomesControls, BusyThenRetryResendsTheSameId) {
    HomesApp app;
    app.ui().open = true;
    app.net().refuse(true);
    app.frame(1.0, {KeyCode::KeyR});
    EXPECT_TRUE(app.sent().empty());
    const kovali::HomesState& homes = app.homes();
    EXPECT_EQ(homes.status, "Connection is busy. Retry this request shortly.");
    EXPECT_TRUE(homes.failed);
    // With pending still set, Retry would stay disabled until the timeout.
    EXPECT_FALSE(homes.pending);
    ASSERT_TRUE(homes.last_request);

    app.net().refuse(false);
    const auto retry = app.button(C::Retry);
    app.frame(1.1, {}, {retry});
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].request_id, kFirstId);
    // Retry goes straight to dispatch, so no new number is drawn; a 2 here would mean a new
    // request was built.
    EXPECT_EQ(app.ui().request_seq, 1U);
}

TEST(HomesControls, ResetsOnANewCityOrPlayerAndWhileTheWorldIsNotReady) {
    struct Case {
        const char* name;
        std::function<void(HomesApp&)> change;
    };
    const Case cases[] = {
        {"a new city",
         [](HomesApp& a) { ++a.world().resource_mut<city_stream::CityStream>().generation; }},
        {"another player", [](HomesApp& a) { a.state().local_player = 7; }},
        {"world not ready", [](HomesApp& a) { a.state().world_ready = false; }},
    };
    for (const Case& c : cases) {
        HomesApp app;
        // This first frame stores the city's generation. Without it seen_generation would be empty
        // and the change to the next generation would not count as a new city.
        app.frame(1.0);
        app.ui().open = true;
        // Every field a reset must clear gets a value other than its default, so the checks below
        // cannot pass by accident.
        app.ui().selection = "a1";
        app.ui().available_page = 1;
        app.homes().view = view(8);
        app.homes().status = "old";
        c.change(app);
        // F10 is read after a reset, but never while the world is not ready.
        const bool ready = app.state().world_ready;
        app.frame(1.1, ready ? std::vector<KeyCode>{} : std::vector<KeyCode>{KeyCode::F10});
        EXPECT_FALSE(app.ui().open) << c.name;
        EXPECT_FALSE(app.homes().view) << c.name;
        EXPECT_EQ(app.homes().status, "") << c.name;
        EXPECT_TRUE(app.sent().empty()) << c.name;
        // While the world is not ready, controls only disconnects and closes the panel. It does
        // not clear selection and page, so the remaining checks apply to the other two cases.
        if (!ready)
            continue;
        EXPECT_FALSE(app.ui().selection) << c.name;
        EXPECT_EQ(app.ui().available_page, 0U) << c.name;
        // The mirror has to take over the new player; otherwise controls would see a difference
        // and reset again in every frame.
        EXPECT_EQ(app.homes().player_id, app.state().local_player) << c.name;
    }
}

// Ties row, page and index together: row 2 of page 1 is 1 * 4 + 2 = 6, hence a6. A review only
// changes the selection, so nothing is sent.
TEST(HomesControls, ReviewOnRowTwoOfPageOnePicksEntrySixAndPagesFollowTheView) {
    HomesApp app;
    app.homes().view = view(9);
    app.ui().open = true;
    app.ui().available_page = 1;
    const auto review = app.button(C::Review, 2);
    app.frame(1.0, {}, {review});
    EXPECT_EQ(app.ui().selection, "a6");
    EXPECT_TRUE(app.sent().empty());

    // Nine entries fill pages 0 to 2. From page 1 the next page starts at index 8, which is below
    // 9, so the button works once more.
    const auto next = app.button(C::AvailableNext);
    app.frame(1.1, {}, {next});
    EXPECT_EQ(app.ui().available_page, 2U);
    EXPECT_FALSE(app.ui().selection) << "turning an available page clears the selection";

    // Five entries end on page (5 - 1) / 4 = 1, so page 2 is pulled back in a frame without keys
    // or clicks.
    app.homes().view = view(5);
    app.frame(1.2);
    EXPECT_EQ(app.ui().available_page, 1U) << "a shorter view pulls the page back";
}

// The click must carry the parcel id of the selection, not a row number, and the wallet revision
// of the view the player was looking at.
TEST(HomesControls, ConfirmBuysTheSelectedParcelAtTheViewsRevision) {
    HomesApp app;
    app.homes().view = view(3);
    app.ui().open = true;
    app.ui().selection = "a2";
    const auto confirm = app.button(C::ConfirmPurchase);
    app.frame(1.0, {}, {confirm});
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].data_json,
              std::string(R"({"requestId":")") + kFirstId +
                  R"(","action":"buy","parcelId":"a2","expectedWalletRevision":3})");
}

TEST(HomesSend, TheIdNamesPlayerMillisecondsAndSequence) {
    HomesApp app;
    WorldState& world = app.state();
    const auto& bridge = app.world().resource<kovali::network::Bridge>();
    // Calls send directly to reach the case without a player, which the id writes as 0. The 55 is
    // the wall clock passed in below, and the sequence starts at 1.
    world.local_player.reset();
    homes::send(world, app.homes(), app.ui(), bridge, kovali::HomeActionKind::list, std::nullopt,
                1.0, 55);
    const auto sent = app.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].request_id, "home-0-55-1");
}

// One row of the table below: the state to set up, the control to ask about and the expected
// answer. Fields left as {} mean no selection, and the page is 0 throughout.
struct EnabledCase {
    const char* name;
    std::optional<kovali::HomeView> view;
    bool failed;
    std::optional<std::string> selection;
    C::Kind kind;
    std::uint8_t row;
    bool want;
};

// Sets values on both sides of each limit: 4 and 5 entries around a full page, and balances of 100
// and 99 around a price of 100.
TEST(HomesDisplay, EnabledTable) {
    kovali::HomeView four = view(4, 2);
    // The flag on the entry and the id on the view are set together because different controls
    // read them: MakePrimary the flag, ReturnToPrimary the id.
    four.owned[0].is_primary = true;
    four.primary_parcel_id = "o0";
    kovali::HomeView five = view(5);
    kovali::HomeView equal = view(1);
    equal.balance = 100;
    kovali::HomeView poor = view(1);
    poor.balance = 99;
    const EnabledCase cases[] = {
        {"close without a view", std::nullopt, false, {}, C::Close, 0, true},
        {"refresh without a view", std::nullopt, false, {}, C::Refresh, 0, true},
        {"retry without failure", std::nullopt, false, {}, C::Retry, 0, false},
        {"review without a view", std::nullopt, false, {}, C::Review, 0, false},
        {"next page of 4 entries", four, false, {}, C::AvailableNext, 0, false},
        {"next page of 5 entries", five, false, {}, C::AvailableNext, 0, true},
        {"review row 3 of 4", four, false, {}, C::Review, 3, true},
        {"review row 1 of 1", equal, false, {}, C::Review, 1, false},
        {"confirm at equal balance", equal, false, "a0", C::ConfirmPurchase, 0, true},
        {"confirm below the price", poor, false, "a0", C::ConfirmPurchase, 0, false},
        {"confirm while failed", equal, true, "a0", C::ConfirmPurchase, 0, false},
        {"make primary of the primary", four, false, {}, C::MakePrimary, 0, false},
        {"make primary of another", four, false, {}, C::MakePrimary, 1, true},
        {"return home of a missing row", four, false, {}, C::ReturnHome, 2, false},
        {"return to primary", four, false, {}, C::ReturnToPrimary, 0, true},
        {"return to primary without one", five, false, {}, C::ReturnToPrimary, 0, false},
        {"previous on page 0", five, false, {}, C::AvailablePrevious, 0, false},
    };
    for (const EnabledCase& c : cases) {
        support::MirroredWorld world;
        world.world_ready = true;
        world.homes.player_id = 1;
        world.homes.view = c.view;
        world.homes.failed = c.failed;
        kovali::HomesUi ui;
        ui.selection = c.selection;
        EXPECT_EQ(homes::enabled(c.kind, c.row, world, world.homes, ui), c.want) << c.name;
    }
    // The pending state cannot be written as a table row, so it is made by beginning a request.
    // Refresh is off while it waits; at 20 seconds tick gives it up as failed, and Retry comes on.
    support::MirroredWorld pending;
    pending.world_ready = true;
    pending.homes.player_id = 1;
    ASSERT_TRUE(pending.homes.begin({"r1", kovali::HomeActionKind::list, std::nullopt, 0}, 0.0));
    EXPECT_FALSE(homes::enabled(C::Refresh, 0, pending, pending.homes, {}));
    pending.homes.tick(20.0);
    EXPECT_TRUE(homes::enabled(C::Retry, 0, pending, pending.homes, {}))
        << "failed with a last request";
}

// Goes through the texts without a view first, then with a filled one. The first check comes
// before world_ready is set, because the status then ignores whatever the mirror holds.
TEST(HomesDisplay, SlotTexts) {
    using S = homes::Slot;
    support::MirroredWorld world;
    kovali::HomesUi ui;
    EXPECT_EQ(homes::slot_text({S::Status, 0}, world, world.homes, ui),
              "Connect to the city to read your wallet and deeds.");
    world.world_ready = true;
    EXPECT_EQ(homes::slot_text({S::Balance, 0}, world, world.homes, ui),
              "Wallet not yet confirmed");
    EXPECT_EQ(homes::slot_text({S::Status, 0}, world, world.homes, ui),
              "Choose Refresh to check your homes.");
    EXPECT_EQ(homes::slot_text({S::AvailableHeading, 0}, world, world.homes, ui),
              "AVAILABLE HOMES  |  0  |  page 1");
    EXPECT_EQ(homes::slot_text({S::DeedsHeading, 0}, world, world.homes, ui),
              "YOUR DEEDS  |  0  |  page 1");
    EXPECT_EQ(homes::slot_text({S::AvailableRow, 0}, world, world.homes, ui),
              "No more available homes");
    // Only row 0 explains the empty list; the other rows show the dash.
    EXPECT_EQ(homes::slot_text({S::AvailableRow, 1}, world, world.homes, ui), "--");
    EXPECT_EQ(homes::slot_text({S::DeedRow, 0}, world, world.homes, ui),
              "Your purchased homes will appear here");
    EXPECT_EQ(homes::slot_text({S::Receipt, 0}, world, world.homes, ui), "");

    // With five homes, page 1 holds a4 alone in row 0, so one page shows both a filled row and an
    // empty one.
    kovali::HomeView v = view(5, 1);
    v.owned[0].is_primary = true;
    v.primary_parcel_id = "o0";
    // Above the balance of 500, while a3 keeps its price of 100. Selecting one and then the other
    // gives both endings of the review text.
    v.available[4].price = 600;
    v.receipt = kovali::HomeReceipt{"tx-9", "a9", -250, true};
    world.homes.view = v;
    // Adds LAST CONFIRMED to the balance line but leaves the lists and the review text as they
    // are.
    world.homes.failed = true;
    ui.available_page = 1;
    ui.selection = "a4";
    EXPECT_EQ(homes::slot_text({S::Balance, 0}, world, world.homes, ui),
              "500 NC   |   Vevud Credits   |   LAST CONFIRMED");
    EXPECT_EQ(homes::slot_text({S::AvailableHeading, 0}, world, world.homes, ui),
              "AVAILABLE HOMES  |  5  |  page 2");
    EXPECT_EQ(homes::slot_text({S::AvailableRow, 0}, world, world.homes, ui),
              "  Home a4\n600 NC  |  permanent ownership");
    EXPECT_EQ(homes::slot_text({S::AvailableRow, 1}, world, world.homes, ui), "--");
    EXPECT_EQ(homes::slot_text({S::DeedRow, 0}, world, world.homes, ui),
              "Home o0  /  PRIMARY\nYour home, permanently");
    EXPECT_EQ(homes::slot_text({S::Review, 0}, world, world.homes, ui),
              "BUY Home a4 FOR 600 NC?\nEarn more credits before buying this home.");
    EXPECT_EQ(homes::slot_text({S::Receipt, 0}, world, world.homes, ui),
              "Purchase already recorded  |  -250 NC  |  tx-9");
    // Only the flag changes, so the two receipt lines differ in their opening words alone.
    world.homes.view->receipt->replayed = false;
    EXPECT_EQ(homes::slot_text({S::Receipt, 0}, world, world.homes, ui),
              "Purchase recorded  |  -250 NC  |  tx-9");
    ui.selection = "a3";
    EXPECT_EQ(homes::slot_text({S::Review, 0}, world, world.homes, ui),
              "BUY Home a3 FOR 100 NC?\nConfirm below to record your permanent deed.");
}

TEST(HomesDisplay, UpdateUiShowsThePanelAndColoursButtons) {
    HomesApp app;
    const auto refresh = app.button(C::Refresh);
    const auto review = app.button(C::Review, 0);
    // open is set before the frame, so controls finds the panel already open and sees no opening;
    // that is why no list request follows.
    app.ui().open = true;
    app.frame(0.5);
    EXPECT_TRUE(app.sent().empty()) << "an opening made elsewhere sends nothing";
    auto colour = [&](ecs::Entity e) { return app.world().get<ui::BackgroundColor>(e)->color; };
    // Without a view Refresh is enabled and Review is not, which gives one button of each colour.
    // Both literals repeat those in update_ui and must change with them.
    EXPECT_EQ(colour(refresh), ui::Color::srgb(0.075F, 0.18F, 0.24F, 1.0F));
    EXPECT_EQ(colour(review), ui::Color::srgb(0.045F, 0.075F, 0.09F, 1.0F));
    for (const ui::UiVisibility& visibility :
         ecs::Query<const ui::UiVisibility&, ecs::With<homes::Panel>>(app.world()))
        EXPECT_EQ(visibility.value, ui::Visibility::visible);
    // Checks that slot_text reaches the spawned node: this wording differs from the starting text
    // that setup gives the status line.
    for (auto [slot, text] : ecs::Query<const homes::Slot&, const ui::Text&>(app.world())) {
        if (slot.kind == homes::Slot::Status) {
            EXPECT_EQ(text.spans.at(0).text, "Choose Refresh to check your homes.");
        }
    }
}

}  // namespace
