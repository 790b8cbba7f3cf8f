#pragma once

// What the game asks of the network thread: the 23 kinds of `network::Command`, in their fixed
// order.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovali/network/chunk_request.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali::network {

struct Command {
    // A home request, already written as compact JSON by the home contract's writer, with the
    // action's own request id.
    struct Home {
        std::string request_id;
        std::string data_json;
    };
    struct Arcade {
        protocol::ArcadeAction action;
    };
    struct RequestChunk {
        ChunkRequest request;
    };
    struct CancelChunk {
        ChunkRequest request;
    };
    struct Reconnect {};
    struct Unstuck {};
    struct Mission {
        std::string text;
    };
    struct Crew {
        std::string text;
    };
    struct Air {
        std::string text;
    };
    struct Job {
        std::string text;
    };
    struct Buy {
        std::string item;
        std::string request_id;
    };
    struct Travel {
        std::string destination;
    };
    struct NpcSay {
        std::string line;
        std::string request_id;
        std::uint32_t target_id = 0;
    };
    struct SpeechAudio {
        std::string url;
        std::uint64_t utterance = 0;
        std::uint32_t speaker = 0;
        std::uint32_t clip = 0;
    };
    struct StopSpeech {};
    struct Announcement {
        std::string url;
    };
    struct Muse {
        std::string request_id;
        nlohmann::json value;
    };
    struct Say {
        std::string line;
        std::string request_id;
        std::uint32_t target_id = 0;
        std::uint32_t flags = 0;
    };
    struct Typing {
        bool typing = false;
    };
    struct Social {
        std::string text;
        std::string request_id;
    };
    struct VoiceClip {
        std::string request_id;
        std::vector<std::uint8_t> audio;
        std::uint32_t target_id = 0;
        std::uint32_t flags = 0;
    };
    struct VoiceChunk {
        std::string url;
        std::uint64_t generation = 0;
        std::uint32_t stream = 0;
        std::uint32_t chunk = 0;
    };
    struct StopVoices {
        std::optional<std::uint32_t> stream;  // none: every stream
    };

    using Kind =
        std::variant<Home, Arcade, RequestChunk, CancelChunk, Reconnect, Unstuck, Mission, Crew,
                     Air, Job, Buy, Travel, NpcSay, SpeechAudio, StopSpeech, Announcement, Muse,
                     Say, Typing, Social, VoiceClip, VoiceChunk, StopVoices>;

    // Queues need an empty value to move into; it is never sent.
    Command() = default;
    template <class T>
    requires std::is_constructible_v<Kind, T&&> Command(T&& value) : kind(std::forward<T>(value)) {}

    Kind kind;
};

}  // namespace kovali::network
