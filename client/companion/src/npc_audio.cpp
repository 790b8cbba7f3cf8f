// The reply's speech as sound: ordered clips into one stream, a voice started once enough is
// buffered, playback start and end noticed, and an audio output that never starts given up.
#include <algorithm>
#include <cstdio>

#include <engine/audio/playback.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/companion/audio_source.hpp"
#include "kovali/companion/npc_plugin.hpp"

namespace kovali::npc {

namespace ecs = engine::ecs;

namespace {

// Seconds a voice may go without a sink before sound is given up for the reply.
constexpr double kNoSinkSeconds = 3.0;
constexpr double kMaxLead = 0.5;
constexpr double kSamplesPerSecond = 24'000.0;

// Every clip of the reply has been handed out of the queue.
bool all_pushed(const NpcUi& ui) {
    // The total can still be unknown, and then the answer is no: an empty queue alone does not
    // mean that the reply is over.
    const auto& total = ui.conversation.clip_total;
    return total && ui.clips.slots().empty() && ui.clips.next() >= *total;
}

void print_complete(const NpcUi& ui, std::uint32_t speaker) {
    std::printf(
        "NPC_AUDIO_COMPLETE npc=%u queued_samples=%llu played_samples=%llu "
        "underrun_samples=%llu\n",
        speaker, static_cast<unsigned long long>(ui.last_stats.queued),
        static_cast<unsigned long long>(ui.last_stats.played),
        static_cast<unsigned long long>(ui.last_stats.underrun));
}

}  // namespace

// Each run takes the reply a step further: ready clips go into the stream, existing voices are
// checked, and only if none is current may a new one start. What has to last between runs lives in
// NpcUi and in the SpeechAudio on the voice's entity.
void update_audio(ecs::ResMut<NpcUi> ui_res, ecs::Res<WorldState> world,
                  ecs::Res<engine::time::RealTime> clock, ecs::Commands commands, Voices voices,
                  Streams streams) {
    NpcUi& ui = *ui_res;
    dialogue::Conversation& conv = ui.conversation;
    auto* assets = streams ? &**streams : nullptr;
    const double now = clock->elapsed_secs_f64();
    const auto stop = [&](ecs::Entity entity, auto& spatial, auto& plain) {
        if (spatial)
            spatial.bypass_change_detection().stop();
        if (plain)
            plain.bypass_change_detection().stop();
        commands.entity(entity).despawn_recursive();
    };

    // 1-3.
    ui.speaking = false;
    // clear_audio takes over the conversation's generation, so a new reply passes here on the next
    // run, whereas mute and an unready world clear again on each run.
    if (!world->world_ready || conv.muted || ui.audio_generation != conv.generation) {
        ui.clear_audio(assets);
        for (auto [entity, voice, spatial, plain] : voices)
            stop(entity, spatial, plain);
        return;
    }
    // Stays set until clear_audio runs again, for instance when the next generation begins.
    if (ui.audio_unavailable)
        return;

    // 4. Feed.
    while (std::optional<speech_queue::Clip> clip = ui.clips.pop_ready()) {
        if (!ui.stream) {
            ui.stream.emplace();
            ui.stream_created = now;
            ui.first_clip_samples = 0;
            ui.last_stats = {};
        }
        const auto pushed = ui.stream->push_wav(clip->bytes);
        // A rejected clip is skipped and the rest still play. first_clip_samples stays 0 until a
        // clip is accepted, so the start rule below measures the first good one.
        if (!pushed) {
            std::fprintf(stderr, "NPC PCM chunk rejected: %s\n", pushed.error().c_str());
            continue;
        }
        if (ui.first_clip_samples == 0)
            ui.first_clip_samples = *pushed;
        std::printf("NPC_PCM_QUEUED samples=%llu\n", static_cast<unsigned long long>(*pushed));
    }

    // 5.
    if (ui.stream) {
        if (all_pushed(ui))
            ui.stream->finish();
        ui.last_stats = ui.stream->stats();
    }

    // 6. Voices.
    bool current_seen = false;
    for (auto [entity, voice, spatial, plain] : voices) {
        // Both have to match: a voice left from an earlier generation, or one for another speaker,
        // is stopped.
        const bool current =
            voice.read().generation == conv.generation && conv.target == voice.read().speaker;
        if (!current) {
            stop(entity, spatial, plain);
            ui.clear_audio(assets);
            continue;
        }
        current_seen = true;
        const engine::audio::Sink* sink = nullptr;
        if (spatial)
            sink = &spatial.read();
        else if (plain)
            sink = &plain.read();
        if (sink != nullptr) {
            if (!voice.read().started) {
                voice->started = true;
                ++ui.audio_started;
                conv.status = "Playing speech";
                std::printf("NPC_AUDIO_STARTED npc=%u\n", voice.read().speaker);
            }
            if (sink->empty()) {
                commands.entity(entity).despawn_recursive();
                // finish_audio stores the stream's final figures in last_stats, so it has to run
                // before print_complete reads them.
                ui.finish_audio(assets);
                print_complete(ui, voice.read().speaker);
                conv.status = "Ready to talk";
                std::fflush(stdout);
                return;
            }
            ui.speaking = !sink->is_paused() && !sink->empty();
        } else if (now - voice.read().spawned_at > kNoSinkSeconds) {
            conv.status = "Text reply (audio device unavailable)";
            commands.entity(entity).despawn_recursive();
            ui.clear_audio(assets);
            // Set after clear_audio, which resets this flag; in the other order, later clips of
            // the reply would start a voice again.
            ui.audio_unavailable = true;
            std::fflush(stdout);
            return;
        }
    }
    std::fflush(stdout);
    // One voice at a time: while the current one lives, later clips only feed the stream.
    if (current_seen)
        return;

    // 8. Start.
    if (ui.stream) {
        const std::uint64_t buffered = ui.stream->buffered_samples();
        // A first clip of 9,600 samples lasts 0.4 s, so the voice starts 0.4 s after the stream
        // was made, or sooner once 19,200 samples are buffered or the whole reply is in. A first
        // clip of 24,000 samples lasts 1 s, but the wait is capped at 0.5 s.
        const double lead =
            std::min(static_cast<double>(ui.first_clip_samples) / kSamplesPerSecond, kMaxLead);
        if (buffered > 0 && (buffered >= 2 * ui.first_clip_samples || all_pushed(ui) ||
                             now - ui.stream_created >= lead)) {
            if (!conv.target)
                return;
            std::printf("NPC_AUDIO_READY npc=%u pcm_samples=%llu\n", *conv.target,
                        static_cast<unsigned long long>(buffered));
            std::fflush(stdout);
            if (assets == nullptr)
                return;
            // The old stream is removed before its handle is overwritten, since ui would no longer
            // hold its id afterwards.
            if (ui.voice_handle)
                (void)assets->remove(ui.voice_handle->id());
            ui.voice_handle = assets->add(*ui.stream);
            // Step 6 compares this generation and speaker with the conversation and counts the
            // wait for a sink from now.
            commands.spawn(SpeechAudio{conv.generation, now, *conv.target, false},
                           pcm_stream::PcmPlayer{*ui.voice_handle},
                           engine::audio::PlaybackSettings::once(), engine::transform::Transform{});
            conv.status = "Starting speech...";
            return;
        }
    }

    // 9. Waiting.
    if (!ui.awaiting_speech)
        return;
    // Reached only when no current voice exists and none was started in this run, so these texts
    // do not overwrite a playing status.
    if (ui.stream)
        conv.status = "Buffering speech...";
    else if (all_pushed(ui))
        conv.status = "Ready to talk";
    else
        conv.status = "Waiting for speech...";
}

}  // namespace kovali::npc
