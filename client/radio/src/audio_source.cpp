/*
 * Feeds radio samples to the engine's mixer. An entity first carries a RadioPcmPlayer;
 * hand_to_output() swaps that for an engine AudioPlayer once the buffer behind its handle is
 * stored. Opening the RadioPlayable inside makes a new reader over the same shared queue, which
 * RadioSource then drains one sample at a time.
 */
#include "kovali/radio/audio_source.hpp"

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/audio/playback.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/schedule.hpp>

namespace kovali::radio {
namespace {

using engine::audio::SampleSource;

class RadioSource : public SampleSource {
  public:
    explicit RadioSource(RadioPcmReader reader) : reader_(std::move(reader)) {}
    std::uint16_t channels() const override { return kChannels; }
    std::uint32_t sample_rate() const override { return kSampleRate; }
    // A short count means the stream is over: next() gives nothing only after a cancel, or once
    // finished and empty. An underrun comes back as 0.0f, so the span still fills.
    std::size_t read(std::span<float> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::optional<float> sample = reader_.next();
            if (!sample)
                return i;
            out[i] = *sample;
        }
        return out.size();
    }

  private:
    RadioPcmReader reader_;
};

void hand_to_output(engine::ecs::Commands commands,
                    engine::ecs::Res<engine::asset::Assets<RadioPcm>> buffers,
                    engine::ecs::Query<engine::ecs::Entity, const RadioPcmPlayer&> players) {
    for (auto [entity, player] : players) {
        const RadioPcm* pcm = buffers->get(player.handle);
        if (pcm == nullptr)
            continue;  // not stored yet: the entity waits, as for a loading sound
        // Removing the component the query matches on makes this happen once per entity.
        commands.entity(entity).remove<RadioPcmPlayer>().insert(
            engine::audio::AudioPlayer::of(RadioPlayable(*pcm, player.handle)));
    }
}

}  // namespace

RadioPlayable::RadioPlayable(RadioPcm pcm, engine::asset::Handle<RadioPcm> handle)
    : pcm_(std::move(pcm)), handle_(std::move(handle)) {}

std::unique_ptr<SampleSource> RadioPlayable::open() const {
    return std::make_unique<RadioSource>(pcm_.reader());
}

void register_audio_source(engine::app::App& app) {
    engine::asset::init_asset<RadioPcm>(app);
    app.add_systems(
        engine::app::PostUpdate,
        engine::ecs::system<&hand_to_output>().before<engine::audio::AudioPlaybackSet>());
}

}  // namespace kovali::radio
