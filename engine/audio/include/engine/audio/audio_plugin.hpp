#pragma once
// The audio plugin: opens the output (unless an AudioOutput resource was inserted before, as
// tests do to force either state), inserts GlobalVolume and DefaultSpatialScale, registers
// AudioClip assets with their loader when the AssetPlugin is already there, and adds in
// PostUpdate, after transform propagation, in AudioPlaybackSet:
//   1. start: entities with an AudioPlayer (its clip loaded) and no sink get a voice and a sink;
//   without an
//      output nothing plays, so Despawn and Remove act at once;
//   2. spatial update: ear gains of every SpatialAudioSink from its GlobalTransform and the
//      first SpatialListener (without a listener, one at the origin);
//   3. clean-up: Despawn and Remove modes act on sinks that have run empty;
//   4. global volume handed to the mixer.

#include <engine/app/app.hpp>

namespace engine::audio {

struct AudioPlaybackSet {};

class AudioPlugin : public app::Plugin {
  public:
    void build(app::App& app) override;
};

}  // namespace engine::audio
