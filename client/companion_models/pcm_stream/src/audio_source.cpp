/*
 * Connects speech streams to the engine's audio output. A system looks up the stream of each
 * waiting player entity and, once it is stored, swaps the component for the engine's own player.
 * That player opens a source for each playback, and the source fills the mixer's buffers from its
 * own reader.
 */
#include "kovali/companion/audio_source.hpp"

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_plugin.hpp>
#include <engine/audio/playback.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/schedule.hpp>

#include "kovali/companion/pcm_reader.hpp"

namespace kovali::pcm_stream {
namespace {

using engine::audio::SampleSource;

// The mixer pulls blocks of samples; each one is a reader step.
class PcmSource : public SampleSource {
  public:
    explicit PcmSource(PcmReader reader) : reader_(std::move(reader)) {}
    std::uint16_t channels() const override { return PcmReader::kChannels; }
    std::uint32_t sample_rate() const override { return kSampleRate; }
    std::size_t read(std::span<float> out) override {
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::optional<float> sample = reader_.next();
            if (!sample) {
                // Reports only the samples written, say 300 of 512. Lack of data doesn't end up
                // here, since the reader then returns silence.
                return i;
            }
            out[i] = *sample;
        }
        return out.size();
    }

  private:
    PcmReader reader_;
};

void hand_to_output(engine::ecs::Commands commands,
                    engine::ecs::Res<engine::asset::Assets<PcmStream>> streams,
                    engine::ecs::Query<engine::ecs::Entity, const PcmPlayer&> players) {
    for (auto [entity, player] : players) {
        const PcmStream* stream = streams->get(player.handle);
        if (stream == nullptr) {
            continue;  // not stored (yet): the entity waits, as for a loading sound
        }
        // Removing PcmPlayer keeps later runs from matching the entity and handing it over again.
        // The stream copy shares its record, so blocks pushed later are still played.
        commands.entity(entity).remove<PcmPlayer>().insert(
            engine::audio::AudioPlayer::of(PcmPlayable(*stream, player.handle)));
    }
}

}  // namespace

PcmPlayable::PcmPlayable(PcmStream stream, engine::asset::Handle<PcmStream> handle)
    : stream_(std::move(stream)), handle_(std::move(handle)) {}

std::unique_ptr<SampleSource> PcmPlayable::open() const {
    return std::make_unique<PcmSource>(stream_.reader());
}

void register_audio_source(engine::app::App& app) {
    engine::asset::init_asset<PcmStream>(app);
    app.add_systems(
        engine::app::PostUpdate,
        engine::ecs::system<&hand_to_output>().before<engine::audio::AudioPlaybackSet>());
}

}  // namespace kovali::pcm_stream
