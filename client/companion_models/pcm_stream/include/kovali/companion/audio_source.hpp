#pragma once

// PcmStream as an engine asset and audio source: streams stored in Assets<PcmStream> are played
// by the engine's audio output like any sound, through an entity carrying a PcmPlayer for the
// stream's handle (with PlaybackSettings, spatial when they say so).

#include <engine/app/app.hpp>
#include <engine/asset/handle.hpp>
#include <engine/audio/sample_source.hpp>

#include "kovali/companion/pcm_stream.hpp"

namespace kovali::pcm_stream {

// The audio player for a stream asset. Once the asset is in its store, the entity's PcmPlayer
// gives way to the engine's AudioPlayer for the same stream, which keeps the handle.
struct PcmPlayer {
    engine::asset::Handle<PcmStream> handle;
};

// What the audio output plays: every playback is a new PcmReader of the one stream (1 channel,
// 24 kHz). `handle`, when given, keeps the asset alive while the player exists.
class PcmPlayable : public engine::audio::Playable {
  public:
    explicit PcmPlayable(PcmStream stream, engine::asset::Handle<PcmStream> handle = {});
    std::unique_ptr<engine::audio::SampleSource> open() const override;

  private:
    PcmStream stream_;
    engine::asset::Handle<PcmStream> handle_;
};

// Adds Assets<PcmStream> and, before the audio output starts new voices, the system that hands
// PcmPlayer entities to it. Needs the asset and audio plug-ins.
void register_audio_source(engine::app::App& app);

}  // namespace kovali::pcm_stream
