/*
 * Turns an SDL scancode, which names a key by its physical place and not by the letter the layout
 * puts there, into the engine's KeyCode. Runs of keys that are consecutive in both enums are
 * mapped by offset, the rest one by one in a switch, and what matches neither becomes
 * Unidentified. The function keeps no state, so a scancode gives the same key code on each call.
 */
#include <engine/window/sdl_events.hpp>

namespace engine::window {

using input::KeyCode;

input::KeyCode key_code_from_scancode(SDL_Scancode scancode) {
    // The offset holds only while KeyA to KeyZ stand in KeyCode in alphabetical order with nothing
    // between them. SDL_SCANCODE_Z is 25 past SDL_SCANCODE_A, so it yields KeyA + 25, which is
    // KeyZ.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KeyA) + (scancode - SDL_SCANCODE_A));
    }
    // SDL counts digits from 1 to 9, then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        // The run starts at Digit1, so SDL_SCANCODE_9 gives Digit1 + 8, which is Digit9. The 0 key
        // is left to the switch, whatever place Digit0 has in KeyCode.
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) +
                                    (scancode - SDL_SCANCODE_1));
    }
    // SDL's F13 does not directly follow F12, so this range cannot simply be widened; F13 and
    // above end as Unidentified.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (scancode - SDL_SCANCODE_F1));
    }
    // The keypad has the digits' order, 1 to 9 and then 0: SDL_SCANCODE_KP_5 becomes Numpad1 + 4,
    // which is Numpad5.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) +
                                    (scancode - SDL_SCANCODE_KP_1));
    }
    // Named cases do not depend on the order of either enum, so a key outside the runs above
    // belongs here.
    switch (scancode) {
        case SDL_SCANCODE_0:
            return KeyCode::Digit0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Numpad0;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Enter;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_UP:
            return KeyCode::ArrowUp;
        case SDL_SCANCODE_DOWN:
            return KeyCode::ArrowDown;
        case SDL_SCANCODE_LEFT:
            return KeyCode::ArrowLeft;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::ArrowRight;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::ShiftLeft;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::ShiftRight;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::ControlLeft;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::ControlRight;
        case SDL_SCANCODE_LALT:
            return KeyCode::AltLeft;
        case SDL_SCANCODE_RALT:
            return KeyCode::AltRight;
        case SDL_SCANCODE_LGUI:
            return KeyCode::SuperLeft;
        case SDL_SCANCODE_RGUI:
            return KeyCode::SuperRight;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equal;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::BracketRight;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::Backquote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::NumpadEnter;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::NumpadAdd;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::NumpadSubtract;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::NumpadMultiply;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::NumpadDivide;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::NumpadDecimal;
        // An unmapped key is not dropped: on_key sends its message with this code, and text typed
        // with it is still attached.
        default:
            return KeyCode::Unidentified;
    }
}

}  // namespace engine::window
