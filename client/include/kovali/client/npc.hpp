#pragma once
// The resident talk panel's state as other features read it: who the conversation talks to and
// whether the keyboard belongs to the panel or to the chat input line.

#include <cstdint>
#include <optional>

namespace kovali {

// The conversation target that stands for the companion; any other id is a city resident.
inline constexpr std::uint32_t companion_target = 4294967295U;

// Resource; starts closed and empty.
struct NpcUi {
    // Whom the conversation panel talks to; none while no conversation is open.
    std::optional<std::uint32_t> conversation{};
    bool open = false;         // the resident talk panel is open
    bool chat_typing = false;  // mirrored every frame by the chat input: its line is open
};

}  // namespace kovali
