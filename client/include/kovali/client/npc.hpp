#pragma once
// The resident talk panel's state as other features read it: who the conversation talks to and
// whether the keyboard belongs to the panel or to the chat input line.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "kovali/network/event.hpp"
#include "kovali/pcm_stream/pcm_stream.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali {

// What the network brought for the conversation panel, the companion and the chat, written by
// `world::receive` one message per event or payload, in the order it handled them.
struct NpcEvent {
    struct NpcSpeech {
        protocol::NpcSpeechEvent event;
    };
    // One downloaded speech clip (or why it failed), with the identifiers of its command.
    struct SpeechClip {
        network::AudioResult result;
        std::uint64_t generation = 0;
        std::uint32_t sequence = 0;
        std::uint32_t stream = 0;
    };
    struct Disconnected {};
    struct DialogueMode {
        std::string mode;  // "llm" for AI-driven dialogue, "unavailable" when none was given
    };
    struct Chat {
        protocol::ChatEvent event;
    };
    struct Social {
        protocol::SocialEvent event;
    };
    // One downloaded voice chunk of the chat, with the identifiers of its command.
    struct VoiceAudio {
        network::AudioResult result;
        std::uint64_t generation = 0;
        std::uint32_t sequence = 0;
        std::uint32_t stream = 0;
    };

    using Kind =
        std::variant<NpcSpeech, SpeechClip, Disconnected, DialogueMode, Chat, Social, VoiceAudio>;
    Kind kind;
};

// The conversation target that stands for the companion; any other id is a city resident.
inline constexpr std::uint32_t companion_target = 4294967295U;

// Resource; starts closed and empty.
struct NpcUi {
    // Whom the conversation panel talks to; none while no conversation is open.
    std::optional<std::uint32_t> conversation{};
    bool open = false;         // the resident talk panel is open
    bool chat_typing = false;  // mirrored every frame by the chat input: its line is open

    // The conversation's number, moved on by every request; the speech state below belongs to
    // the conversation numbered `audio_generation`.
    std::uint64_t generation = 0;
    std::uint64_t audio_generation = 0;
    std::optional<pcm_stream::PcmStream> stream{};  // fed with the reply's speech clips
    bool speaking = false;         // the reply's voice is audibly playing this frame
    bool awaiting_speech = false;  // a speech clip was queued for the reply and has not ended
    bool muted = false;            // speech audio switched off: no clip is queued
};

// The set of the talk panel's keyboard system; the chat's systems run after it, so the panel
// sees each frame's keys first.
struct NpcControlsSet {};

}  // namespace kovali
