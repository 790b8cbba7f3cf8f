#pragma once
// The chat for players and city residents as the game holds it: the `Chat` resource (input line,
// log, options, server settings, spoken streams, bubbles, memories, the identify prompt and the
// voices being played), the marker components of its panel, and the small operations other
// features use: posting notices (`log.system`), asking who is audibly speaking, the status hint.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/asset/handle.hpp>
#include <engine/ecs/entity.hpp>

#include "kovali/chat/bubbles.hpp"
#include "kovali/chat/chat_log.hpp"
#include "kovali/chat/draft.hpp"
#include "kovali/chat/options.hpp"
#include "kovali/chat/social.hpp"
#include "kovali/chat/voices.hpp"
#include "kovali/companion/pcm_stream.hpp"
#include "kovali/network/bridge.hpp"

namespace kovali {

namespace chat {

// One chat voice being played: the stream its clips go into and, once started, the entity that
// plays it at the speaker.
struct Playing {
    std::optional<engine::asset::Handle<pcm_stream::PcmStream>> handle;
    pcm_stream::PcmStream stream;
    std::uint64_t serial = 0;  // of the utterance the entry was made for
    std::optional<engine::ecs::Entity> entity;
    std::uint64_t first_samples = 0;  // of the first clip pushed
    double created_at = 0.0;
    double started_at = 0.0;
    bool announced = false;  // its audio output began
};

// The open memories panel: the list it shows and the page (three residents a page).
struct MemoriesPage {
    std::vector<chat_state::Remembered> entries;
    std::size_t page = 0;
};

// The open identify question about another player.
struct PendingIdentify {
    std::string name;
    double until = 0.0;  // real-time seconds at which it lapses
    std::uint32_t subject = 0;
};

// Components of the chat panel: its root, its rows.
struct ChatPanel {};
struct ChatRow {};
struct LogLine {
    std::uint32_t index = 0;  // of the visible log line the row shows, 0..7
};
struct OptionsRow {};
struct InputRow {};
struct StatusRow {};
struct MemoriesPanel {};
struct IdentifyPrompt {};
struct BubbleBox {
    std::uint32_t speaker = 0;
};
struct BubbleText {};
// A voice playback entity.
struct ChatVoice {
    std::uint32_t speaker = 0;
    std::uint64_t serial = 0;
};

}  // namespace chat

// Resource; lives for the whole process. Times are seconds of the engine's real-time clock.
struct Chat {
    chat_state::Draft draft;
    chat_state::ChatLog log;  // every feature posts its notices here with log.system
    chat_state::Options options;
    chat_state::ServerSettings server;
    chat_state::Voices voices;
    std::vector<chat_state::Remembered> memories;
    std::optional<chat::MemoriesPage> memories_panel;
    std::optional<chat::PendingIdentify> identify;
    // "chat-preferences.json" beside the radio's preference file; none without a connection.
    std::optional<std::filesystem::path> prefs_path;
    chat_state::Bubbles bubbles;
    std::map<std::uint32_t, chat::Playing> playing;  // by speaker id
    std::uint64_t requests = 0;                      // counter of the request ids
    std::uint64_t said = 0;            // lines and voice clips the network queue accepted
    std::uint64_t replies = 0;         // others' lines received once `said` is non-zero
    std::uint64_t voices_started = 0;  // voices whose audio output began
    std::uint64_t voices_done = 0;     // voices retired
    bool audio_unavailable = false;    // no audio sink came for a started voice: play no more
    bool prefs_sent = false;           // the last preference message was queued
    bool voice_restored = false;       // the saved voice was asked for after the first settings
    bool smoke_said = false;
    bool smoke_clip_sent = false;

    // Writes the options to `prefs_path`; a failure is only logged.
    void save() const;
    // The playback level of the speaker's voice while it is audible and still has audio.
    std::optional<float> speaking(std::uint32_t speaker) const;
    // The status line's chat help.
    std::string hint() const;

    // The next "chat-<ms>-<n>" request id.
    std::string request();
    // Queues the social request under a new "social" id; whether the queue took it.
    bool social(const network::Bridge& bridge, const nlohmann::json& value);
    // Stops every voice speaking to the local player, and tells the server.
    void barge_in(const network::Bridge& bridge, std::uint32_t local);
    // A request id with this prefix and the next counter value.
    std::string next_id(std::string_view prefix);
};

}  // namespace kovali
