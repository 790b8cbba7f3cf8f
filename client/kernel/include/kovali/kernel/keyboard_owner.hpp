#pragma once
// Who holds the keyboard: the facts every feature's key handlers ask before they act, and the
// rules they ask them by. Each fact is written by the feature that owns it, in the system that
// changes it and before that system returns, so that a reader later in the frame sees the new
// value and a reader earlier in the frame still sees the last frame's, as it would reading the
// owner's own state.

#include <cstdint>
#include <optional>

#include <engine/ecs/resource.hpp>

namespace kovali {

// The conversation target that stands for the companion.
inline constexpr std::uint32_t companion_target = 4294967295U;

// Resource shared by every feature; starts with nothing open.
struct KeyboardOwner {
    // The talk panel's partner (a resident, or the companion), written by the companion.
    std::optional<std::uint32_t> conversation{};
    bool companion_open = false;  // the companion's chat panel is open
    bool chat_typing = false;     // the chat input's line is open, written by the chat's keys
    // The large panels, as their key systems and `exclusive_panels` leave them.
    bool map = false;
    bool games = false;
    bool homes = false;
    bool radio = false;
    // The HUD's phone and help pages.
    bool phone = false;
    bool help = false;

    // The talk panel owns the keyboard: the companion chat is open and takes typed text.
    [[nodiscard]] bool owns_keyboard() const;
    // Movement, look, city map and jobs keys wait while the panel or the chat input types.
    [[nodiscard]] bool holds_movement_keys() const;
    // HUD, phone, homes, missions, games and air-taxi keys wait while any conversation is open
    // or the chat input types.
    [[nodiscard]] bool holds_feature_keys() const;
    // A dialogue owns the keyboard: a resident conversation, the companion's with its panel
    // open, or a text line.
    [[nodiscard]] bool dialogue_owns_keyboard() const;

    friend bool operator==(const KeyboardOwner&, const KeyboardOwner&) = default;
};

namespace keyboard {

// The owner behind an optional resource; null when it is absent. A mutable one is read without
// marking it changed.
inline const KeyboardOwner* of(const std::optional<engine::ecs::Res<KeyboardOwner>>& owner) {
    return owner ? &**owner : nullptr;
}
inline const KeyboardOwner* of(const std::optional<engine::ecs::ResMut<KeyboardOwner>>& owner) {
    return owner ? &owner->read() : nullptr;
}

// The rules for a reader whose resource may be absent: an absent one holds nothing.
bool holds_feature_keys(const KeyboardOwner* owner);
bool dialogue_owns_keyboard(const KeyboardOwner* owner);

// Writes one fact, only when it differs, so that a frame that changes nothing leaves the
// resource unmarked. An absent resource takes nothing.
template <class T, class V>
void tell(std::optional<engine::ecs::ResMut<KeyboardOwner>>& owner, T KeyboardOwner::*fact,
          const V& value) {
    if (owner && owner->read().*fact != value)
        (**owner).*fact = value;
}

}  // namespace keyboard

}  // namespace kovali
