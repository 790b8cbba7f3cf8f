#pragma once
// Sinks: the components the audio output puts on an entity once it plays the entity's audio
// player. Features use them to ask whether playback has ended and to change it. AudioSink is a
// plain voice; SpatialAudioSink's ear gains follow the entity and the listener every frame.
// When the last copy of a sink goes (the entity is despawned, or the sink removed) the voice
// stops.

#include <memory>

#include <engine/audio/sink_control.hpp>

namespace engine::audio {

class Sink {
  public:
    explicit Sink(std::shared_ptr<SinkControl> control);

    float volume() const { return control_->volume.load(); }
    void set_volume(float linear) { control_->volume.store(linear); }
    float speed() const { return control_->speed.load(); }
    void set_speed(float speed) { control_->speed.store(speed); }
    void pause() { control_->paused.store(true); }
    void play() { control_->paused.store(false); }
    bool is_paused() const { return control_->paused.load(); }
    void mute() { control_->muted.store(true); }
    void unmute() { control_->muted.store(false); }
    bool is_muted() const { return control_->muted.load(); }
    void stop() { control_->stop_requested.store(true); }
    // The voice has played out or was stopped.
    bool empty() const { return control_->empty.load(); }

    const std::shared_ptr<SinkControl>& control() const { return control_; }

  private:
    struct Owner;
    std::shared_ptr<SinkControl> control_;
    std::shared_ptr<Owner> owner_;
};

class AudioSink : public Sink {
  public:
    using Sink::Sink;
};

class SpatialAudioSink : public Sink {
  public:
    using Sink::Sink;
    float left_gain() const { return control()->left_gain.load(); }
    float right_gain() const { return control()->right_gain.load(); }
};

}  // namespace engine::audio
