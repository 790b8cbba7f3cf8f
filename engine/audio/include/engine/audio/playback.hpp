#pragma once
// What an entity plays: an AudioPlayer with a Playable, and how: PlaybackSettings. The audio
// output starts a voice for each such entity (once an output device is open) and gives the
// entity an AudioSink or, when spatial, a SpatialAudioSink.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <glm/glm.hpp>

#include <engine/asset/handle.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/audio/sample_source.hpp>

namespace engine::audio {

struct AudioPlayer {
    std::shared_ptr<const Playable> source;
    // A clip asset to play once it has loaded, when `source` is empty. A clip whose load
    // failed has ended at once (Despawn and Remove act).
    asset::Handle<AudioClip> clip;

    static AudioPlayer from_clip(asset::Handle<AudioClip> clip) {
        AudioPlayer player;
        player.clip = std::move(clip);
        return player;
    }

    template <class P>
    static AudioPlayer of(P playable) {
        return AudioPlayer{std::make_shared<const P>(std::move(playable)), {}};
    }
};

enum class PlaybackMode : std::uint8_t {
    Once,     // play to the end; the entity and its sink stay
    Loop,     // start again at the end, as long as the source can
    Despawn,  // despawn the entity when the sound ends
    Remove,   // remove the player, the settings and the sink when the sound ends
};

struct PlaybackSettings {
    PlaybackMode mode = PlaybackMode::Once;
    float volume = 1.0f;  // linear gain
    float speed = 1.0f;   // playback rate; 2 plays twice as fast, an octave higher
    bool paused = false;
    bool muted = false;
    bool spatial = false;
    // Overrides DefaultSpatialScale for this entity.
    std::optional<glm::vec3> spatial_scale;

    static PlaybackSettings with_mode(PlaybackMode mode) {
        PlaybackSettings settings;
        settings.mode = mode;
        return settings;
    }
    static PlaybackSettings once() { return with_mode(PlaybackMode::Once); }
    static PlaybackSettings looping() { return with_mode(PlaybackMode::Loop); }
    static PlaybackSettings despawn() { return with_mode(PlaybackMode::Despawn); }
    static PlaybackSettings remove() { return with_mode(PlaybackMode::Remove); }
};

// Resource: the gain of the whole mix.
struct GlobalVolume {
    float volume = 1.0f;
};

// Resource: the spatial scale of emitters whose settings name none.
struct DefaultSpatialScale {
    glm::vec3 scale{1.0f};
};

}  // namespace engine::audio
