#include "kovali/controls/mouse_look.hpp"

#include <gtest/gtest.h>

namespace {

using kovali::MouseLook;
namespace pointer = kovali::pointer;

// The frame of a game that runs, is focused and shows nothing in the way.
pointer::Inputs playing() {
    pointer::Inputs in;
    in.ready = true;
    in.focused = true;
    return in;
}

// One frame: `controls` writes controls_live before the pointer decides.
pointer::Outcome frame(MouseLook& look, pointer::Inputs in, bool live = true) {
    look.controls_live = live;
    return pointer::decide(look, in);
}

TEST(MouseLook, ThePointerIsFreeUntilTheWorldIsReadyAndFocused) {
    MouseLook look;
    pointer::Inputs waiting;
    frame(look, waiting, false);
    EXPECT_FALSE(look.engaged);
    EXPECT_EQ(pointer::cursor(look.engaged), (engine::window::CursorOptions{}));
    frame(look, playing());
    EXPECT_TRUE(look.engaged);
    EXPECT_EQ(pointer::cursor(true),
              (engine::window::CursorOptions{false, engine::window::CursorGrabMode::Confined}));
}

TEST(MouseLook, EscapeWithAPanelOpenDoesNotFreeThePointer) {
    MouseLook look;
    frame(look, playing(), false);  // the games panel blocks the controls
    pointer::Inputs esc = playing();
    esc.escape = true;
    const auto out = frame(look, esc, false);
    EXPECT_FALSE(look.released);
    EXPECT_TRUE(out.lines.empty());
}

TEST(MouseLook, EscapeWhileEngagedFreesThePointerOnce) {
    MouseLook look;
    frame(look, playing());
    pointer::Inputs esc = playing();
    esc.escape = true;
    auto out = frame(look, esc);
    EXPECT_TRUE(look.released);
    EXPECT_FALSE(look.engaged);
    EXPECT_EQ(out.lines, std::vector<std::string>{"POINTER let go (Esc)"});
    EXPECT_EQ(out.notices,
              std::vector<std::string>{"Pointer free. Click in the game to go back to mouse look"});
    out = frame(look, esc);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(out.notices.empty());
}

TEST(MouseLook, OnlyAClickInTheFocusedGameTakesThePointerBack) {
    MouseLook look;
    frame(look, playing());
    pointer::Inputs esc = playing();
    esc.escape = true;
    frame(look, esc);
    // A panel opened and closed again: still free.
    frame(look, playing(), false);
    frame(look, playing());
    EXPECT_TRUE(look.released);
    // A click that only brings the window to the front.
    pointer::Inputs click = playing();
    click.click = true;
    click.focused = false;
    frame(look, click, false);
    EXPECT_TRUE(look.released);
    frame(look, click);
    EXPECT_TRUE(look.released);
    click.focused = true;
    const auto out = frame(look, click);
    EXPECT_FALSE(look.released);
    EXPECT_TRUE(look.engaged);
    EXPECT_EQ(out.lines, std::vector<std::string>{"POINTER held again (click)"});
    EXPECT_TRUE(out.notices.empty());
}

// A click the UI took, on a control of a panel: the pointer stays free where the click could
// be aimed, and is left alone where it was hidden in mouse look.
TEST(MouseLook, AClickOnAControlNeverTakesThePointerBack) {
    struct Case {
        const char* name;
        bool esc_first;    // freed with Esc before the click
        bool panel_open;   // a panel blocks the controls during the click
        const char* line;  // the POINTER line of the click's frame, if any
    };
    const Case cases[] = {
        {"freed, then JOIN NOW", true, false, nullptr},
        {"freed, then a control of an open panel", true, true, nullptr},
        {"a panel's close, the pointer shown by the panel", false, true,
         "POINTER left free (click on a control)"},
    };
    for (const Case& c : cases) {
        MouseLook look;
        frame(look, playing());
        if (c.esc_first) {
            pointer::Inputs esc = playing();
            esc.escape = true;
            frame(look, esc);
        }
        frame(look, playing(), !c.panel_open);
        pointer::Inputs click = playing();
        click.ui_click = true;
        const auto out = frame(look, click, !c.panel_open);
        EXPECT_EQ(out.lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
            << c.name;
        // The panel the click closed is gone: the controls are live again.
        frame(look, playing());
        EXPECT_TRUE(look.released) << c.name;
        EXPECT_FALSE(look.engaged) << c.name;
        // A click on the bare view still takes the pointer back.
        pointer::Inputs view = playing();
        view.click = true;
        frame(look, view);
        EXPECT_TRUE(look.engaged) << c.name;
    }
    // In mouse look the pointer is hidden: a press the UI took under it changes nothing.
    MouseLook look;
    frame(look, playing());
    pointer::Inputs click = playing();
    click.ui_click = true;
    EXPECT_TRUE(frame(look, click).lines.empty());
    EXPECT_TRUE(look.engaged);
    EXPECT_FALSE(look.released);
}

TEST(MouseLook, LSwitchesMouseLookOnlyWhileTheControlsAreLive) {
    MouseLook look;
    pointer::Inputs l = playing();
    l.toggle = true;
    auto out = frame(look, l, false);  // a dialogue has the keyboard
    EXPECT_TRUE(look.enabled);
    EXPECT_TRUE(out.notices.empty());
    out = frame(look, l);
    EXPECT_FALSE(look.enabled);
    EXPECT_FALSE(look.engaged);
    EXPECT_EQ(out.notices,
              std::vector<std::string>{
                  "Mouse look off: hold the right button and move the mouse to turn (L)"});
    look.released = true;
    out = frame(look, l);
    EXPECT_TRUE(look.enabled);
    EXPECT_FALSE(look.released);
    EXPECT_TRUE(look.engaged);
    EXPECT_EQ(out.notices.size(), 1U);
}

TEST(MouseLook, EachCauseDisengagesForAsLongAsItLasts) {
    struct Case {
        const char* name;
        void (*change)(pointer::Inputs&);
    };
    const Case cases[] = {
        {"alt", [](pointer::Inputs& in) { in.alt = true; }},
        {"phone", [](pointer::Inputs& in) { in.phone_or_help = true; }},
        {"picker", [](pointer::Inputs& in) { in.pad_picker = true; }},
        {"focus", [](pointer::Inputs& in) { in.focused = false; }},
        {"world", [](pointer::Inputs& in) { in.ready = false; }},
    };
    for (const Case& c : cases) {
        MouseLook look;
        pointer::Inputs in = playing();
        c.change(in);
        frame(look, in);
        EXPECT_FALSE(look.engaged) << c.name;
        frame(look, playing());
        EXPECT_TRUE(look.engaged) << c.name;
        EXPECT_FALSE(look.released) << c.name;
    }
}

TEST(MouseLook, WithoutASingleWindowOnlyTheToggleHappens) {
    MouseLook look;
    look.engaged = true;
    pointer::Inputs in = playing();
    in.window = false;
    in.escape = true;
    in.toggle = true;
    frame(look, in);
    EXPECT_FALSE(look.enabled);
    EXPECT_TRUE(look.engaged);
    EXPECT_FALSE(look.released);
}

engine::window::Window window_at(std::optional<glm::vec2> cursor, float scale = 1.0F,
                                 std::uint32_t width = 1280, std::uint32_t height = 800) {
    engine::window::Window window;
    window.resolution = {width, height, scale, std::nullopt};
    window.report_cursor_position(cursor);
    return window;
}

TEST(MouseLook, TheCursorIsWarpedBackOnlyWhenMoreThanOneUnitFromTheCentre) {
    EXPECT_FALSE(pointer::recentre(window_at(glm::vec2(640.9F, 400))));
    EXPECT_EQ(pointer::recentre(window_at(glm::vec2(641.1F, 400))), glm::vec2(640, 400));
    EXPECT_EQ(pointer::recentre(window_at(std::nullopt)), glm::vec2(640, 400));
    EXPECT_EQ(pointer::recentre(window_at(glm::vec2(1280, 400))), glm::vec2(640, 400));
    // Scale 2: the centre is (320, 200) logical units, warped to physical (640, 400).
    EXPECT_EQ(pointer::recentre(window_at(glm::vec2(10, 10), 2.0F)), glm::vec2(640, 400));
    EXPECT_FALSE(pointer::recentre(window_at(glm::vec2(641.8F, 400), 2.0F)));
    engine::window::Window overridden = window_at(glm::vec2(0, 0), 1.0F);
    overridden.resolution.scale_factor_override = 2.0F;
    EXPECT_EQ(pointer::recentre(overridden), glm::vec2(640, 400));
}

}  // namespace
