// The event translation is fed hand-made SDL events; no video driver is started.
#include <gtest/gtest.h>

#include <engine/ecs/message.hpp>
#include <engine/window/sdl_events.hpp>
#include <engine/window/window.hpp>
#include <engine/window/window_events.hpp>

namespace engine::window {
namespace {

// An arbitrary id; the helpers below put it in each event so that the translator finds the mapped
// entity.
constexpr std::uint32_t sdl_id = 7;

// Gives each test a world with one mapped window, and helpers that build an SDL event and pass it
// through handle as the backend would.
class Translation : public ::testing::Test {
  protected:
    Translation() {
        // The translator writes into existing message resources only, so each type it can send is
        // inserted here by hand, as no plugin is built.
        world.insert_resource(ecs::Messages<input::KeyboardInput>{});
        world.insert_resource(ecs::Messages<input::KeyboardFocusLost>{});
        world.insert_resource(ecs::Messages<input::MouseButtonInput>{});
        world.insert_resource(ecs::Messages<input::MouseMotion>{});
        world.insert_resource(ecs::Messages<input::MouseWheel>{});
        world.insert_resource(ecs::Messages<WindowCloseRequested>{});
        world.insert_resource(ecs::Messages<WindowFocused>{});
        world.insert_resource(ecs::Messages<WindowResized>{});
        window = world.spawn(Window{});
        translator.map_window(sdl_id, window);
    }
    // Copies the stored messages from the oldest to the newest without consuming them, so a test
    // can call it repeatedly and sees what was written since its start.
    template <class M>
    std::vector<M> written() {
        const auto& messages = world.resource<ecs::Messages<M>>();
        std::vector<M> out;
        for (auto n = messages.oldest(); n < messages.total(); ++n) {
            out.push_back(messages.at(n));
        }
        return out;
    }
    void key(std::uint32_t type, SDL_Scancode scancode) {
        SDL_Event e{};
        e.key.type = type;
        e.key.windowID = sdl_id;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        translator.handle(e, world);
    }
    void text(const char* typed) {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        e.text.windowID = sdl_id;
        // The event holds its text in a fixed array, so longer input is cut to fit and still ends
        // in a null character.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        translator.handle(e, world);
    }
    void motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = sdl_id;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        translator.handle(e, world);
    }
    // Leaves the event's data fields unset, so it suits only kinds that do not read them, such as
    // focus, leave and close.
    void window_event(std::uint8_t kind) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = sdl_id;
        e.window.event = kind;
        translator.handle(e, world);
    }
    ecs::World world;
    ecs::Entity window;
    SdlEventTranslator translator;
};

// Four events and a finish give three messages, because the text merges into the press of A
// instead of adding one.
TEST_F(Translation, TypedTextIsPairedWithItsKeyPress) {
    key(SDL_KEYDOWN, SDL_SCANCODE_A);
    text("a");
    key(SDL_KEYUP, SDL_SCANCODE_A);
    key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    // No event follows the Shift press, so it is still held; finish does here what the end of a
    // pump does.
    translator.finish(world);
    auto keys = written<input::KeyboardInput>();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key_code, input::KeyCode::KeyA);
    EXPECT_EQ(keys[0].state, input::ButtonState::Pressed);
    EXPECT_EQ(keys[0].text, "a");
    EXPECT_EQ(keys[0].window, window);
    EXPECT_EQ(keys[1].state, input::ButtonState::Released);
    EXPECT_EQ(keys[1].text, std::nullopt);
    EXPECT_EQ(keys[2].key_code, input::KeyCode::ShiftLeft);
    EXPECT_EQ(keys[2].text, std::nullopt);
}

TEST_F(Translation, TextWithoutAKeyComesAlone) {
    // No press is waiting, so the text becomes a message of its own, with its bytes unchanged.
    text("\xc3\xa9");
    auto keys = written<input::KeyboardInput>();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key_code, input::KeyCode::Unidentified);
    EXPECT_EQ(keys[0].text, "\xc3\xa9");
}

// Three motions give two messages. The middle one lands exactly on the expected {640, 400} and its
// jump of (540, 300) is swallowed; the third shows that the warp is used up after one match.
TEST_F(Translation, MotionCausedByOurWarpIsNotMouseMotion) {
    motion(100, 100, 5, 0);
    translator.expect_warp(sdl_id, {640, 400});
    motion(640, 400, 540, 300);
    motion(641, 400, 1, 0);
    auto moves = written<input::MouseMotion>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].delta, glm::vec2(5.0f, 0.0f));
    EXPECT_EQ(moves[1].delta, glm::vec2(1.0f, 0.0f));
    // The position comes from the last motion, as warped and ordinary motions both go through
    // report_cursor_position.
    EXPECT_EQ(world.get<Window>(window)->physical_cursor_position(), glm::vec2(641.0f, 400.0f));
}

TEST_F(Translation, FocusLossIsReportedAndLetsGoOfKeys) {
    window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(world.get<Window>(window)->focused);
    window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(world.get<Window>(window)->focused);
    // Gaining and losing focus each write a WindowFocused, but only the loss adds a
    // KeyboardFocusLost.
    EXPECT_EQ(written<WindowFocused>().size(), 2u);
    EXPECT_EQ(written<input::KeyboardFocusLost>().size(), 1u);
}

TEST_F(Translation, LeavingTheWindowForgetsTheCursorAndCloseIsARequest) {
    // Sets a position first, so that the empty value below comes from the leave event and not from
    // a window the cursor never entered.
    motion(10, 20, 0, 0);
    window_event(SDL_WINDOWEVENT_LEAVE);
    EXPECT_EQ(world.get<Window>(window)->physical_cursor_position(), std::nullopt);
    // The translator only writes the request. The entity stays alive, since despawning is left to
    // the plugin's systems.
    window_event(SDL_WINDOWEVENT_CLOSE);
    auto requests = written<WindowCloseRequested>();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].window, window);
}

// Z, 9 and F12 are the upper ends of their runs, where a wrong offset or bound would show, and
// keypad 5 lies in the middle of one. The 0 key and right Alt go through the switch instead.
TEST(KeyCodes, ScancodesMapToPhysicalKeys) {
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_Z), input::KeyCode::KeyZ);
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_0), input::KeyCode::Digit0);
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_9), input::KeyCode::Digit9);
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_F12), input::KeyCode::F12);
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_RALT), input::KeyCode::AltRight);
    EXPECT_EQ(key_code_from_scancode(SDL_SCANCODE_KP_5), input::KeyCode::Numpad5);
}

}  // namespace
}  // namespace engine::window
