// The show game overlay and the narration panel in a real window: the countdown's big white
// number over the dark standings panel, then the running game's clock and standings with their
// columns lined up, and clicks through the X server (xdotool) that replay the rules and mute the
// announcer, saving the choice. The screenshots are left in the working folder as
// show_hud_countdown.png, show_hud_active.png and show_hud_muted.png.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <engine/app/app.hpp>
#include <engine/asset/asset_plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/input_plugin.hpp>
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

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/kernel/layout_nodes.hpp"
#include "kovali/shows/game_narration.hpp"
#include "kovali/shows/show_hud.hpp"
#include "kovali/testing/scratch_folder.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"

namespace {

namespace ecs = engine::ecs;
namespace render = engine::render;
namespace ui = engine::ui;
namespace gn = kovali::game_narration;
using kovali::screen_capture::Rgb;
using kovali::show_hud::Slot;
using kovali_gameplay::Kind;

const std::string game{Kind(Kind::MeteorStorm).spec().id};

kovali_gameplay::Pawn pawn(std::uint32_t id, std::int64_t score) {
    kovali_gameplay::Pawn p;
    p.id = id;
    p.score = score;
    return p;
}

class ShowHudOnScreen : public kovali::screen_window::OnScreen {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        std::filesystem::create_directories(root_ / "audio/game-rules");
        nlohmann::json rules = {{"schema_version", 1}, {"model", "m"}};
        rules["clips"][game] = {{"text", kovali_gameplay::spoken_text(Kind::MeteorStorm)},
                                {"duration_ms", 4000},
                                {"sha256", std::string(64, 'a')},
                                {"bytes", 100}};
        std::ofstream(root_ / "audio/game-rules/manifest.json") << rules.dump();

        engine::asset::AssetPlugin assets;
        assets.file_path = root_.string();
        app_.add_plugins(kovali::screen_window::window(app_, true), engine::input::InputPlugin{},
                         engine::time::TimePlugin{}, assets, engine::transform::TransformPlugin{},
                         render::RenderPlugin{}, ui::UiPlugin{});
        (void)app_.world().resource_mut<ui::Fonts>().insert(ui::default_font_id(),
                                                            ui::chakra_petch_medium_ttf());
        support::MirroredWorld world;
        world.world_ready = true;
        world.local_player = 1;
        kovali::ArcadeState& arcade = world.arcade;
        arcade.local_player = 1;
        arcade.joined = true;
        arcade.round.round_id = "round-1";
        arcade.round.game_id = game;
        arcade.round.phase = 3;
        arcade.round.phase_remaining_ms = 3000;
        arcade.observed_at = 1e9;  // the count stays at 3 whatever the clock
        kovali_gameplay::GameView view;
        view.game_id = game;
        view.show = kovali_gameplay::ShowView{};
        view.show->pawns = {pawn(1, 40), pawn(2, 55), pawn(3, 10)};
        arcade.view = std::move(view);
        support::insert_mirrored(app_, std::move(world));
        app_.insert_resource(kovali::ShowStage{});
        kovali::Config config;
        config.assets = root_;
        app_.insert_resource(kovali::Settings{config});
        kovali::RadioConnection radio;
        radio.preference_path = root_ / "radio-preferences.json";
        app_.insert_resource(std::move(radio));
        app_.add_plugins(kovali::ShowHudPlugin{}, kovali::GameNarrationPlugin{});
        render::Camera camera;
        camera.clear = render::ClearColorConfig::Custom;
        camera.clear_color = {0.30F, 0.34F, 0.40F, 1.0F};
        app_.world().spawn(camera, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 2, 0));
        kovali::Player me;
        me.id = 1;
        me.name = "Me";
        app_.world().spawn(std::move(me), engine::transform::Transform::from_xyz(0, 0, 0));
        frames(3);
    }

    ui::ComputedNode slot(Slot which) {
        for (auto [node, s] : ecs::Query<const ui::ComputedNode&, const Slot&>(app_.world()))
            if (s == which)
                return node;
        ADD_FAILURE() << "no slot " << static_cast<int>(which);
        return {};
    }
    // Whether some pixel of the node's box passes the test.
    static bool any(const render::Image& image, const ui::ComputedNode& node,
                    const std::function<bool(const Rgb&)>& test) {
        for (float y = node.position.y; y < node.position.y + node.size.y; y += 1.0F)
            for (float x = node.position.x; x < node.position.x + node.size.x; x += 1.0F)
                if (test(at(image, x, y)))
                    return true;
        return false;
    }

    ui::ComputedNode control(gn::Control which) {
        for (auto [node, c] : ecs::Query<const ui::ComputedNode&, const gn::Control&>(app_.world()))
            if (c == which)
                return node;
        ADD_FAILURE() << "no control " << static_cast<int>(which);
        return {};
    }
    // A left click through the X server at the middle of a node.
    void click(const ui::ComputedNode& node) {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(engine::window::primary_sdl_window(app_.world()), &left, &top);
        const int x = left + static_cast<int>(node.position.x + node.size.x / 2);
        const int y = top + static_cast<int>(node.position.y + node.size.y / 2);
        const std::string command =
            "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Runs frames until one prints the text (at most `limit` frames); whether one did.
    bool frames_until_printed(const std::string& wanted, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            testing::internal::CaptureStdout();
            const bool ok = app_.update().has_value();
            const std::string out = testing::internal::GetCapturedStdout();
            if (!ok)
                return false;
            if (out.find(wanted) != std::string::npos)
                return true;
            SDL_Delay(5);
        }
        return false;
    }
    void spawn_player(std::uint32_t id, std::string name) {
        kovali::Player player;
        player.id = id;
        player.name = std::move(name);
        app_.world().spawn(std::move(player),
                           engine::transform::Transform::from_xyz(static_cast<float>(id), 0, 0));
    }

    // The standings' columns line up on screen: the scores of the wide, narrow and unnamed rows
    // end at one x, their names start at one x.
    void expect_columns_line_up(const render::Image& image) {
        const ui::ComputedNode panel = slot(Slot::Standings);
        ASSERT_GT(panel.size.x, 100.0F);

        // The panel's rows holding glyph pixels (its text is light over a dark fill), in bands.
        const auto lit = [](const Rgb& c) { return c.r + c.g + c.b > 300; };
        struct Band {
            float top;
            float bottom;
            float left = 1e9F;
            float right = -1.0F;
        };
        std::vector<Band> bands;
        bool inside = false;
        for (float y = panel.position.y; y < panel.position.y + panel.size.y; y += 1.0F) {
            bool row = false;
            for (float x = panel.position.x; x < panel.position.x + panel.size.x; x += 1.0F)
                if (lit(at(image, x, y))) {
                    if (!row && !inside)
                        bands.push_back({y, y});
                    row = true;
                    Band& band = bands.back();
                    band.left = std::min(band.left, x);
                    band.right = std::max(band.right, x);
                }
            if (row)
                bands.back().bottom = y;
            inside = row;
        }
        // "IN PLAY 4 / 4", then the rows by score: the wide name, the resident, the local player
        // (marked "  <") and the narrow name.
        ASSERT_EQ(bands.size(), 5U) << "text bands in the standings panel";
        const Band& wide = bands[1];
        const Band& resident = bands[2];
        const Band& local = bands[3];
        const Band& narrow = bands[4];
        EXPECT_NEAR(wide.right, resident.right, 2.0F);
        EXPECT_NEAR(wide.right, narrow.right, 2.0F);
        // Names start in one column too (letters with small side bearings compared).
        EXPECT_NEAR(wide.left, resident.left, 2.0F);
        EXPECT_NEAR(wide.left, local.left, 2.0F);
        EXPECT_GT(local.right, wide.right + 10.0F) << "the local player's marker";
    }

    // The test's own folder: the cases of this fixture run side by side under CTest.
    ScratchFolder scratch_;
    std::filesystem::path root_ = scratch_.path();
};

TEST_F(ShowHudOnScreen, CountdownActiveStandingsReplayAndMuteClicks) {
    const render::Image count = capture("show_hud_countdown.png");
    ASSERT_EQ(count.width, 1280U);
    const ui::ComputedNode headline = slot(Slot::Headline);
    EXPECT_GT(headline.size.y, 80.0F);
    EXPECT_TRUE(any(count, headline, [](const Rgb& c) {
        return c.r > 235 && c.g > 235 && c.b > 235;
    })) << "no white glyph in the count";
    // The title's glyphs are cyan: blue and green well above red.
    EXPECT_TRUE(any(count, slot(Slot::Title), [](const Rgb& c) {
        return c.b > 200 && c.g > 170 && c.r < 140;
    })) << "no cyan glyph in the title";
    // The standings panel 18 px from the left, 150 px down: its dark fill over the grey clear.
    const ui::ComputedNode panel = slot(Slot::Standings);
    EXPECT_NEAR(panel.position.x, 18.0F, 1.0F);
    EXPECT_NEAR(panel.position.y, 150.0F, 1.0F);
    const Rgb fill = at(count, panel.position.x + 4.0F, panel.position.y + 4.0F);
    EXPECT_LT(fill.r, 45) << fill;
    EXPECT_LT(fill.b, 55) << fill;
    const Rgb clear = at(count, 640.0F, 500.0F);
    EXPECT_GT(clear.r, 60) << clear;

    // The narration panel shows its buttons in the countdown of a game with spoken rules.
    const ui::ComputedNode mute = control(gn::Control::Mute);
    ASSERT_GT(mute.size.x, 10.0F);
    const ui::ComputedNode replay = control(gn::Control::Replay);
    ASSERT_GT(replay.size.x, 10.0F);

    // The rules were queued once as the countdown was first seen; a click on "REPLAY RULES"
    // queues them again.
    ASSERT_FALSE(frames_until_printed("GAME_RULES_QUEUED", 20)) << "queued without a click";
    click(replay);
    EXPECT_TRUE(frames_until_printed("GAME_RULES_QUEUED game=" + game + " round=round-1"))
        << "the replay click queued nothing";

    // Active: the clock in white, the standings still there, now with a row of wide letters,
    // one of narrow letters and a resident without a name.
    spawn_player(2, "WWWWWWWWWWWW");
    spawn_player(3, "iiiiiiiiiiii");
    app_.world().resource_mut<kovali::ArcadeState>().view->show->pawns = {
        pawn(1, 40), pawn(2, 1200), pawn(3, 7), pawn(4, 355)};
    app_.world().resource_mut<kovali::ArcadeState>().round.phase = 4;
    frames(3);
    const render::Image active = capture("show_hud_active.png");
    expect_columns_line_up(active);
    const ui::ComputedNode clock = slot(Slot::Clock);
    EXPECT_GT(clock.size.y, 40.0F);
    EXPECT_TRUE(any(active, clock, [](const Rgb& c) {
        return c.r > 235 && c.g > 235 && c.b > 235;
    })) << "no white glyph in the clock";
    EXPECT_LT(at(active, panel.position.x + 4.0F, panel.position.y + 4.0F).r, 45);

    // Back in the countdown, a click on the mute button.
    app_.world().resource_mut<kovali::ArcadeState>().round.phase = 3;
    frames(2);
    click(mute);
    bool muted = false;
    for (int i = 0; i < 400 && !muted; ++i) {
        frames(1);
        SDL_Delay(5);
        muted = app_.world().resource<kovali::RulesVoice>().narration.muted;
    }
    ASSERT_TRUE(muted);
    frames(2);
    std::string label;
    for (auto [caption, text] : ecs::Query<const gn::Caption&, const ui::Text&>(app_.world()))
        if (caption == gn::Caption::MuteLabel)
            label = text.spans.at(0).text;
    EXPECT_EQ(label, "ANNOUNCER: OFF");
    std::ifstream saved(root_ / gn::preferences_file);
    const std::string text{std::istreambuf_iterator<char>(saved), {}};
    EXPECT_EQ(text, R"({"muted":true,"schema_version":1})");
    (void)capture("show_hud_muted.png");
}

TEST_F(ShowHudOnScreen, TheNarrationPanelKeepsClearOfThePauseHintsBand) {
    // The countdown of a game with spoken rules: the panel shows with its two buttons.
    frames(2);
    const render::Image shot = capture("show_hud_narration.png");
    ui::ComputedNode panel{};
    for (const ui::ComputedNode& node :
         ecs::Query<const ui::ComputedNode&, ecs::With<gn::Panel>>(app_.world()))
        panel = node;
    ASSERT_TRUE(panel.visible);
    ASSERT_GT(panel.size.y, 20.0F);
    const float band = 800.0F - kovali::layout::hint_band;
    EXPECT_LE(panel.position.y + panel.size.y, band + 0.5F);
    // Under the panel, in the hint's band, the clear colour (77, 87, 102) and not the panel's
    // dark fill.
    for (float y = band + 4.0F; y < 800.0F; y += 6.0F) {
        const Rgb c = at(shot, panel.position.x + panel.size.x / 2, y);
        EXPECT_GT(c.b, 70) << "row " << y << ": " << c;
    }
}

}  // namespace
