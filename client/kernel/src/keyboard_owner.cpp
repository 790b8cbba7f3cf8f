/*
 * Answers which keys are taken, from the stored conversation, companion_open and chat_typing; the
 * free functions add that a null owner holds nothing.
 */
#include "kovali/kernel/keyboard_owner.hpp"

namespace kovali {

bool KeyboardOwner::owns_keyboard() const {
    return conversation && companion_open;
}

bool KeyboardOwner::holds_movement_keys() const {
    return owns_keyboard() || chat_typing;
}

bool KeyboardOwner::holds_feature_keys() const {
    return conversation || chat_typing;
}

// A conversation with companion_target counts only while companion_open is set; one with any other
// target counts at once.
bool KeyboardOwner::dialogue_owns_keyboard() const {
    return (conversation && (*conversation != companion_target || companion_open)) || chat_typing;
}

namespace keyboard {

bool holds_feature_keys(const KeyboardOwner* owner) {
    return owner != nullptr && owner->holds_feature_keys();
}

bool dialogue_owns_keyboard(const KeyboardOwner* owner) {
    return owner != nullptr && owner->dialogue_owns_keyboard();
}

}  // namespace keyboard

}  // namespace kovali
