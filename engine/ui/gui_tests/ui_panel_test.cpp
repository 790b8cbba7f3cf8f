// A panel with text, rounded corners, an image and a button, drawn in a real window under X
// (scripts/test runs Xvfb), checked with pixel probes; a click sent with xdotool presses the
// button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/core.h>
#include <stb_image_write.h>

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ui/gl_renderer.hpp>
#include <engine/ui/image.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/ui/visuals.hpp>

namespace {

using namespace engine;
using ui::Val;

// Size of the window and also of the pixel readback. Probes use node positions as indices into
// that readback, so one window unit has to be one pixel.
constexpr int width = 640;
constexpr int height = 400;
constexpr ui::Color clear_color = ui::Color::srgb_u8(5, 5, 5);
constexpr ui::Color panel_color = ui::Color::srgb_u8(20, 26, 56);
constexpr ui::Color title_color = ui::Color::srgb_u8(255, 209, 26);
constexpr ui::Color idle_color = ui::Color::srgb_u8(29, 20, 66);
constexpr ui::Color clicked_color = ui::Color::srgb_u8(230, 51, 77);
constexpr ui::Color green = ui::Color::srgb_u8(0, 200, 0);
constexpr ui::Color blue = ui::Color::srgb_u8(0, 0, 255);

struct Rgb {
    int r, g, b;
};
// Lets a failed expectation print the probed colour through its << message.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << fmt::format("({}, {}, {})", c.r, c.g, c.b);
}
// Adding 0.5 before the cast rounds to the nearest level; a plain cast would turn 19.9999 into 19
// instead of 20.
Rgb rgb(ui::Color c) {
    return {static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
            static_cast<int>(c.b * 255.0f + 0.5f)};
}
// Compares channel by channel with an inclusive limit, so a single channel off by more than the
// tolerance makes the colours differ.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Counts button clicks. It is a resource so that the system can raise it while a test polls it
// between frames.
struct Clicks {
    int count = 0;
};

// Makes a click visible in two ways: the counter, which ends the waiting loops, and the button's
// colour, which the pixel probes check. The counter rises before the lookup, so a click on an
// entity outside the query still counts.
void recolour_clicked(ecs::MessageReader<ui::ButtonClicked> clicked, ecs::ResMut<Clicks> clicks,
                      ecs::Query<ui::BackgroundColor&, ecs::With<ui::Button>> buttons) {
    for (const ui::ButtonClicked& c : clicked.read()) {
        ++clicks->count;
        if (auto bg = buttons.get(c.entity)) {
            bg->color = clicked_color;
        }
    }
}

// Owns the window, the GL context and an app for one test. Input travels from the X server through
// SDL into UiPointer, the app updates, the renderer draws the world, and the result is read back
// into pixels_, where the probes look. Each test gets a fresh fixture, so Clicks starts at zero.
class UiPanelOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        // Skipping returns from SetUp and keeps the test body from running, but TearDown still
        // runs, with the window and context pointers null.
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs an X display (scripts/test runs the tests under Xvfb)";
        }
        // SDL picks its video driver during SDL_Init, so this has to come first. It replaces any
        // value already set, because xdotool can reach the window only through X.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // These attributes are read when the window and context are created; set later they would
        // have no effect. The renderer needs a 4.3 core context.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ =
            SDL_CreateWindow("UI panel", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        // No waiting for the display's refresh on swap, so the polling loops run at their own
        // pace.
        SDL_GL_SetSwapInterval(0);
        // Creating the renderer needs a current context, which SDL_GL_CreateContext has just
        // provided.
        auto renderer = ui::UiGlRenderer::create();
        ASSERT_TRUE(renderer) << renderer.error();
        renderer_.emplace(std::move(*renderer));
        app_.add_plugins(ui::UiPlugin{});
        app_.init_resource<Clicks>();
        app_.add_systems(app::Update, ecs::system<&recolour_clicked>());
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        // The layout's viewport is the drawable size in pixels, not the window size, since nodes
        // are drawn and probed in physical pixels.
        app_.world().insert_resource(
            ui::UiViewport{{static_cast<float>(w), static_cast<float>(h)}});
    }
    // Undoes SetUp in reverse order: the renderer goes while its context still exists, and the
    // context before its window. The null checks cover a SetUp that stopped half way.
    void TearDown() override {
        renderer_.reset();
        if (context_ != nullptr) {
            SDL_GL_DeleteContext(context_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
    }

    // The window glue's part: pointer events become UiPointer. A frame takes at most one button
    // change, so a press and its release that arrive together still span two frames.
    void pump_pointer() {
        // Empties SDL's queue into pending_ first, so that events left over from an earlier frame
        // are handled before newer ones.
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            pending_.push_back(event);
        }
        ui::UiPointer& pointer = app_.world().resource_mut<ui::UiPointer>();
        while (!pending_.empty()) {
            SDL_Event e = pending_.front();
            pending_.pop_front();
            if (e.type == SDL_MOUSEMOTION) {
                pointer.position = glm::vec2(e.motion.x, e.motion.y);
            } else if (e.type == SDL_MOUSEWHEEL) {
                // Wheel steps add up, so two that arrive within one frame both count, whereas a
                // position simply replaces the last one.
                pointer.wheel += glm::vec2(e.wheel.preciseX, e.wheel.preciseY);
            } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
                       e.button.button == SDL_BUTTON_LEFT) {
                pointer.position = glm::vec2(e.button.x, e.button.y);
                pointer.pressed = e.type == SDL_MOUSEBUTTONDOWN;
                // Leaves the rest in pending_ for the next call. With motion, press and release
                // queued, this frame takes the motion and the press, and the next one takes the
                // release.
                break;
            }
        }
    }

    // Runs one whole step: input, update, draw, readback. The order matters, as the update must
    // see the new pointer and the drawing must see the new layout.
    void frame() {
        pump_pointer();
        ASSERT_TRUE(app_.update());
        glClearColor(clear_color.r, clear_color.g, clear_color.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer_->draw_world(app_.world());
        glFinish();
        pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
        // Reads the back buffer before the swap, because its contents are undefined afterwards.
        // Four bytes a pixel make each row a multiple of four, so GL's default row alignment adds
        // no padding.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        SDL_GL_SwapWindow(window_);
    }

    // Takes a point in UI coordinates, y down, and drops the fraction: y = 0 reads GL row 399. The
    // point must lie inside the window, as there is no range check.
    Rgb pixel(float x, float y) const {
        int px = static_cast<int>(x);
        int py = height - 1 - static_cast<int>(y);  // GL rows go bottom up
        const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(py) * width + px) * 4];
        return {p[0], p[1], p[2]};
    }

    // Writes the last frame to the working directory for a person to look at. PNG rows go top
    // down, so output row 0 is copied from GL row 399.
    void save(const std::string& name) const {
        std::vector<std::uint8_t> flipped(pixels_.size());
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::copy_n(&pixels_[static_cast<std::size_t>(height - 1 - y) * row], row,
                        &flipped[static_cast<std::size_t>(y) * row]);
        }
        EXPECT_NE(
            stbi_write_png(name.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)),
            0);
    }

    // Moves the X pointer to a point of the window and runs xdotool's action there (a click,
    // wheel steps), then frames until `done` holds (bounded).
    void xdotool(glm::vec2 at, const std::string& action, const std::function<bool()>& done) {
        int wx = 0;
        int wy = 0;
        // xdotool moves the pointer in screen coordinates, so the window's own position is added
        // to the point.
        SDL_GetWindowPosition(window_, &wx, &wy);
        const std::string command =
            fmt::format("xdotool mousemove {} {} {}", wx + static_cast<int>(at.x),
                        wy + static_cast<int>(at.y), action);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // Waits at most 400 frames with 5 ms pauses, two seconds or more. Running out is not an
        // error here; the expectations after the call report it.
        for (int n = 0; n < 400 && !done(); ++n) {
            frame();
            SDL_Delay(5);
        }
        // Gives the state that ended the loop one more full update and draw before the caller
        // probes.
        frame();
    }

    // The node must already have its ComputedNode, since the pointer is not checked. The reference
    // shows the component itself, so values needed across later frames are copied first, as with
    // row0 and probe.
    const ui::ComputedNode& computed(ecs::Entity e) {
        return *app_.world().get<ui::ComputedNode>(e);
    }

    ecs::Entity spawn_child(ecs::Entity parent, ui::Node node) {
        ecs::Entity e = app_.world().spawn(std::move(node));
        EXPECT_TRUE(app_.world().set_parent(e, parent));
        return e;
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // Optional because the renderer can be built only once the context exists, and must be
    // destroyed before it.
    std::optional<ui::UiGlRenderer> renderer_;
    app::App app_;
    std::deque<SDL_Event> pending_;
    // The last frame as RGBA bytes, bottom row first.
    std::vector<std::uint8_t> pixels_;
};

TEST_F(UiPanelOnScreen, PanelDrawsAndItsButtonTakesAClick) {
    ecs::World& world = app_.world();

    ui::Node panel_style;
    panel_style.position_type = ui::PositionType::absolute;
    panel_style.left = Val::Px(40);
    panel_style.top = Val::Px(40);
    panel_style.width = Val::Px(440);
    panel_style.height = Val::Px(280);
    panel_style.padding = ui::UiRect::all(Val::Px(24));
    panel_style.border = ui::UiRect::all(Val::Px(3));
    panel_style.flex_direction = ui::FlexDirection::column;
    panel_style.align_items = ui::AlignItems::flex_start;
    panel_style.row_gap = Val::Px(16);
    ecs::Entity panel = world.spawn(
        panel_style, ui::BackgroundColor{panel_color}, ui::BorderRadius::px(28),
        ui::BorderGradient{{ui::LinearGradient{
            2.3561945f,
            {ui::ColorStop{ui::Color::srgb(0.0f, 0.9f, 1.0f), Val::Percent(0)},
             ui::ColorStop{ui::Color::srgb(1.0f, 0.1f, 0.8f), Val::Percent(100)}}}}},
        ui::BoxShadow{{ui::ShadowStyle{ui::Color::srgb(0.0f, 0.9f, 1.0f, 0.3f), Val::Px(0),
                                       Val::Px(0), Val::Px(1), Val::Px(14)}}});

    ecs::Entity title = spawn_child(panel, ui::Node{});
    world.insert(title,
                 ui::Text::of("KOVALI", ui::TextFont::face(ui::bold_font_id(), 56), title_color));

    ui::Node row_style;
    row_style.column_gap = Val::Px(24);
    row_style.align_items = ui::AlignItems::center;
    ecs::Entity row = spawn_child(panel, row_style);

    // Four bytes a pixel, green for x below 32 and blue from there on, so pixel (32, 0) starts at
    // byte 128.
    std::vector<std::uint8_t> picture(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            Rgb c = rgb(x < 32 ? green : blue);
            std::uint8_t* p = &picture[static_cast<std::size_t>(y * 64 + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    }
    auto picture_id = world.resource_mut<ui::UiImages>().add({64, 64}, std::move(picture));
    ASSERT_TRUE(picture_id);
    ui::Node image_style;
    // Only the width is given; the height has to come from the picture's 64 x 64 shape.
    image_style.width = Val::Px(96);
    ecs::Entity image = spawn_child(row, image_style);
    world.insert(image, ui::ImageNode{*picture_id});

    ui::Node button_style;
    button_style.width = Val::Px(180);
    button_style.height = Val::Px(56);
    button_style.justify_content = ui::JustifyContent::center;
    button_style.align_items = ui::AlignItems::center;
    ecs::Entity button = spawn_child(row, button_style);
    world.insert(button, ui::Button{}, ui::BackgroundColor{idle_color}, ui::BorderRadius::px(12));
    ecs::Entity label = spawn_child(button, ui::Node{});
    // The label covers the button's centre, exactly where the click lands, so it must let the
    // pointer through to the button.
    world.insert(label, ui::Text::of("PRESS", ui::TextFont::sized(24)), ui::FocusPolicy::pass);

    // Positions and pixels exist only after frames have run, so every probe comes below.
    frame();
    frame();
    save("ui_panel.png");

    // Rounded corners: the panel's corner pixel is background (with a faint glow), a pixel one
    // radius in is the panel fill, the straight edge is border.
    const ui::ComputedNode& p = computed(panel);
    EXPECT_TRUE(near(pixel(p.position.x + 1, p.position.y + 1), rgb(clear_color), 16))
        << pixel(p.position.x + 1, p.position.y + 1);
    // The corner circle's centre is 28 in from each side and this pixel is 26 short of it both
    // ways, about 37 away, hence outside the radius of 28.
    EXPECT_TRUE(near(pixel(p.position.x + p.size.x - 2, p.position.y + p.size.y - 2),
                     rgb(clear_color), 16));
    EXPECT_TRUE(near(pixel(p.position.x + 28, p.position.y + 28), rgb(panel_color), 2))
        << pixel(p.position.x + 28, p.position.y + 28);
    // Half way down the 280 high panel, far from the corners, and one pixel in, so within the 3
    // wide border.
    EXPECT_FALSE(near(pixel(p.position.x + 1, p.position.y + 140), rgb(clear_color), 40));

    // Text in its colour: fully covered glyph pixels inside the title's box.
    const ui::ComputedNode& t = computed(title);
    int title_pixels = 0;
    for (float y = t.position.y; y < t.position.y + t.size.y; ++y) {
        for (float x = t.position.x; x < t.position.x + t.size.x; ++x) {
            title_pixels += near(pixel(x, y), rgb(title_color), 3) ? 1 : 0;
        }
    }
    // Blended edge pixels miss the tolerance of 3, so only solid letter interiors count; the limit
    // is a loose lower bound, not an exact glyph area.
    EXPECT_GT(title_pixels, 200);

    // The image keeps its aspect (96 wide, so 96 high) and shows both halves.
    const ui::ComputedNode& i = computed(image);
    EXPECT_EQ(i.size, glm::vec2(96, 96));
    // The colours meet at x = 48 of 96; 20 and 76 both lie 28 away from that seam, clear of any
    // blending there.
    EXPECT_TRUE(near(pixel(i.position.x + 20, i.position.y + 48), rgb(green), 2));
    EXPECT_TRUE(near(pixel(i.position.x + 76, i.position.y + 48), rgb(blue), 2));

    const ui::ComputedNode& b = computed(button);
    // Ten in from the left at half height avoids both the centred label and the rounded corners.
    // It is a copy, so it still holds after the click.
    const glm::vec2 probe = b.position + glm::vec2(10, b.size.y / 2);
    EXPECT_TRUE(near(pixel(probe.x, probe.y), rgb(idle_color), 2)) << pixel(probe.x, probe.y);

    // A real click on the button's centre, through the X server.
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    const glm::vec2 centre = b.position + b.size * 0.5f;
    std::string command =
        fmt::format("xdotool mousemove {} {} click 1", wx + static_cast<int>(centre.x),
                    wy + static_cast<int>(centre.y));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The events arrive asynchronously; frames run until the click is seen (bounded).
    for (int n = 0; n < 400 && world.resource<Clicks>().count == 0; ++n) {
        frame();
        SDL_Delay(5);
    }
    frame();
    save("ui_panel_clicked.png");
    // Exactly one: the press and its release together make a single click.
    EXPECT_EQ(world.resource<Clicks>().count, 1);
    // The pointer still rests on the button after the release, so it returns to hovered, not to
    // none.
    EXPECT_EQ(*world.get<ui::Interaction>(button), ui::Interaction::hovered);
    EXPECT_TRUE(near(pixel(probe.x, probe.y), rgb(clicked_color), 2)) << pixel(probe.x, probe.y);
}

TEST_F(UiPanelOnScreen, WheelGradientTurnedButtonAndFallbackGlyphs) {
    ecs::World& world = app_.world();
    const ui::Color red = ui::Color::srgb_u8(255, 0, 0);

    // Left: a scrolling list of twelve numbered rows, four of them in view.
    ui::Node list_style;
    list_style.position_type = ui::PositionType::absolute;
    list_style.left = Val::Px(20);
    list_style.top = Val::Px(20);
    list_style.width = Val::Px(160);
    list_style.height = Val::Px(160);
    list_style.flex_direction = ui::FlexDirection::column;
    list_style.overflow_y = ui::Overflow::scroll;
    ecs::Entity list =
        world.spawn(list_style, ui::BackgroundColor{panel_color}, ui::ScrollPosition{});
    std::vector<ecs::Entity> rows;
    for (int i = 0; i < 12; ++i) {
        ui::Node row;
        row.height = Val::Px(40);
        // Twelve rows of 40 need 480 in a list 160 high. Without this, flex layout would squeeze
        // them to fit and leave nothing to scroll.
        row.flex_shrink = 0.0f;
        row.padding = ui::UiRect::all(Val::Px(6));
        rows.push_back(spawn_child(list, row));
        world.insert(rows.back(), ui::BackgroundColor{i % 2 == 0 ? idle_color : panel_color},
                     ui::Text::of(fmt::format("ROW {}", i), ui::TextFont::sized(20), title_color),
                     ui::TextShadow{{2, 2}, ui::black});
    }

    // Top right: a three-stop gradient, red to green to blue from left to right.
    ui::Node bar_style;
    bar_style.position_type = ui::PositionType::absolute;
    bar_style.left = Val::Px(220);
    bar_style.top = Val::Px(20);
    bar_style.width = Val::Px(300);
    bar_style.height = Val::Px(40);
    ecs::Entity bar = world.spawn(
        bar_style, ui::BackgroundGradient{{ui::LinearGradient{
                       std::numbers::pi_v<float> / 2.0f,
                       {ui::ColorStop{red}, ui::ColorStop{green}, ui::ColorStop{blue}}}}});

    // Bottom right: a 200 x 40 button turned upright, with a label that turns with it.
    ui::Node turned_style;
    turned_style.position_type = ui::PositionType::absolute;
    turned_style.left = Val::Px(300);
    turned_style.top = Val::Px(220);
    turned_style.width = Val::Px(200);
    turned_style.height = Val::Px(40);
    turned_style.justify_content = ui::JustifyContent::center;
    turned_style.align_items = ui::AlignItems::center;
    // Layout keeps the box at x 300 to 500, y 220 to 260. Turned about its centre (400, 240), it
    // is drawn at x 380 to 420, y 140 to 340.
    ecs::Entity turned = world.spawn(turned_style, ui::Button{}, ui::BackgroundColor{idle_color},
                                     ui::UiRotation{std::numbers::pi_v<float> / 2.0f});
    ecs::Entity turned_label = spawn_child(turned, ui::Node{});
    world.insert(turned_label, ui::Text::of("TURNED", ui::TextFont::sized(22), ui::white),
                 ui::FocusPolicy::pass);

    // The symbols of the typed-input rows, which only the fallback face has.
    ui::Node keys_style;
    keys_style.position_type = ui::PositionType::absolute;
    keys_style.left = Val::Px(220);
    keys_style.top = Val::Px(90);
    ecs::Entity keys = world.spawn(keys_style);
    world.insert(keys, ui::Text::of("\u232B \u21B5", ui::TextFont::sized(48), ui::white));

    frame();
    frame();
    save("ui_completions.png");

    const ui::ComputedNode& g = computed(bar);
    const float mid_y = g.position.y + g.size.y / 2;
    // The middle stop of a 300 wide bar falls at 150. A linear blend changes by up to 255 / 150 =
    // 1.7 levels a pixel, hence the wider tolerance of 6 here and at the ends.
    EXPECT_TRUE(near(pixel(g.position.x + 150, mid_y), rgb(green), 6))
        << pixel(g.position.x + 150, mid_y);
    EXPECT_TRUE(near(pixel(g.position.x + 1, mid_y), rgb(red), 6));
    EXPECT_TRUE(near(pixel(g.position.x + 298, mid_y), rgb(blue), 6));

    const ui::ComputedNode& k = computed(keys);
    int key_pixels = 0;
    for (float y = k.position.y; y < k.position.y + k.size.y; ++y) {
        for (float x = k.position.x; x < k.position.x + k.size.x; ++x) {
            key_pixels += near(pixel(x, y), {255, 255, 255}, 3) ? 1 : 0;
        }
    }
    EXPECT_GT(key_pixels, 150) << "the fallback glyphs were not drawn";

    // The turned box is drawn upright: its centre column is button, its unturned ends are not.
    const ui::ComputedNode& t = computed(turned);
    const glm::vec2 centre = t.position + t.size * 0.5f;
    // (400, 160) is inside the drawn box but 60 above the unturned one; (305, 240) below is the
    // reverse case. ComputedNode holds the unturned box, which is why both can be worked out from
    // t.
    EXPECT_TRUE(near(pixel(centre.x, centre.y - 80), rgb(idle_color), 2));
    EXPECT_TRUE(near(pixel(t.position.x + 5, centre.y), rgb(clear_color), 2));

    // The wheel over the list scrolls it: two steps down move the rows up by 80 pixels.
    const float row0 = computed(rows[0]).position.y;
    // The point is the middle of the 160 x 160 list, and X reports a wheel step down as a click of
    // button 5.
    xdotool(computed(list).position + glm::vec2(80, 80), "click 5 click 5",
            [&] { return world.get<ui::ScrollPosition>(list)->offset.y >= 80.0f; });
    // The wait ends at 80 or more; the exact comparison then catches scrolling too far.
    EXPECT_EQ(world.get<ui::ScrollPosition>(list)->offset.y, 80.0f);
    EXPECT_EQ(computed(rows[0]).position.y, row0 - 80.0f);
    // Rows 0 and 1 take up the 80 scrolled away, so row 2 now starts at the list's top edge.
    EXPECT_EQ(computed(rows[2]).position.y, computed(list).position.y);

    // A click inside the turned box, where the unturned box is not, clicks the button.
    xdotool(glm::vec2(centre.x, centre.y - 80), "click 1",
            [&] { return world.resource<Clicks>().count > 0; });
    save("ui_completions_after.png");
    // The wheel steps sent earlier must not have counted as button clicks.
    EXPECT_EQ(world.resource<Clicks>().count, 1);
    EXPECT_TRUE(near(pixel(centre.x, centre.y - 80), rgb(clicked_color), 2));
}

}  // namespace
