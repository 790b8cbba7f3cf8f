/*
 * Connects entities that carry an AudioPlayer to the mixer. In PostUpdate, four chained systems
 * start players that have no sink yet, refresh the ear gains of spatial sounds, clean up after
 * finished ones and pass on the global volume. The sink component inserted at the start shares a
 * SinkControl with the mixer: gains and settings go in through it, and the news that a sound has
 * ended comes back. The sink also marks the player as started, which keeps start_playback from
 * picking it again.
 */
#include <engine/audio/audio_plugin.hpp>

#include <engine/asset/asset_plugin.hpp>
#include <engine/audio/audio_clip_loader.hpp>
#include <engine/audio/audio_output.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/audio/spatial.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/transform/transform_plugin.hpp>

namespace engine::audio {

namespace {

using transform::GlobalTransform;
using Listeners = ecs::Query<const GlobalTransform&, const SpatialListener&>;

// The first listener, or one at the origin.
std::pair<SpatialListener, GlobalTransform> listener_of(const Listeners& listeners) {
    for (auto [at, listener] : listeners) {
        return {listener, at};
    }
    return {SpatialListener{}, GlobalTransform{}};
}

glm::vec3 scale_of(const PlaybackSettings& settings, const DefaultSpatialScale& fallback) {
    return settings.spatial_scale.value_or(fallback.scale);
}

// What Despawn and Remove do once the sound has ended.
void end_playback(ecs::Commands& commands, ecs::Entity entity, PlaybackMode mode) {
    // Other modes leave the entity as it is, sink included, so a finished sound does not match
    // start_playback again.
    if (mode == PlaybackMode::Despawn) {
        commands.entity(entity).despawn();
    } else if (mode == PlaybackMode::Remove) {
        // The player has to go together with the sinks: if only the sinks were removed,
        // start_playback would find the player again and restart the sound.
        commands.entity(entity)
            .remove<AudioPlayer, PlaybackSettings, AudioSink, SpatialAudioSink>();
    }
}

// What a player plays now: its own source, or its clip once loaded. Null while the clip is
// still loading; `failed` when it never will.
std::shared_ptr<const Playable> playable_of(
    const AudioPlayer& player, const std::optional<ecs::Res<asset::Assets<AudioClip>>>& clips,
    const std::optional<ecs::Res<asset::AssetServer>>& server, bool& failed) {
    failed = false;
    // A direct source wins over the clip. With neither a source nor a strong clip handle the
    // result is null but not failed, so the player simply stays pending.
    if (player.source || !player.clip.is_strong()) {
        return player.source;
    }
    if (clips) {
        if (const AudioClip* clip = (*clips)->get(player.clip)) {
            // The clip object is copied out of the asset storage, so the result stays valid if the
            // asset is removed later.
            return std::make_shared<const AudioClip>(*clip);
        }
    }
    // Reached only when the clip is not in storage. Without an asset server it counts as failed,
    // since nothing is there to load it.
    failed = !server || (*server)->load_state(player.clip.untyped_id()) == asset::LoadState::Failed;
    return nullptr;
}

void start_playback(ecs::Commands commands, ecs::Res<AudioOutput> output,
                    ecs::Res<DefaultSpatialScale> default_scale,
                    std::optional<ecs::Res<asset::Assets<AudioClip>>> clips,
                    std::optional<ecs::Res<asset::AssetServer>> server,
                    ecs::Query<ecs::Entity, const AudioPlayer&, ecs::Maybe<const PlaybackSettings&>,
                               ecs::Maybe<const GlobalTransform&>, ecs::Without<AudioSink>,
                               ecs::Without<SpatialAudioSink>>
                        players,
                    Listeners listeners) {
    const std::shared_ptr<Mixer>& mixer = output->mixer();
    if (!mixer) {
        // Nothing can play, so every sound has ended at once: without this, sounds that clean
        // up after themselves would pile up as entities for the whole run.
        for (auto [entity, player, settings, at] : players) {
            // Without settings there is no mode to carry out, so such players are left alone.
            if (settings) {
                end_playback(commands, entity, settings->mode);
            }
        }
        return;
    }
    auto [listener, listener_at] = listener_of(listeners);
    for (auto [entity, player, maybe_settings, at] : players) {
        bool failed = false;
        std::shared_ptr<const Playable> playable = playable_of(player, clips, server, failed);
        // A failed player whose mode is neither Despawn nor Remove stays without a sink and is
        // looked at again on the next run.
        if (failed && maybe_settings) {
            end_playback(commands, entity, maybe_settings->mode);
        }
        if (!playable) {
            continue;
        }
        // Each start opens a source of its own, which the mixer then owns. If that gives null, no
        // sink is inserted and the player is tried again on the next run.
        std::unique_ptr<SampleSource> source = playable->open();
        if (!source) {
            continue;
        }
        PlaybackSettings settings = maybe_settings ? *maybe_settings : PlaybackSettings{};
        // The control is filled in completely before play(): from then on the audio thread may
        // render the voice, and a late store could let its first block sound with the wrong volume
        // or gains.
        auto control = std::make_shared<SinkControl>();
        control->volume.store(settings.volume);
        control->speed.store(settings.speed);
        control->paused.store(settings.paused);
        control->muted.store(settings.muted);
        control->looping.store(settings.mode == PlaybackMode::Loop);
        if (settings.spatial) {
            // A spatial sound without a GlobalTransform is placed at the origin.
            glm::vec3 position = at ? at->translation() : glm::vec3(0.0f);
            EarGains gains =
                ear_gains(position, listener, listener_at, scale_of(settings, *default_scale));
            control->left_gain.store(gains.left);
            control->right_gain.store(gains.right);
        }
        // The control is passed as a copy of the pointer, so mixer and sink share it. If play()
        // refuses the source it marks the control empty, and the sink inserted below lets
        // finish_playback treat the sound as ended.
        mixer->play(std::move(source), control);
        if (settings.spatial) {
            commands.entity(entity).insert(SpatialAudioSink(std::move(control)));
        } else {
            commands.entity(entity).insert(AudioSink(std::move(control)));
        }
    }
}

void update_spatial(ecs::Res<DefaultSpatialScale> default_scale,
                    ecs::Query<const SpatialAudioSink&, ecs::Maybe<const PlaybackSettings&>,
                               ecs::Maybe<const GlobalTransform&>>
                        sinks,
                    Listeners listeners) {
    // Gains are computed anew on each run, since either the listener or the sound may have moved.
    auto [listener, listener_at] = listener_of(listeners);
    for (auto [sink, settings, at] : sinks) {
        glm::vec3 scale = settings ? scale_of(*settings, *default_scale) : default_scale->scale;
        glm::vec3 position = at ? at->translation() : glm::vec3(0.0f);
        EarGains gains = ear_gains(position, listener, listener_at, scale);
        sink.control()->left_gain.store(gains.left);
        sink.control()->right_gain.store(gains.right);
    }
}

void finish_playback(ecs::Commands commands,
                     ecs::Query<ecs::Entity, const PlaybackSettings&, ecs::Maybe<const AudioSink&>,
                                ecs::Maybe<const SpatialAudioSink&>>
                         playing) {
    // Settings are required by the query, so a sound started without them keeps its sink after it
    // ends.
    for (auto [entity, settings, plain, spatial] : playing) {
        const Sink* sink = plain ? static_cast<const Sink*>(plain) : spatial;
        // A null sink means that the sound has not started, for example because its clip is still
        // loading; it must not be taken for a finished one.
        if (sink == nullptr || !sink->empty()) {
            continue;
        }
        end_playback(commands, entity, settings.mode);
    }
}

void apply_global_volume(ecs::Res<GlobalVolume> volume, ecs::Res<AudioOutput> output) {
    if (output->mixer()) {
        output->mixer()->set_global_volume(volume->volume);
    }
}

}  // namespace

void AudioPlugin::build(app::App& app) {
    ecs::World& world = app.world();
    // An output inserted before the plugin is built is kept, so an app can supply
    // AudioOutput::manual and no device is opened.
    if (!world.contains_resource<AudioOutput>()) {
        world.insert_resource(AudioOutput::open_default());
    }
    // The asset server has to be present by now for clips to become loadable. Without it, players
    // with a direct source still work.
    if (world.contains_resource<asset::AssetServer>()) {
        asset::init_asset<AudioClip>(app);
        asset::register_asset_loader(app, std::make_shared<AudioClipLoader>());
    }
    app.init_resource<GlobalVolume>();
    app.init_resource<DefaultSpatialScale>();
    // Running after transform propagation lets the gains use this frame's positions.
    app.add_systems(app::PostUpdate,
                    ecs::chain(ecs::system<&start_playback>(), ecs::system<&update_spatial>(),
                               ecs::system<&finish_playback>(), ecs::system<&apply_global_volume>())
                        .in_set<AudioPlaybackSet>()
                        .after<transform::TransformPropagateSet>());
}

}  // namespace engine::audio
