#pragma once
// The rules narration's and announcer's playback state: what the two machines decided, the
// clips, the queue of lines and the one being spoken. The radio plays quieter while a line is
// spoken or waiting; the show HUD lowers its countdown tick while the count is spoken.

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <engine/asset/handle.hpp>
#include <engine/audio/audio_clip.hpp>

#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/shows/narration_state.hpp"

namespace kovali {

using AudioHandle = engine::asset::Handle<engine::audio::AudioClip>;

// One voice line waiting to be played.
struct VoiceLine {
    AudioHandle audio;
    std::string text;        // the words spoken, shown as the caption
    std::string key;         // the game id of a rules line, else the announcer clip key
    double wait = 0.0;       // seconds of playing before it is cut off
    double load_wait = 0.0;  // seconds to wait for its clip to load
};

// The line taken from the queue, waiting for its audio.
struct PendingLine {
    VoiceLine line;
    double since = 0.0;
};

// A winner cue waiting for the server's spoken announcement.
struct AwaitedWinner {
    std::string round_id;
    std::string text;
    std::optional<std::string> requested;  // the URL once its download was queued
    double deadline = 0.0;
};

// Resource of the rules narration.
struct RulesVoice {
    narration_state::NarrationState narration;
    narration_state::AnnouncerState announcer;
    std::map<std::string, kovali_gameplay::RuleClip> rules;
    std::unordered_map<std::string, AudioHandle> rule_handles;
    std::unordered_map<std::string_view, std::pair<AudioHandle, kovali_gameplay::RuleClip>>
        announcer_clips;
    std::deque<VoiceLine> queue;
    std::optional<PendingLine> current;
    std::optional<AwaitedWinner> awaited;
    std::string caption;
    std::string status;
    std::optional<std::filesystem::path> preferences_path;
    double started = 0.0;
    double wait = 0.0;
    bool playing = false;
    bool replay_requested = false;
    bool mute_changed = false;

    // The announcer speaks the countdown.
    bool counts_aloud() const { return !narration.muted && announcer_clips.contains("count_1"); }
    // A line is spoken or waiting its turn.
    bool audible() const {
        return !narration.muted && (playing || current.has_value() || !queue.empty());
    }
};

}  // namespace kovali
