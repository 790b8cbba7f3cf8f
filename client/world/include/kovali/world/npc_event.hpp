#pragma once
// The network's arrivals for the conversation panel, the companion and the chat, as the world's
// receive hands them on: protocol and network values only, so that the mirror that writes them
// stands below the features that read them.

#include <cstdint>
#include <string>
#include <variant>

#include "kovali/network/event.hpp"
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
        std::uint32_t speaker = 0;
        std::uint32_t sequence = 0;  // the clip's number in its utterance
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
    // Its generation is the chat utterance's serial.
    struct VoiceAudio {
        network::AudioResult result;
        std::uint64_t generation = 0;
        std::uint32_t speaker = 0;
        std::uint32_t sequence = 0;
    };

    using Kind =
        std::variant<NpcSpeech, SpeechClip, Disconnected, DialogueMode, Chat, Social, VoiceAudio>;
    Kind kind;
};

}  // namespace kovali
