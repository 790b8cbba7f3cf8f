// The chat panel in a real window: a notice and a player's line arrive as the network would
// bring them, the line is opened and typed into through the X server (xdotool), and a bubble
// stands over the speaker 10 m ahead. Pixel probes check the row fill, the notice colour and
// the bubble above the head; Enter then sends the typed line. A line typed fast, then with slow
// frames, is sent whole and in order. Beside the HUD, bubbles over the minimap and the open phone
// are drawn under them. The screenshots are left in the working folder as chat_panel.png and
// chat_bubbles_under_hud.png.
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/input/input_plugin.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/render_error.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/time/time_plugin.hpp>
#include <engine/transform/transform.hpp>
#include <engine/transform/transform_plugin.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/ui_camera.hpp>
#include <engine/ui/ui_plugin.hpp>
#include <engine/window/native_window.hpp>
#include <engine/window/window_plugin.hpp>

#include "kovali/chat/chat_plugin.hpp"
#include "kovali/hud/hud.hpp"
#include "kovali/network/bridge_double.hpp"
#include "support/feature_mirrors.hpp"
#include "support/screen_capture.hpp"
#include "support/screen_window.hpp"
#include "support/x_typing.hpp"

namespace {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace render = engine::render;
namespace ui = engine::ui;
using kovali::chat::BubbleText;
using kovali::chat::InputRow;
using kovali::chat::LogLine;

using kovali::screen_capture::Rgb;

class ChatOnScreen : public kovali::screen_window::OnScreen {
  protected:
    void SetUp() override {
        if (!kovali::screen_window::display())
            GTEST_SKIP() << kovali::screen_window::no_display;
        app_.insert_resource(render::ClearColor{{0.43F, 0.62F, 0.78F, 1.0F}});
        app_.add_plugins(kovali::screen_window::window(app_, true), engine::input::InputPlugin{},
                         engine::time::TimePlugin{}, engine::transform::TransformPlugin{},
                         render::RenderPlugin{}, ui::UiPlugin{});
        support::MirroredWorld world;
        world.local_player = 1;
        world.connected = true;
        world.world_ready = true;
        support::insert_mirrored(app_, std::move(world));
        auto [bridge, net] = kovali::network::BridgeDouble::make();
        app_.insert_resource(std::move(bridge));
        net_ = net;
        app_.insert_resource(kovali::NpcUi{});
        app_.add_message<kovali::NpcEvent>();
        app_.add_plugins(kovali::ChatPlugin{});
        add_more_plugins();
        // Eye height 1.05 m above the speaker's feet, looking straight ahead (-z).
        app_.world().spawn(render::Camera{}, ui::IsDefaultUiCamera{},
                           engine::transform::Transform::from_xyz(0, 1.05F, 0));
        kovali::Player local;
        local.id = 1;
        app_.world().spawn(std::move(local), engine::transform::Transform::from_xyz(0, 0, 0));
        kovali::Player ana;
        ana.id = 5;
        ana.name = "Ana";
        app_.world().spawn(std::move(ana), engine::transform::Transform::from_xyz(0, 0, -10));
        frames(2);
    }

    // Plugins a fixture adds beside the chat's before the first frame.
    virtual void add_more_plugins() {}

    template <class F>
    bool frames_until(F done) {
        for (int i = 0; i < 400; ++i) {
            if (done())
                return true;
            frames(1);
            SDL_Delay(5);
        }
        return done();
    }
    // Runs an xdotool action with the pointer over the window, so the keys reach it.
    void xdotool(const std::string& action) {
        ASSERT_TRUE(kovali::x_typing::run(app_.world(), action)) << action;
    }
    bool focused() {
        for (const auto& window : ecs::Query<const engine::window::Window&>(app_.world()))
            return window.focused;
        return false;
    }

    // The brightest pixel of a node's box: a glyph of its text.
    static Rgb brightest(const render::Image& image, const ui::ComputedNode& node) {
        Rgb best{0, 0, 0};
        for (float y = node.position.y; y < node.position.y + node.size.y; y += 1.0F)
            for (float x = node.position.x; x < node.position.x + node.size.x; x += 1.0F) {
                const Rgb p = at(image, x, y);
                if (p.r + p.g + p.b > best.r + best.g + best.b)
                    best = p;
            }
        return best;
    }
    template <class Marker>
    ui::ComputedNode computed(const std::function<bool(const Marker&)>& pick = {}) {
        for (auto [node, marker] : ecs::Query<const ui::ComputedNode&, const Marker&>(app_.world()))
            if (!pick || pick(marker))
                return node;
        ADD_FAILURE() << "no node";
        return {};
    }

    // A line from `speaker`, who stands at `at`, so that its bubble shows over that player.
    void speaker_says(std::uint32_t speaker, glm::vec3 at, const std::string& text) {
        kovali::Player player;
        player.id = speaker;
        player.name = "P" + std::to_string(speaker);
        app_.world().spawn(std::move(player),
                           engine::transform::Transform::from_xyz(at.x, at.y, at.z));
        protocol::ChatEvent line;
        line.speaker_id = speaker;
        line.speaker_name = "P" + std::to_string(speaker);
        line.stage = "text";
        line.text = text;
        line.utterance_id = "u" + std::to_string(speaker);
        app_.world().resource_mut<ecs::Messages<kovali::NpcEvent>>().write(
            {kovali::NpcEvent::Chat{line}});
    }

    std::optional<kovali::network::BridgeDouble> net_;
};

// The bubble papers, sRGB (0.97, 0.98, 1.0) at alpha 0.93.
bool paper(Rgb p) {
    return p.r > 225 && p.g > 225 && p.b > 230;
}

// The chat beside the HUD.
class ChatBesideHud : public ChatOnScreen {
  protected:
    void add_more_plugins() override {
        app_.insert_resource(kovali::Navigation{});
        app_.init_resource<kovali::PanelFocus>();
        app_.add_plugins(kovali::hud_visibility::HudVisibilityPlugin{},
                         kovali::game_hud::GameHudPlugin{});
        app_.add_systems(app::PostUpdate, ecs::system<&kovali::exclusive_panels>());
    }
};

TEST_F(ChatBesideHud, BubblesDrawUnderTheMinimapAndTheOpenPhone) {
    app_.world().resource_mut<kovali::HudState>().phone_open = true;
    // One speaker up and to the left, under the minimap's corner of the screen, one a little
    // right of the middle, under the phone.
    speaker_says(7, {-5.6F, 2.5F, -10.0F}, "over the map");
    speaker_says(8, {1.8F, 0.9F, -10.0F}, "over the phone");
    ASSERT_TRUE(frames_until([&] {
        int boxes = 0;
        for (const ui::ComputedNode& node :
             ecs::Query<const ui::ComputedNode&, ecs::With<BubbleText>>(app_.world()))
            boxes += node.size.x > 0.0F ? 1 : 0;
        return boxes == 2;
    }));
    frames(3);
    const render::Image shot = capture("chat_bubbles_under_hud.png");
    ASSERT_EQ(shot.width, 1280U);

    struct Case {
        kovali::game_hud::Part part;
        const char* name;
    };
    for (const Case& c : {Case{kovali::game_hud::Part::Minimap, "minimap"},
                          Case{kovali::game_hud::Part::Phone, "phone"}}) {
        ui::ComputedNode panel{};
        for (auto [node, tag] :
             ecs::Query<const ui::ComputedNode&, const kovali::game_hud::Part&>(app_.world()))
            if (tag == c.part)
                panel = node;
        ASSERT_TRUE(panel.visible && panel.size.x > 100.0F) << c.name;
        // The bubble whose paper reaches into the panel's box, away from its rounded corners.
        const auto inside = [&](float x, float y) {
            return x > panel.position.x + 30.0F && x < panel.position.x + panel.size.x - 30.0F &&
                   y > panel.position.y + 30.0F && y < panel.position.y + panel.size.y - 30.0F;
        };
        int covered = 0;
        int paper_shown = 0;
        for (const ui::ComputedNode& node :
             ecs::Query<const ui::ComputedNode&, ecs::With<BubbleText>>(app_.world())) {
            bool reaches = false;
            for (float y = node.position.y + 2.0F; y < node.position.y + node.size.y - 2.0F;
                 y += 2.0F) {
                for (float x = node.position.x + 4.0F; x < node.position.x + node.size.x - 4.0F;
                     x += 3.0F) {
                    if (!inside(x, y))
                        continue;
                    reaches = true;
                    ++covered;
                    paper_shown += paper(at(shot, x, y)) ? 1 : 0;
                }
            }
            if (reaches) {
                EXPECT_LT(node.stack_index, panel.stack_index) << c.name;
            }
        }
        ASSERT_GT(covered, 40) << "no bubble reaches under the " << c.name;
        EXPECT_LT(paper_shown, covered / 20) << "bubble paper over the " << c.name;
    }
}

TEST_F(ChatOnScreen, NoticeLineInputRowAndBubble) {
    app_.world().resource_mut<kovali::Chat>().log.system("Voices on", 0.0);
    protocol::ChatEvent line;
    line.speaker_id = 5;
    line.speaker_name = "Ana";
    line.stage = "text";
    line.text = "hello from ten metres";
    line.utterance_id = "u1";
    app_.world().resource_mut<ecs::Messages<kovali::NpcEvent>>().write(
        {kovali::NpcEvent::Chat{line}});
    ASSERT_TRUE(frames_until([&] { return focused(); }));

    xdotool("key t");
    ASSERT_TRUE(frames_until([&] { return app_.world().resource<kovali::Chat>().draft.open; }));
    xdotool("type hi");
    ASSERT_TRUE(
        frames_until([&] { return app_.world().resource<kovali::Chat>().draft.text == "hi"; }));
    frames(3);
    const render::Image shot = capture("chat_panel.png");
    ASSERT_EQ(shot.width, 1280U);

    // Row fill: the left padding of the notice row is the panel's dark violet over the sky.
    const ui::ComputedNode notice =
        computed<LogLine>([](const LogLine& l) { return l.index == 0; });
    ASSERT_GT(notice.size.x, 40.0F);
    const Rgb fill = at(shot, notice.position.x + 3.0F, notice.position.y + notice.size.y / 2);
    EXPECT_LT(fill.r, 120);
    EXPECT_LT(fill.g, 140);
    EXPECT_GT(fill.b, fill.r);
    EXPECT_LT(fill.r + fill.g + fill.b, 110 + 158 + 199 - 150) << "darker than the sky";
    // The notice's text is light blue, the player's line white.
    const Rgb notice_text = brightest(shot, notice);
    EXPECT_GT(notice_text.b, notice_text.r + 30);
    EXPECT_GT(notice_text.g, notice_text.r + 15);
    const Rgb player_text =
        brightest(shot, computed<LogLine>([](const LogLine& l) { return l.index == 1; }));
    EXPECT_GT(player_text.r, 230);
    EXPECT_GT(player_text.g, 230);
    // The input row is the lowest row but the status row, under the log.
    const ui::ComputedNode input = computed<InputRow>();
    EXPECT_GT(input.position.y, notice.position.y);
    const Rgb input_fill = at(shot, input.position.x + 3.0F, input.position.y + input.size.y / 2);
    EXPECT_LT(input_fill.r, 120);

    // The bubble: white, its lower edge at the anchor over the head in the screen's middle.
    const ui::ComputedNode bubble = computed<BubbleText>();
    EXPECT_NEAR(bubble.position.y + bubble.size.y, 400.0F, 2.0F);
    EXPECT_NEAR(bubble.position.x + bubble.size.x / 2, 640.0F, 2.0F);
    const Rgb paper = at(shot, bubble.position.x + 4.0F, bubble.position.y + bubble.size.y / 2);
    EXPECT_GT(paper.r, 235);
    EXPECT_GT(paper.b, 240);
    const Rgb below = at(shot, 640.0F, 410.0F);
    EXPECT_LT(below.r, 200) << "nothing of the bubble below the anchor";

    xdotool("key Return");
    ASSERT_TRUE(frames_until([&] { return !app_.world().resource<kovali::Chat>().draft.open; }));
    const auto says = net_->take_sent<kovali::network::Command::Say>();
    ASSERT_EQ(says.size(), 1U);
    EXPECT_EQ(says[0].line, "hi");
    EXPECT_EQ(says[0].target_id, 0U) << "Ana is 10 m away, beyond 5 m";
}

// A line typed at 30 ms a key with Enter right after it: it is sent whole and in order, whether
// the frames keep up with the keys, take many keys each, or take them all at once.
TEST_F(ChatOnScreen, AFastTypedLineArrivesWholeAndInOrder) {
    struct Case {
        const char* name;
        int frame_ms;  // the wait after each frame: a slow frame takes several keys
        bool typed_before_the_frames;
    };
    const Case cases[] = {
        {"frames keeping up", 5, false},
        {"slow frames", 300, false},
        {"every key in one frame", 5, true},
    };
    const std::string line = "testing one two three";
    ASSERT_TRUE(frames_until([&] { return focused(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xdotool("key t");
        ASSERT_TRUE(frames_until([&] { return app_.world().resource<kovali::Chat>().draft.open; }));
        // xdotool's type takes every word after it as text: Return is a second call.
        const std::string typing =
            "type --delay 30 '" + line + "' && xdotool key --delay 30 Return";
        if (c.typed_before_the_frames)
            xdotool(typing);
        else
            ASSERT_TRUE(kovali::x_typing::start(app_.world(), typing));
        std::vector<kovali::network::Command::Say> says;
        for (int i = 0; i < 100 && says.empty(); ++i) {
            frames(1);
            SDL_Delay(static_cast<std::uint32_t>(c.frame_ms));
            says = net_->take_sent<kovali::network::Command::Say>();
        }
        ASSERT_EQ(says.size(), 1U)
            << "typed so far: " << app_.world().resource<kovali::Chat>().draft.text;
        EXPECT_EQ(says[0].line, line);
        EXPECT_FALSE(app_.world().resource<kovali::Chat>().draft.open);
        // The keys typed after the line would start another; none is left in flight.
        frames(3);
        EXPECT_TRUE(net_->take_sent<kovali::network::Command::Say>().empty());
    }
}

}  // namespace
