// The city games screens in a real window: the open panel of a live code game with its code pad,
// whose erase key draws a symbol from the fallback face, the guidance card whose arrow turns
// a quarter to the right when the venue lies there, the open panel drawn over a show's join
// card, the credits card drawn over the open panel, whose close control a click under the card
// still reaches, a code typed fast through the X server arriving whole and in order, and the
// games strip's long lines wrapped inside it. The screenshots are left in the working folder as
// games_panel.png, games_arrow.png, games_panel_on_top.png and games_strip_*.png.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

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

#include "kovali/gameplay/game_view.hpp"
#include "kovali/games/arcade_screens.hpp"
#include "kovali/games/city_games.hpp"
#include "kovali/network/bridge_double.hpp"
#include "kovali/shows/show_hud.hpp"
#include "kovali/world/show_stage.hpp"
#include "kovali/world/world_state.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"
#include "support/x_typing.hpp"

namespace {

namespace render = engine::render;
namespace ui = engine::ui;
namespace ecs = engine::ecs;
namespace arcade = kovali::arcade;

using kovali::screen_capture::Rgb;

constexpr std::uint32_t local_id = 42;

class GamesOnScreen : public kovali::screen_window::OnScreen {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        kovali::screen_window::add_mesh_ui_plugins(app_, take_focus_);
        ASSERT_TRUE(ui::insert_embedded_fonts(app_.world().resource_mut<ui::Fonts>()));
        app_.insert_resource(city_stream::CityStream{});
        support::MirroredWorld world;
        world.world_ready = true;
        world.local_player = local_id;
        support::insert_mirrored(app_, std::move(world));
        app_.insert_resource(kovali::ShowStage{});
        app_.add_plugins(kovali::CityGamesPlugin{}, kovali::ShowHudPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.3F, 0.35F, 0.4F, 1.0F};
        // Looking along -z from above the origin.
        app_.world().spawn(camera, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 1.7F, 0));
        ASSERT_TRUE(app_.update().has_value());
    }

    double now() { return app_.world().resource<engine::time::RealTime>().elapsed_secs_f64(); }

    // Round r1 of `game` in `phase`, its venue's start at (10, 20).
    void round(const std::string& game, std::int32_t phase) {
        protocol::RoundState state;
        state.round_id = "r1";
        state.game_id = game;
        state.phase = phase;
        state.revision = ++revision_;
        state.phase_remaining_ms = 60000;
        protocol::ArcadeVenue venue;
        venue.enabled = true;
        venue.game_id = game;
        venue.title = "Plaza Code";
        protocol::RoundZone zone;
        zone.center_x = 10.0F;
        zone.center_z = 20.0F;
        zone.half_x = 3.0F;
        zone.half_y = 2.0F;
        zone.half_z = 3.0F;
        venue.start = zone;
        zone.center_z = 60.0F;
        venue.finish = zone;
        venue.capacity = 8;
        app_.world().resource_mut<kovali::ArcadeState>().observe(&state, &venue, local_id, now());
    }

    template <class Marker>
    ui::ComputedNode node_of() {
        for (const ui::ComputedNode& node :
             ecs::Query<const ui::ComputedNode&, ecs::With<Marker>>(app_.world()))
            return node;
        return {};
    }

    ui::ComputedNode button(std::uint32_t kind) {
        for (auto [node, control] :
             ecs::Query<const ui::ComputedNode&, const arcade::Control&>(app_.world()))
            if (control.kind == kind && node.visible && node.size.x > 0.0F)
                return node;
        ADD_FAILURE() << "no visible button of kind " << kind;
        return {};
    }

    // The panel's card: the scrolling child of its backdrop.
    ui::ComputedNode panel_card() {
        ui::ComputedNode card{};
        for (auto [node, parent] :
             ecs::Query<const ui::ComputedNode&, const ecs::Parent&, ecs::With<ui::ScrollPosition>>(
                 app_.world()))
            card = node;
        return card;
    }

    // The player joined into a live code game at its venue, the panel open.
    void open_live_code_game() {
        player_ = app_.world().spawn(kovali::Player{"Ana", {}, "Idle", local_id},
                                     engine::transform::Transform::from_xyz(10, 0, 20));
        round("code_breaker", protocol::RoundPhase::Active);
        auto& mirror = app_.world().resource_mut<kovali::ArcadeState>();
        mirror.joined = true;
        mirror.joined_round = "r1";
        auto& games = app_.world().resource_mut<kovali::GamesUi>();
        games.was_joined = true;
        games.open = true;
    }

    render::Image panel_over_show_and_credits();

    ecs::Entity player_;
    std::uint64_t revision_ = 0;
    bool take_focus_ = false;
};

// The window takes the keyboard, which xdotool types into, and requests go to a recording
// network side.
class GamesTyping : public GamesOnScreen {
  protected:
    GamesTyping() { take_focus_ = true; }
    void SetUp() override {
        GamesOnScreen::SetUp();
        if (IsSkipped())
            return;
        auto [bridge, net] = kovali::network::BridgeDouble::make();
        app_.insert_resource(std::move(bridge));
        net_.emplace(net);
    }
    bool focused() {
        for (const auto& window : ecs::Query<const engine::window::Window&>(app_.world()))
            return window.focused;
        return false;
    }

    std::optional<kovali::network::BridgeDouble> net_;
};

TEST_F(GamesOnScreen, PanelOfALiveCodeGame) {
    open_live_code_game();
    frames(3);
    round("code_breaker", protocol::RoundPhase::Active);
    const render::Image shot = capture("games_panel.png");
    ASSERT_EQ(shot.width, 1280U);

    // The backdrop darkens the clear colour (77, 89, 102) to about a quarter.
    const Rgb backdrop = at(shot, 60.0F, 400.0F);
    EXPECT_LT(backdrop.r, 32) << backdrop;
    EXPECT_LT(backdrop.b, 40) << backdrop;
    EXPECT_GT(backdrop.b, 10) << backdrop;

    // The card is centred, 660 px wide, with its blue-grey border (31, 107, 140).
    ui::ComputedNode card{};
    for (auto [node, parent] :
         ecs::Query<const ui::ComputedNode&, const ecs::Parent&, ecs::With<ui::ScrollPosition>>(
             app_.world()))
        card = node;
    EXPECT_NEAR(card.size.x, 660.0F, 1.0F);
    EXPECT_NEAR(card.position.x, 310.0F, 1.0F);
    const Rgb border = at(shot, card.position.x + 0.5F, card.position.y + card.size.y / 2);
    EXPECT_NEAR(border.r, 31, 12) << border;
    EXPECT_NEAR(border.g, 107, 12) << border;
    EXPECT_NEAR(border.b, 140, 12) << border;
    // Its fill inside the padding: (5, 9, 17).
    const Rgb fill = at(shot, card.position.x + 8.0F, card.position.y + card.size.y / 2);
    EXPECT_NEAR(fill.r, 5, 4) << fill;
    EXPECT_NEAR(fill.b, 17, 4) << fill;

    // The header's glyphs are light blue (66, 212, 255).
    int header = 0;
    for (float y = card.position.y + 23.0F; y < card.position.y + 45.0F; y += 1.0F)
        for (float x = card.position.x + 23.0F; x < card.position.x + 250.0F; x += 1.0F) {
            const Rgb c = at(shot, x, y);
            header += c.b > 200 && c.g > 150 && c.r < 140 ? 1 : 0;
        }
    EXPECT_GT(header, 40) << "no light blue header glyphs";

    // The erase key's symbol comes from the fallback face: light pixels inside its button.
    const ui::ComputedNode erase = button(arcade::control::erase);
    int lit = 0;
    for (float y = erase.position.y; y < erase.position.y + erase.size.y; y += 1.0F)
        for (float x = erase.position.x; x < erase.position.x + erase.size.x; x += 1.0F) {
            const Rgb c = at(shot, x, y);
            lit += c.r > 150 && c.g > 150 && c.b > 150 ? 1 : 0;
        }
    EXPECT_GT(lit, 12) << "the erase symbol drew nothing";
}

TEST_F(GamesOnScreen, TheArrowPointsRightWhenTheVenueLiesThere) {
    // Standing at (0, 20) and looking along -z, the start at (10, 20) is straight to the right.
    player_ = app_.world().spawn(kovali::Player{"Ana", {}, "Idle", local_id},
                                 engine::transform::Transform::from_xyz(0, 0, 20));
    round("hazard_lanes", protocol::RoundPhase::Enrollment);
    frames(1);
    auto& games = app_.world().resource_mut<kovali::GamesUi>();
    games.invitation.visible = false;
    games.invitation.offered = true;
    games.invitation.tracking = true;
    frames(2);
    round("hazard_lanes", protocol::RoundPhase::Enrollment);
    const render::Image shot = capture("games_arrow.png");
    ASSERT_EQ(shot.width, 1280U);

    const ui::ComputedNode arrow = node_of<arcade::DirectionArrow>();
    ASSERT_TRUE(arrow.visible);
    EXPECT_NEAR(arrow.size.x, 36.0F, 0.5F);
    const float cx = arrow.position.x + 18.0F;
    const float cy = arrow.position.y + 18.0F;
    const auto cyan = [](Rgb c) { return c.g > 150 && c.b > 140 && c.r < 140; };
    // Turned a quarter clockwise, the tip lies right of the centre and the shaft's tail left.
    EXPECT_TRUE(cyan(at(shot, cx + 12.0F, cy))) << at(shot, cx + 12.0F, cy);
    EXPECT_TRUE(cyan(at(shot, cx - 10.0F, cy))) << at(shot, cx - 10.0F, cy);
    // Above and below the centre, where the unturned shaft would be, the card's dark fill.
    EXPECT_FALSE(cyan(at(shot, cx, cy - 6.0F))) << at(shot, cx, cy - 6.0F);
    EXPECT_FALSE(cyan(at(shot, cx, cy + 6.0F))) << at(shot, cx, cy + 6.0F);
    // The head's strokes run back from the tip, up-left and down-left.
    EXPECT_TRUE(cyan(at(shot, cx + 6.0F, cy - 6.5F))) << at(shot, cx + 6.0F, cy - 6.5F);
    EXPECT_TRUE(cyan(at(shot, cx + 6.0F, cy + 6.5F))) << at(shot, cx + 6.0F, cy + 6.5F);
}

// A show open for joining that the player has not joined, so its join card is up, the credits
// of the round before on their card, and the games panel opened over both; the picture is saved
// as games_panel_on_top.png.
render::Image GamesOnScreen::panel_over_show_and_credits() {
    player_ = app_.world().spawn(kovali::Player{"Ana", {}, "Idle", local_id},
                                 engine::transform::Transform::from_xyz(0, 0, 0));
    round("meteor_storm", protocol::RoundPhase::Enrollment);
    auto& state = app_.world().resource_mut<kovali::WorldState>();
    auto& mirror = app_.world().resource_mut<kovali::ArcadeState>();
    auto notice = kovali::RewardNotification::create(25, 125, 3, "Sky Rings", true);
    EXPECT_TRUE(notice);
    if (notice)
        mirror.reward = *notice;
    mirror.offer_wallet(125, 3);
    state.connected = true;
    app_.world().resource_mut<kovali::GamesUi>().open = true;
    frames(3);
    round("meteor_storm", protocol::RoundPhase::Enrollment);
    return capture("games_panel_on_top.png");
}

TEST_F(GamesOnScreen, TheOpenPanelCoversTheShowsJoinCard) {
    const render::Image shot = panel_over_show_and_credits();
    ASSERT_EQ(shot.width, 1280U);
    const ui::ComputedNode card = panel_card();
    ui::ComputedNode join_card{};
    for (auto [node, slot] :
         ecs::Query<const ui::ComputedNode&, const kovali::show_hud::Slot&>(app_.world()))
        if (slot == kovali::show_hud::Slot::JoinCard)
            join_card = node;
    ASSERT_TRUE(join_card.visible);
    ASSERT_TRUE(card.visible);

    // Where the join card and the panel's card meet, the panel is drawn: along the join card's
    // top edge inside the card no pixel of the join card's cyan border shows.
    const float top = join_card.position.y + 0.5F;
    const float from = std::max(card.position.x, join_card.position.x) + 24.0F;
    const float to =
        std::min(card.position.x + card.size.x, join_card.position.x + join_card.size.x) - 24.0F;
    ASSERT_GT(to - from, 100.0F) << "the join card does not reach under the panel's card";
    ASSERT_LT(top, card.position.y + card.size.y);
    const auto cyan_edge = [](Rgb c) {
        return c.g > 90 && c.b > 110 && c.r < 80 && c.b > c.r + 60;
    };
    int border = 0;
    int probed = 0;
    for (float x = from; x < to; x += 2.0F, ++probed)
        border += cyan_edge(at(shot, x, top)) ? 1 : 0;
    EXPECT_LT(border, probed / 10) << "the join card's border shows over the panel at y " << top;
    EXPECT_GT(card.stack_index, join_card.stack_index);
}

TEST_F(GamesOnScreen, TheCreditsCardIsDrawnOverTheOpenPanelAndAClickReachesItsCloseControl) {
    const render::Image shot = panel_over_show_and_credits();
    ASSERT_EQ(shot.width, 1280U);
    const ui::ComputedNode toast = node_of<arcade::RewardToast>();
    const ui::ComputedNode close = button(arcade::control::close);
    const ui::ComputedNode card = panel_card();
    ASSERT_TRUE(toast.visible);
    EXPECT_GT(toast.stack_index, card.stack_index);
    EXPECT_GT(toast.stack_index, close.stack_index);
    // Where the credits card's left edge crosses the panel's card, its border (0.35, 0.77,
    // 0.67) shows, not the panel's fill (0.02, 0.035, 0.065); inside it, its own fill
    // (0.025, 0.045, 0.085).
    const float x = toast.position.x + 0.5F;
    const float y = toast.position.y + toast.size.y - 20.0F;
    ASSERT_LT(x, card.position.x + card.size.x) << "the credits card does not reach the panel";
    const Rgb edge = at(shot, x, y);
    EXPECT_GT(edge.g, 120) << edge;
    EXPECT_GT(edge.b, 100) << edge;
    const Rgb fill = at(shot, x + 8.0F, y);
    EXPECT_NEAR(fill.r, 6, 2) << fill;
    EXPECT_NEAR(fill.g, 11, 2) << fill;
    EXPECT_NEAR(fill.b, 22, 2) << fill;

    // At 1280 x 800 the credits card reaches over the close control's corner; a click there,
    // through the X server, closes the panel.
    const float left = std::max(close.position.x, toast.position.x);
    const float right = close.position.x + close.size.x;
    const float top = std::max(close.position.y, toast.position.y);
    const float bottom = std::min(close.position.y + close.size.y, toast.position.y + toast.size.y);
    ASSERT_GT(right - left, 2.0F) << "the credits card does not reach the close control";
    ASSERT_GT(bottom - top, 2.0F) << "the credits card does not reach the close control";
    int window_x = 0;
    int window_y = 0;
    SDL_GetWindowPosition(engine::window::primary_sdl_window(app_.world()), &window_x, &window_y);
    const std::string command =
        "xdotool mousemove " + std::to_string(window_x + static_cast<int>((left + right) / 2)) +
        " " + std::to_string(window_y + static_cast<int>((top + bottom) / 2)) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (int i = 0; i < 200 && app_.world().resource<kovali::GamesUi>().open; ++i) {
        frames(1);
        SDL_Delay(5);
    }
    EXPECT_FALSE(app_.world().resource<kovali::GamesUi>().open)
        << "the click under the credits card did not close the panel";
}

// The games strip of a joined arena round, at 1280 x 800 and at 960 x 600: a line longer than
// the strip is wide (King of the Roof's objective at its results, Crown Chase's headline while
// a rival carries the crown) wraps inside it, and no glyph is drawn beyond the strip's edges,
// beside it or under it. The pictures are left as games_strip_<game>_<width>.png.
TEST_F(GamesOnScreen, TheStripsLongLinesWrapInsideIt) {
    struct Case {
        const char* game;
        const char* title;
        std::int32_t phase;
        bool rival_carries;  // a rival carries the crown
        std::uint8_t slot;   // the long line's
    };
    const Case cases[] = {
        {"king_of_roof", "King of the Roof", protocol::RoundPhase::Results, false, 9},
        {"crown_chase", "Crown Chase", protocol::RoundPhase::Active, true, 8},
    };
    struct Size {
        int width, height;
    };
    player_ = app_.world().spawn(kovali::Player{"Ana", {}, "Idle", local_id},
                                 engine::transform::Transform::from_xyz(0, 3.3F, -18));
    const auto ink = [](Rgb c) { return c.r > 150 && c.g > 150; };
    for (const Case& c : cases)
        for (const Size size : {Size{1280, 800}, Size{960, 600}}) {
            SCOPED_TRACE(std::string(c.game) + " at " + std::to_string(size.width));
            SDL_SetWindowSize(engine::window::primary_sdl_window(app_.world()), size.width,
                              size.height);
            const auto show = [&] {
                round(c.game, c.phase);
                auto& mirror = app_.world().resource_mut<kovali::ArcadeState>();
                mirror.joined = true;
                mirror.joined_round = "r1";
                kovali_gameplay::GameView view;
                view.game_id = c.game;
                view.title = c.title;
                view.remaining_ms = 45000;
                // As the devserver's King of the Roof shows its rules: the course's banner.
                kovali_gameplay::ArenaView arena;
                arena.banner =
                    "Climb onto the central roof. Accumulate twelve seconds of "
                    "uncontested control; rivals on the roof pause scoring.";
                arena.agents.push_back({local_id, std::nullopt, false, "runner", false});
                if (c.rival_carries)
                    arena.agents.push_back({7, std::nullopt, false, "runner", true});
                view.arena = std::move(arena);
                kovali_gameplay::Progress mine;
                mine.player_id = local_id;
                mine.step = 12;
                mine.target = 12;
                mine.hint = "\u2605 0 orbs \u00b7 +137 bonus";
                view.players.push_back(std::move(mine));
                mirror.view = std::move(view);
                app_.world().resource_mut<kovali::GamesUi>().was_joined = true;
            };
            show();
            frames(3);
            show();
            const render::Image shot = capture(std::string("games_strip_") + c.game + "_" +
                                               std::to_string(size.width) + ".png");
            ASSERT_EQ(shot.width, static_cast<std::uint32_t>(size.width));

            const ui::ComputedNode strip = node_of<arcade::GamesHud>();
            ASSERT_TRUE(strip.visible);
            ui::ComputedNode line{};  // the long line's text
            for (auto [node, slot] :
                 ecs::Query<const ui::ComputedNode&, const arcade::Slot&>(app_.world()))
                if (slot.index == c.slot)
                    line = node;
            const float left = strip.position.x;
            const float right = strip.position.x + strip.size.x;
            const float bottom = strip.position.y + strip.size.y;
            EXPECT_GE(line.position.x, left) << "the line starts left of the strip";
            EXPECT_LE(line.position.x + line.size.x, right) << "the line ends right of the strip";
            int inside = 0;
            for (float y = strip.position.y; y < bottom; y += 1.0F)
                for (float x = left; x < right; x += 1.0F)
                    inside += ink(at(shot, x, y)) ? 1 : 0;
            EXPECT_GT(inside, 200) << "no text drawn in the strip";
            int beyond = 0;
            float first_x = -1.0F;
            const float under = std::min(bottom + 60.0F, static_cast<float>(size.height));
            for (float y = 0.0F; y < under; y += 1.0F)
                for (float x = 0.0F; x < static_cast<float>(size.width); x += 1.0F) {
                    const bool in_strip = x >= left - 1.0F && x < right + 1.0F &&
                                          y >= strip.position.y - 1.0F && y < bottom + 1.0F;
                    if (!in_strip && ink(at(shot, x, y))) {
                        ++beyond;
                        if (first_x < 0.0F)
                            first_x = x;
                    }
                }
            EXPECT_EQ(beyond, 0) << "text ink outside the strip (" << left << " to " << right
                                 << ", down to " << bottom << "), first at x " << first_x;
        }
}

// A code typed at 30 ms a key with Enter right after it goes out whole and in the order typed,
// whether the frames keep up with the keys, take several keys each, or take them all at once.
TEST_F(GamesTyping, AFastTypedCodeArrivesWholeAndInOrder) {
    struct Case {
        const char* code;
        std::vector<std::uint32_t> sent;
        int frame_ms;  // the wait after each frame: a slow frame takes several keys
        bool typed_before_the_frames;
    };
    const Case cases[] = {
        {"4321", {4, 3, 2, 1}, 5, false},
        {"2143", {2, 1, 4, 3}, 300, false},
        {"3311", {3, 3, 1, 1}, 5, true},
    };
    open_live_code_game();
    for (int i = 0; i < 400 && !focused(); ++i)
        frames(1);
    ASSERT_TRUE(focused());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        app_.world().resource_mut<kovali::ArcadeState>().pending.reset();
        round("code_breaker", protocol::RoundPhase::Active);
        // xdotool's type takes every word after it as text: Return is a second call.
        const std::string typing =
            std::string("type --delay 30 ") + c.code + " && xdotool key --delay 30 Return";
        if (c.typed_before_the_frames)
            ASSERT_TRUE(kovali::x_typing::run(app_.world(), typing));
        else
            ASSERT_TRUE(kovali::x_typing::start(app_.world(), typing));
        std::vector<kovali::network::Command::Arcade> sent;
        for (int i = 0; i < 100 && sent.empty(); ++i) {
            frames(1);
            SDL_Delay(static_cast<std::uint32_t>(c.frame_ms));
            sent = net_->take_sent<kovali::network::Command::Arcade>();
        }
        ASSERT_EQ(sent.size(), 1U)
            << "typed so far: "
            << testing::PrintToString(app_.world().resource<kovali::GamesUi>().puzzle.digits);
        EXPECT_EQ(sent[0].action.action, arcade::action::play);
        EXPECT_EQ(sent[0].action.input, c.sent);
    }
}

}  // namespace
