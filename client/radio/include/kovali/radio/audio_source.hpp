#pragma once
// RadioPcm as an engine asset and audio source: buffers stored in Assets<RadioPcm> are played by
// the engine's audio output through an entity carrying a RadioPcmPlayer for the buffer's handle.

#include <engine/app/app.hpp>
#include <engine/asset/handle.hpp>
#include <engine/audio/sample_source.hpp>

#include "kovali/radio/radio_pcm.hpp"

namespace kovali::radio {

// Once the asset is in its store, the entity's RadioPcmPlayer gives way to the engine's
// AudioPlayer for the same buffer, which keeps the handle.
struct RadioPcmPlayer {
    engine::asset::Handle<RadioPcm> handle;
};

// Every playback is a new RadioPcmReader of the buffer (2 channels, 44.1 kHz).
class RadioPlayable : public engine::audio::Playable {
  public:
    explicit RadioPlayable(RadioPcm pcm, engine::asset::Handle<RadioPcm> handle = {});
    std::unique_ptr<engine::audio::SampleSource> open() const override;

  private:
    RadioPcm pcm_;
    engine::asset::Handle<RadioPcm> handle_;
};

// Adds Assets<RadioPcm> and, before the audio output starts new voices, the system that hands
// RadioPcmPlayer entities to it. Needs the asset and audio plug-ins.
void register_audio_source(engine::app::App& app);

}  // namespace kovali::radio
