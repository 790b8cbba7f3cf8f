#pragma once
// The show's sound cues, synthesised once at start-up into 16-bit mono WAV clips at 24 kHz, and
// their one-shot, non-spatial player.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/resource.hpp>

namespace kovali::show_visuals {

// Cues 0 to 4 share the numbers of the effect kinds of the same names.
enum class Cue : std::uint8_t {
    Blast = 0,
    Shock = 1,
    Spark = 2,
    Out = 3,
    Zap = 4,
    Tick = 5,
    Go = 6
};
inline constexpr std::size_t cue_count = 7;
inline constexpr std::uint32_t cue_rate = 24000;

// The cue's length in seconds.
float cue_seconds(Cue cue);
// The cue's sample count: its length times the rate, truncated.
std::uint32_t cue_frames(Cue cue);
// One sample of a cue, its value already faded: full scale is 30000, not the 16-bit limit.
std::int16_t pcm(float value);
// The cue's whole WAV file.
std::vector<std::uint8_t> cue_wav(Cue cue);

// The presentation noise hash: 16 bits of a 32-bit mix.
std::uint32_t effect_hash(std::uint32_t x);

// Resource: all seven cues, or none when audio assets were unavailable at start-up.
struct ShowSounds {
    std::unordered_map<Cue, engine::asset::Handle<engine::audio::AudioClip>> cues;

    // Spawns one playback of the cue that despawns when it ends, at the volume clamped to 0..1;
    // nothing when the cue is missing.
    void play(engine::ecs::Commands& commands, Cue cue, float volume) const;
};

// The seven cues added to the store.
ShowSounds build_sounds(engine::asset::Assets<engine::audio::AudioClip>& clips);

void setup_sounds(
    engine::ecs::Commands commands,
    std::optional<engine::ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>>> clips);

}  // namespace kovali::show_visuals
