/*
 * Runs the UI plugin in a real app and checks hover, press, click, focus, wheel scrolling and hits
 * on turned nodes. A test sets the UiPointer resource, runs one frame and reads the resulting
 * state, with a fixture system collecting the clicks and changes of that frame. Hit tests use the
 * layout of the previous frame, so a test spends one frame on layout before it expects a new node
 * to be hit. Scrolling tests build on the same fixture with a panel of overflowing rows.
 */
#include <engine/ui/ui_plugin.hpp>

#include <gtest/gtest.h>

#include <numbers>

#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/ui_press.hpp>
#include <engine/ui/visuals.hpp>

namespace {

using namespace engine;
using ui::Interaction;
using ui::Val;

// Absolute placement keeps the boxes out of the flow, so they don't push each other and a root box
// sits at exactly (x, y).
ui::Node box(float x, float y, float w, float h) {
    ui::Node n;
    n.position_type = ui::PositionType::absolute;
    n.left = Val::Px(x);
    n.top = Val::Px(y);
    n.width = Val::Px(w);
    n.height = Val::Px(h);
    return n;
}

// Drives the app one frame at a time. After pointer() returns, clicks and changed hold what that
// frame alone produced.
struct UiApp : testing::Test {
    app::App app;
    // Bound to app, which must stay declared before it.
    ecs::World& world = app.world();
    std::vector<ecs::Entity> clicks;
    std::vector<ecs::Entity> changed;

    void SetUp() override {
        app.add_plugins(ui::UiPlugin{});
        // Runs in Update, after the interaction system in PreUpdate, so it sees the clicks and
        // state changes of the same frame. It captures this, which holds because the app is a
        // member of the fixture.
        app.add_systems(
            app::Update,
            ecs::system("watch", [this](ecs::MessageReader<ui::ButtonClicked> r,
                                        ecs::Query<ecs::Entity, ecs::Changed<Interaction>> q) {
                for (const ui::ButtonClicked& c : r.read()) {
                    clicks.push_back(c.entity);
                }
                for (ecs::Entity e : q) {
                    changed.push_back(e);
                }
            }));
    }
    void pointer(float x, float y, bool pressed) {
        // Replaces the whole resource, so a wheel value set earlier goes back to its default.
        world.resource_mut<ui::UiPointer>() = ui::UiPointer{glm::vec2(x, y), pressed};
        clicks.clear();
        changed.clear();
        ASSERT_TRUE(app.update());
    }
    // The entity must have an Interaction, as the result of get is dereferenced unchecked.
    Interaction state(ecs::Entity e) { return *world.get<Interaction>(e); }
};

TEST_F(UiApp, PressAndReleaseOverAButtonClicksIt) {
    ecs::Entity button = world.spawn(box(10, 10, 100, 40), ui::Button{});
    // No frame has run yet: the state comes from the plugin's observer on Button.
    ASSERT_EQ(state(button), Interaction::none);
    pointer(500, 500, false);  // first frame lays out
    pointer(20, 20, false);
    EXPECT_EQ(state(button), Interaction::hovered);
    EXPECT_EQ(changed, std::vector<ecs::Entity>{button});
    pointer(20, 20, true);
    EXPECT_EQ(state(button), Interaction::pressed);
    pointer(21, 20, true);
    EXPECT_TRUE(changed.empty());  // no change, no Changed
    pointer(21, 20, false);
    EXPECT_EQ(state(button), Interaction::hovered);
    // Press and release both fell on the button, so it is clicked once, although the pointer moved
    // by a pixel in between.
    EXPECT_EQ(clicks, std::vector<ecs::Entity>{button});
}

TEST_F(UiApp, ReleasingElsewhereIsNoClickAndPressStaysUntilRelease) {
    ecs::Entity button = world.spawn(box(10, 10, 100, 40), ui::Button{});
    pointer(20, 20, false);
    pointer(20, 20, true);
    // The pointer leaves with the button held down. The state stays pressed until the release,
    // which then gives none and no click.
    pointer(300, 300, true);
    EXPECT_EQ(state(button), Interaction::pressed);
    pointer(300, 300, false);
    EXPECT_EQ(state(button), Interaction::none);
    EXPECT_TRUE(clicks.empty());
    // A press that starts outside never presses the button.
    pointer(300, 300, true);
    pointer(20, 20, true);
    EXPECT_EQ(state(button), Interaction::hovered);
    pointer(20, 20, false);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiApp, TopmostBlocksUnlessItLetsThePointerPass) {
    ecs::Entity below = world.spawn(box(0, 0, 200, 200), ui::Button{});
    // Covers 50 to 100 on both axes, so the point (60, 60) lies in both buttons and ZIndex decides
    // which is on top.
    ecs::Entity above = world.spawn(box(50, 50, 50, 50), ui::Button{}, ui::ZIndex{1});
    pointer(60, 60, false);
    // The first of the two calls only lays the boxes out; the second one hits them.
    pointer(60, 60, false);
    EXPECT_EQ(state(above), Interaction::hovered);
    EXPECT_EQ(state(below), Interaction::none);
    // With pass the upper button is still hovered itself, but no longer keeps the pointer from the
    // one below.
    world.insert(above, ui::FocusPolicy::pass);
    pointer(61, 60, false);
    EXPECT_EQ(state(above), Interaction::hovered);
    EXPECT_EQ(state(below), Interaction::hovered);
    // A plain panel (no Interaction) on top blocks too.
    world.spawn(box(0, 0, 300, 300), ui::GlobalZIndex{5}, ui::FocusPolicy::block);
    pointer(62, 60, false);
    // The panel was spawned after the last layout, so it takes one frame before it can block.
    pointer(62, 60, false);
    EXPECT_EQ(state(above), Interaction::none);
    EXPECT_EQ(state(below), Interaction::none);
}

TEST_F(UiApp, HiddenButtonsAreNotHitAndLoseFocus) {
    ecs::Entity button = world.spawn(box(10, 10, 100, 40), ui::Button{}, ui::Focusable{});
    pointer(20, 20, false);
    pointer(20, 20, true);
    EXPECT_EQ(world.resource<ui::UiFocus>().focused, button);
    pointer(20, 20, false);
    world.insert(button, ui::UiVisibility{ui::Visibility::hidden});
    pointer(20, 20, false);
    // The second frame makes sure a layout has run with the new visibility before the state is
    // checked.
    pointer(20, 20, false);
    EXPECT_EQ(state(button), Interaction::none);
    EXPECT_FALSE(world.resource<ui::UiFocus>().focused.has_value());
}

TEST_F(UiApp, PressingElsewhereClearsFocus) {
    ecs::Entity field = world.spawn(box(10, 10, 100, 40), ui::Focusable{});
    pointer(20, 20, false);
    pointer(20, 20, true);
    pointer(20, 20, false);
    // Releasing the pointer leaves the focus in place; the press on empty space below is what
    // clears it.
    EXPECT_EQ(world.resource<ui::UiFocus>().focused, field);
    pointer(400, 400, true);
    EXPECT_FALSE(world.resource<ui::UiFocus>().focused.has_value());
}

TEST_F(UiApp, APressIsTakenByTheUiOnlyWhereItLandsOnAControlOrABlockingPanel) {
    // A button, a focusable field, a plain blocking panel, a panel the pointer passes through
    // over a button, a hidden button, and bare view everywhere else.
    world.spawn(box(0, 0, 50, 50), ui::Button{});
    world.spawn(box(100, 0, 50, 50), ui::Focusable{});
    world.spawn(box(200, 0, 50, 50), ui::FocusPolicy::block);
    world.spawn(box(300, 0, 50, 50), ui::Button{});
    // Spans 290 to 370 with no FocusPolicy and lies above the button at 300, so the press at x =
    // 310 must go through it to the button.
    world.spawn(box(290, 0, 80, 50), ui::ZIndex{1});
    world.spawn(box(400, 0, 50, 50), ui::Button{}, ui::UiVisibility{ui::Visibility::hidden});
    struct Case {
        const char* where;
        float x;
        bool taken;
    };
    const Case cases[] = {
        {"button", 10, true},          {"field", 110, true},
        {"blocking panel", 210, true}, {"button below a pass", 310, true},
        {"hidden button", 410, false}, {"bare view", 510, false},
    };
    pointer(600, 600, false);  // the first frame lays out
    for (const Case& c : cases) {
        // A frame without a press comes first, so the next one is a fresh press and not a held
        // one.
        pointer(c.x, 10, false);
        EXPECT_FALSE(world.resource<ui::UiPress>().taken) << c.where << ", not pressed";
        pointer(c.x, 10, true);
        EXPECT_EQ(world.resource<ui::UiPress>().taken, c.taken) << c.where;
        // Held on, it is no press of this frame.
        pointer(c.x, 10, true);
        EXPECT_FALSE(world.resource<ui::UiPress>().taken) << c.where << ", held";
        // Lets go before the next case, which would otherwise start with the pointer still down.
        pointer(c.x, 10, false);
    }
}

TEST_F(UiApp, LayoutRunsInPostUpdateWithTheDefaultFont) {
    ecs::Entity label = world.spawn(ui::Node{}, ui::Text::of("HELP"));
    ASSERT_TRUE(app.update());
    const ui::ComputedNode* c = world.get<ui::ComputedNode>(label);
    ASSERT_NE(c, nullptr);
    // The width depends on the glyphs of the font, so only a lower bound is checked.
    EXPECT_GT(c->size.x, 20.0f);
    EXPECT_EQ(c->size.y, 24.0f);
    ASSERT_NE(world.get<ui::TextLayoutInfo>(label), nullptr);
    EXPECT_EQ(world.get<ui::TextLayoutInfo>(label)->glyphs.size(), 4u);
}

}  // namespace

namespace {

// A list of ten 30 px rows in a 100 px high scrolling panel at (0, 0).
struct ScrollApp : UiApp {
    ecs::Entity panel;
    std::vector<ecs::Entity> rows;

    void SetUp() override {
        // Must come first: it adds the plugin, whose observer gives the row buttons their
        // Interaction.
        UiApp::SetUp();
        ui::Node n = box(0, 0, 200, 100);
        n.flex_direction = ui::FlexDirection::column;
        n.overflow_y = ui::Overflow::scroll;
        panel = world.spawn(n, ui::ScrollPosition{});
        for (int i = 0; i < 10; ++i) {
            ui::Node row;
            row.height = Val::Px(30);
            // Without this the rows, 300 px in all, could shrink to fit the 100 px panel and leave
            // nothing to scroll.
            row.flex_shrink = 0.0f;
            rows.push_back(world.spawn(row, ui::Button{}));
            EXPECT_TRUE(world.set_parent(rows.back(), panel));
        }
    }
    // Changes only the wheel and keeps the pointer where the last pointer() call put it, so that
    // call has to come first to aim at the panel. Negative lines turn the wheel down.
    void wheel(float lines) {
        world.resource_mut<ui::UiPointer>().wheel = glm::vec2(0.0f, lines);
        ASSERT_TRUE(app.update());
    }
    float row_top(int i) { return world.get<ui::ComputedNode>(rows[i])->position.y; }
    float offset() { return world.get<ui::ScrollPosition>(panel)->offset.y; }
};

TEST_F(ScrollApp, ANodeThatOwnsItsWheelIsLeftAlone) {
    // The node handles the wheel itself, so the UI must not move its offset. wheel_scrolled gives
    // such a node the usual arithmetic.
    world.insert(panel, ui::OwnWheel{});
    pointer(50, 50, false);
    wheel(-1.0f);
    EXPECT_EQ(offset(), 0.0f);
    const ui::ScrollPosition scroll{{0.0f, 30.0f}, {0.0f, 200.0f}};
    // The step is lines times line height times scale, clamped to 0 and the maximum of 200. From
    // 30, one line down gives 30 + 24 = 54; one line up at scale 2 gives 30 - 48, held at 0; nine
    // lines down give 246, held at 200.
    EXPECT_EQ(ui::wheel_scrolled(scroll, {0.0f, -1.0f}, 24.0f, 1.0f), glm::vec2(0.0f, 54.0f));
    EXPECT_EQ(ui::wheel_scrolled(scroll, {0.0f, 1.0f}, 24.0f, 2.0f), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(ui::wheel_scrolled(scroll, {0.0f, -9.0f}, 24.0f, 1.0f), glm::vec2(0.0f, 200.0f));
}

TEST_F(ScrollApp, TheWheelScrollsTheOverflowWithinItsExtent) {
    pointer(50, 50, false);
    // Ten rows of 30 px less the 100 px panel leave 200 px to scroll.
    EXPECT_EQ(world.get<ui::ScrollPosition>(panel)->max_offset, glm::vec2(0.0f, 200.0f));
    EXPECT_EQ(row_top(0), 0.0f);
    wheel(-1.0f);  // turned down: the content moves up
    // One line moves the content by 40 px. Row 3 starts at 3 * 30 = 90 and so ends up at 50. The
    // rows move in the same frame, since layout runs after the wheel is handled.
    EXPECT_EQ(offset(), 40.0f);
    EXPECT_EQ(row_top(0), -40.0f);
    EXPECT_EQ(row_top(3), 50.0f);
    // The clip keeps the scrolled-out rows from being hit: under the pointer is row 3.
    pointer(50, 55, false);
    EXPECT_EQ(state(rows[3]), Interaction::hovered);
    EXPECT_EQ(state(rows[0]), Interaction::none);
    wheel(-20.0f);
    // 20 lines would add 800 px, but the offset stops at 200, which puts the last row at 270 - 200
    // = 70, its lower edge flush with the panel's.
    EXPECT_EQ(offset(), 200.0f);
    EXPECT_EQ(row_top(9), 70.0f);
    wheel(2.0f);
    // Two lines up take 80 px off: 200 - 80 = 120.
    EXPECT_EQ(offset(), 120.0f);
    // Used up: a frame without wheel leaves it.
    ASSERT_TRUE(app.update());
    EXPECT_EQ(offset(), 120.0f);
    // Outside the panel the wheel does nothing.
    pointer(500, 500, false);
    // Five lines up would bring the offset down to 0 if the panel took them.
    wheel(5.0f);
    EXPECT_EQ(offset(), 120.0f);
}

TEST_F(ScrollApp, AnOffsetBeyondTheContentIsClampedAndShrinksWithIt) {
    // Written directly, past the wheel's own clamp, so it is layout that has to bring it back to
    // 200.
    world.get_mut<ui::ScrollPosition>(panel)->offset.y = 1000.0f;
    pointer(50, 50, false);
    EXPECT_EQ(offset(), 200.0f);
    EXPECT_EQ(row_top(9), 70.0f);
    // Nine rows are 270 px high, which leaves 170 to scroll. The entity stays in rows, so
    // row_top(9) must not be called from here on.
    world.despawn(rows[9]);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(offset(), 170.0f);
}

}  // namespace

namespace {

TEST_F(UiApp, ATurnedButtonIsHitInItsTurnedBox) {
    // 200 x 20 at (100, 100), turned upright about its centre (200, 110).
    ecs::Entity button = world.spawn(box(100, 100, 200, 20), ui::Button{},
                                     ui::UiRotation{std::numbers::pi_v<float> / 2.0f});
    ecs::Entity label = world.spawn(ui::Node{}, ui::Button{});
    ASSERT_TRUE(world.set_parent(label, button));
    pointer(500, 500, false);
    // Turned upright, the box covers x from 190 to 210 and y from 10 to 210, while the unturned
    // one covers y from 100 to 120. So (200, 40) lies only in the first and (120, 110) only in the
    // second.
    pointer(200, 40, false);  // inside the turned box only
    EXPECT_EQ(state(button), Interaction::hovered);
    pointer(120, 110, false);  // inside the unturned box only
    EXPECT_EQ(state(button), Interaction::none);
    pointer(203, 190, true);
    pointer(203, 190, false);
    // Only the parent may be clicked; the child button, which has no size or content of its own,
    // must not show up here.
    EXPECT_EQ(clicks, std::vector<ecs::Entity>{button});
}

}  // namespace
