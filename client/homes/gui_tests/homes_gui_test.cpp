// The homes panel in a real window, holding a confirmed view with homes for sale and a deed:
// the card's border, the balance colour, an enabled and a disabled button, the card moved by
// the window's wheel, and the confirm button and the receipt whole without scrolling at
// 1280 x 800 and 960 x 600. The screenshots are left in the working folder as homes_panel.png
// and homes_receipt_<width>.png.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/mesh/mesh_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/embedded_fonts.hpp>
#include <engine/ui/font.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

#include "kovali/homes/homes_panel.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace render = engine::render;
namespace ui = engine::ui;
namespace ecs = engine::ecs;
namespace homes = kovali::homes;

using kovali::screen_capture::Rgb;

kovali::HomeProperty parcel(std::string id, std::string label, std::int64_t price, bool owned) {
    kovali::HomeProperty p;
    p.parcel_id = std::move(id);
    p.label = std::move(label);
    p.price = price;
    if (owned)
        p.owner = "player-42";
    p.is_primary = owned;
    p.revision = 1;
    return p;
}

class HomesOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        kovali::screen_window::add_mesh_ui_plugins(app_);
        ASSERT_TRUE(ui::insert_embedded_fonts(app_.world().resource_mut<ui::Fonts>()));
        app_.insert_resource(city_stream::CityStream{});
        support::MirroredWorld world;
        world.world_ready = true;
        world.local_player = 42;
        world.homes.player_id = 42;
        kovali::HomeView view;
        view.world_id = "w1";
        view.balance = 1200;
        view.wallet_revision = 4;
        view.available = {parcel("canal-1", "Canal Loft", 900, false),
                          parcel("tower-2", "Tower Studio", 5000, false)};
        view.owned = {parcel("harbor-3", "Harbor House", 700, true)};
        view.primary_parcel_id = "harbor-3";
        world.homes.view = view;
        support::insert_mirrored(app_, std::move(world));
        app_.add_plugins(kovali::HomesPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.3F, 0.35F, 0.4F, 1.0F};
        app_.world().spawn(camera, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 1.7F, 0));
        ASSERT_TRUE(app_.update().has_value());
    }

    ui::ComputedNode button(homes::Control::Kind kind, std::uint8_t row = 0) {
        for (auto [node, control] :
             ecs::Query<const ui::ComputedNode&, const homes::Control&>(app_.world()))
            if (control.kind == kind && control.row == row && node.visible)
                return node;
        ADD_FAILURE() << "no visible button of kind " << int(kind);
        return {};
    }

    ecs::Entity card() {
        for (ecs::Entity entity :
             ecs::Query<ecs::Entity, ecs::With<homes::ScrollPanel>>(app_.world()))
            return entity;
        ADD_FAILURE() << "no scrolling card";
        return {};
    }
    ui::ScrollPosition scroll() { return *app_.world().get<ui::ScrollPosition>(card()); }

    // Real window events: the cursor to (x, y), then `lines` of wheel (negative turns down).
    void point_at(int x, int y) {
        SDL_Event motion{};
        motion.motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(engine::window::primary_sdl_window(app_.world()));
        motion.motion.x = x;
        motion.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&motion), 1);
        ASSERT_TRUE(app_.update().has_value());
    }
    void turn_wheel(int lines) {
        SDL_Event wheel{};
        wheel.wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(engine::window::primary_sdl_window(app_.world()));
        wheel.wheel.y = lines;
        wheel.wheel.preciseY = static_cast<float>(lines);
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
        ASSERT_TRUE(app_.update().has_value());
    }
    void open_card() {
        app_.world().resource_mut<kovali::HomesUi>().open = true;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app_.update().has_value());
    }

    engine::app::App app_;
};

TEST_F(HomesOnScreen, TheCardShowsTheConfirmedView) {
    auto& ui_state = app_.world().resource_mut<kovali::HomesUi>();
    ui_state.open = true;
    ui_state.selection = "canal-1";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(app_.update().has_value());
    const render::Image shot = kovali::screen_capture::capture(app_, "homes_panel.png");
    ASSERT_EQ(shot.width, 1280U);
    const auto at = [&](float x, float y) { return kovali::screen_capture::pixel(shot, x, y); };

    // The card: 850 px wide, centred, its teal border (0.16, 0.48, 0.48) = (41, 122, 122).
    ui::ComputedNode card{};
    for (const ui::ComputedNode& node :
         ecs::Query<const ui::ComputedNode&, ecs::With<homes::ScrollPanel>>(app_.world()))
        card = node;
    EXPECT_NEAR(card.size.x, 850.0F, 1.0F);
    EXPECT_NEAR(card.position.x, 215.0F, 1.0F);
    const Rgb border = at(card.position.x + 0.5F, card.position.y + card.size.y / 2);
    EXPECT_NEAR(border.r, 41, 12) << border;
    EXPECT_NEAR(border.g, 122, 12) << border;
    EXPECT_NEAR(border.b, 122, 12) << border;

    // The balance line's glyphs are amber (255, 207, 110).
    ui::ComputedNode balance{};
    for (auto [node, slot] : ecs::Query<const ui::ComputedNode&, const homes::Slot&>(app_.world()))
        if (slot.kind == homes::Slot::Balance)
            balance = node;
    int amber = 0;
    for (float y = balance.position.y; y < balance.position.y + balance.size.y; y += 1.0F)
        for (float x = balance.position.x; x < balance.position.x + balance.size.x; x += 1.0F) {
            const Rgb c = at(x, y);
            amber += c.r > 220 && c.g > 170 && c.g < 230 && c.b < 150 ? 1 : 0;
        }
    EXPECT_GT(amber, 40) << "no amber balance glyphs";

    // Confirm is enabled (balance 1200 covers 900): (19, 46, 61) away from its text; the
    // deed's MAKE PRIMARY is disabled, its home being the primary one: (11, 19, 23).
    const ui::ComputedNode confirm = button(homes::Control::ConfirmPurchase);
    const Rgb on = at(confirm.position.x + 3.0F, confirm.position.y + confirm.size.y / 2);
    EXPECT_NEAR(on.r, 19, 6) << on;
    EXPECT_NEAR(on.g, 46, 6) << on;
    EXPECT_NEAR(on.b, 61, 6) << on;
    const ui::ComputedNode primary = button(homes::Control::MakePrimary, 0);
    const Rgb off = at(primary.position.x + 3.0F, primary.position.y + primary.size.y / 2);
    EXPECT_NEAR(off.r, 11, 6) << off;
    EXPECT_NEAR(off.g, 19, 6) << off;
    EXPECT_NEAR(off.b, 23, 6) << off;
}

// The wheel over the middle of the window: nothing while the panel is hidden; the open card's
// content moves a step a line and stops at its end and at its top; content that fits the card
// does not move at all.
TEST_F(HomesOnScreen, TheWheelScrollsTheOpenCardWithinItsContent) {
    point_at(640, 400);
    turn_wheel(-3);
    EXPECT_EQ(scroll().offset.y, 0.0F) << "a hidden card scrolled";

    open_card();
    const float extent = scroll().max_offset.y;
    ASSERT_GT(extent, 0.0F) << "the card's content fits: nothing to scroll";
    turn_wheel(-1);
    // The card moves 24 px per wheel unit, its own step (not the engine's).
    EXPECT_EQ(scroll().offset.y, std::min(extent, 24.0F));
    turn_wheel(-100);
    EXPECT_EQ(scroll().offset.y, extent);
    turn_wheel(100);
    EXPECT_EQ(scroll().offset.y, 0.0F);

    // At half the size the whole card fits the window.
    app_.world().resource_mut<ui::UiScale>().value = 0.5F;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(app_.update().has_value());
    EXPECT_EQ(scroll().max_offset.y, 0.0F);
    turn_wheel(-3);
    EXPECT_EQ(scroll().offset.y, 0.0F);
}

// A home put under review and then bought: each time the confirm button and the receipt line
// below the lists lie whole inside the card's visible box, the player having scrolled nothing.
TEST_F(HomesOnScreen, TheConfirmButtonAndTheReceiptShowWholeWithoutScrolling) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1280, 800}, Size{960, 600}}) {
        SCOPED_TRACE(size.width);
        SDL_SetWindowSize(engine::window::primary_sdl_window(app_.world()), size.width,
                          size.height);
        auto& state = app_.world().resource_mut<kovali::HomesUi>();
        state.open = false;
        state.selection.reset();
        app_.world().resource_mut<kovali::HomesState>().view->receipt.reset();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app_.update().has_value());
        open_card();
        ASSERT_GT(scroll().max_offset.y, 0.0F) << "the card's content fits: nothing to reveal";

        const auto card_box = [&] {
            ui::ComputedNode node{};
            for (const ui::ComputedNode& c :
                 ecs::Query<const ui::ComputedNode&, ecs::With<homes::ScrollPanel>>(app_.world()))
                node = c;
            return node;
        };
        const auto inside = [&](const ui::ComputedNode& node, const char* what) {
            const ui::ComputedNode card = card_box();
            EXPECT_NEAR(card.size.x + 2.0F * card.position.x, static_cast<float>(size.width), 2.0F)
                << "the card is not laid out for the window";
            EXPECT_GE(node.position.y, card.position.y) << what;
            EXPECT_LE(node.position.y + node.size.y, card.position.y + card.size.y - 1.0F)
                << what << " runs past the card's bottom edge";
        };
        app_.world().resource_mut<kovali::HomesUi>().selection = "canal-1";
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app_.update().has_value());
        inside(button(homes::Control::ConfirmPurchase), "the confirm button");

        kovali::HomeReceipt receipt;
        receipt.transaction_id = "tx-77";
        receipt.parcel_id = "canal-1";
        receipt.amount = 900;
        app_.world().resource_mut<kovali::HomesState>().view->receipt = receipt;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app_.update().has_value());
        const render::Image shot = kovali::screen_capture::capture(
            app_, "homes_receipt_" + std::to_string(size.width) + ".png");
        ASSERT_EQ(shot.width, static_cast<std::uint32_t>(size.width));
        ui::ComputedNode line{};
        for (auto [node, slot] :
             ecs::Query<const ui::ComputedNode&, const homes::Slot&>(app_.world()))
            if (slot.kind == homes::Slot::Receipt)
                line = node;
        inside(line, "the receipt");
        inside(button(homes::Control::ConfirmPurchase), "the confirm button");
        // The receipt's glyphs are teal (0.43, 0.91, 0.76) on the card.
        int teal = 0;
        for (float y = line.position.y; y < line.position.y + line.size.y; y += 1.0F)
            for (float x = line.position.x; x < line.position.x + line.size.x; x += 1.0F) {
                const Rgb c = kovali::screen_capture::pixel(shot, x, y);
                teal += c.g > 170 && c.b > 130 && c.r < 150 ? 1 : 0;
            }
        EXPECT_GT(teal, 40) << "no receipt glyphs on the card";
    }
}

}  // namespace
