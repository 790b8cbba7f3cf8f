// Other speakers' spoken lines as spatial voices at their avatars: each speaker's clips go in
// order into one stream, which starts playing once enough is buffered and is retired when it
// has played out, was superseded or cannot be played.
#include <algorithm>
#include <cstdio>

#include <engine/audio/playback.hpp>

#include "kovali/chat/chat_plugin.hpp"
#include "kovali/companion/audio_source.hpp"

namespace kovali::chat {

namespace ecs = engine::ecs;
using engine::transform::Transform;

namespace {

constexpr double kSamplesPerSecond = 24'000.0;
// Upper bound in seconds on that start delay, however long the first chunk is.
constexpr double kMaxLead = 0.5;
// Counted from the moment the speaker's first clip was popped, not from the spawn.
constexpr double kNoAvatarSeconds = 5.0;
// Counted from the spawn of the voice entity.
constexpr double kNoSinkSeconds = 3.0;
constexpr float kAnchor = 0.65f;
constexpr float kSpatialScale = 0.15f;

// Every chunk up to the final count has been handed out and none is pending.
bool finished(const chat_state::Utterance& utterance) {
    // Until the total is known the answer is false, even if nothing is pending, because more
    // chunks may follow. A total of 0 with no pending slot counts as finished at once.
    const auto& queue = utterance.queue;
    if (!queue.total() || queue.next() < *queue.total())
        return false;
    return std::ranges::none_of(queue.slots(), [](const auto& slot) {
        return std::holds_alternative<speech_queue::Pending>(slot.second);
    });
}

// Gives nullopt when no player has this id. A voice that already plays then stays where it was,
// while one not yet started waits in step 5.
std::optional<glm::vec3> player_at(const PlayerPlaces& players, std::uint32_t id) {
    for (auto [player, transform] : players)
        if (player.id == id)
            return transform.translation;
    return std::nullopt;
}

}  // namespace

// The order of the steps matters. Stale entries go before feeding, so clips never reach the stream
// of an older utterance. Feeding comes before starting, so a clip that arrives in this run can
// already start the voice. Steps 3 to 5 only note who is to retire, and step 6 does the removal.
void playback(ecs::ResMut<Chat> chat_res, ecs::Commands commands, ecs::Res<WorldState> world,
              std::optional<ecs::Res<network::Bridge>> bridge,
              ecs::Res<engine::time::RealTime> clock,
              std::optional<ecs::ResMut<engine::asset::Assets<pcm_stream::PcmStream>>> streams_res,
              PlayerPlaces players,
              ecs::Query<ecs::Entity, const ChatVoice&, Transform&,
                         ecs::Maybe<engine::audio::SpatialAudioSink&>>
                  voices) {
    Chat& chat = *chat_res;
    const double now = clock->elapsed_secs_f64();
    engine::asset::Assets<pcm_stream::PcmStream>* streams = streams_res ? &**streams_res : nullptr;
    const network::Bridge* net = bridge ? &**bridge : nullptr;
    // This is a reference, so utterances dropped by clear() in step 1 are missing from it in step
    // 2, which then tears down their entries in the same run.
    auto& utterances = chat.voices.utterances();

    // 1. Nothing is heard without a connection or with voices switched off.
    if ((!world->connected || !chat.options.hear) && !utterances.empty())
        (void)chat.voices.clear();

    // 2. Entries whose utterance is gone or replaced.
    for (auto it = chat.playing.begin(); it != chat.playing.end();) {
        const auto found = utterances.find(it->first);
        if (found != utterances.end() && found->second.serial == it->second.serial) {
            ++it;
            continue;
        }
        teardown(it->second, commands, streams);
        const std::uint32_t speaker = it->first;
        it = chat.playing.erase(it);
        // The command names a speaker but no serial, so it is sent only when that speaker has no
        // utterance left, not when a newer one has taken over.
        if (found == utterances.end() && net != nullptr)
            (void)net->send(network::Command::StopVoices{speaker});
    }

    // Speaker and whether the voice was played to its end. Erasing from chat.playing inside the
    // loops below would break the iteration in step 5, so removal waits for step 6.
    std::vector<std::pair<std::uint32_t, bool>> retired;

    // 3. Feeding.
    std::vector<std::uint32_t> speakers;
    for (const auto& entry : utterances)
        speakers.push_back(entry.first);
    for (const std::uint32_t speaker : speakers) {
        chat_state::Utterance& utterance = *chat.voices.current(speaker);
        while (std::optional<speech_queue::Clip> clip = utterance.queue.pop_ready()) {
            // The entry is made by the first clip that is ready. An entry found here has the right
            // serial already, since step 2 removed those that did not match.
            auto [entry, made] = chat.playing.try_emplace(speaker);
            if (made) {
                entry->second.serial = utterance.serial;
                entry->second.created_at = now;
            }
            Playing& playing = entry->second;
            auto pushed = playing.stream.push_wav(clip->bytes);
            // A rejected chunk costs only itself: it is left out of the played count and the next
            // clip is tried.
            if (!pushed) {
                std::fprintf(stderr, "Chat voice chunk rejected: %s\n", pushed.error().c_str());
                continue;
            }
            // Keeps the size of the first accepted chunk that has samples; step 5 derives its
            // buffering goal from it.
            if (playing.first_samples == 0)
                playing.first_samples = *pushed;
            std::printf("CHAT_VOICE speaker=%u chunk=%u samples=%llu\n", speaker, utterance.played,
                        static_cast<unsigned long long>(*pushed));
            ++utterance.played;
        }
        // With an entry, the stream is told that no more samples will come. Without one, no clip
        // was ever handed over, so the speaker is retired as not played.
        if (finished(utterance)) {
            if (auto entry = chat.playing.find(speaker); entry != chat.playing.end())
                entry->second.stream.finish();
            else
                retired.emplace_back(speaker, false);
        }
    }

    // 4. Voice entities follow their speaker and report their sink.
    for (auto [entity, voice, transform, sink] : voices) {
        // Speaker, serial and entity must all match. Otherwise this entity belongs to a superseded
        // or removed utterance, and its sink is stopped before the despawn is requested.
        const auto entry = chat.playing.find(voice.speaker);
        if (entry == chat.playing.end() || entry->second.serial != voice.serial ||
            entry->second.entity != entity) {
            if (sink)
                sink.bypass_change_detection().stop();
            commands.entity(entity).despawn_recursive();
            continue;
        }
        Playing& playing = entry->second;
        if (auto at = player_at(players, voice.speaker)) {
            const glm::vec3 anchor = *at + glm::vec3(0.0f, kAnchor, 0.0f);
            // Compared through read() first, so a speaker who stands still does not mark the
            // transform as changed in each frame.
            if (transform.read().translation != anchor)
                transform->translation = anchor;
        }
        if (!sink) {
            // A sink that has not appeared within 3 s of the spawn marks audio as unavailable for
            // the whole chat, and step 5 acts on that in the same run.
            if (now - playing.started_at > kNoSinkSeconds)
                chat.audio_unavailable = true;
            continue;
        }
        // Guards the counter and the printed line, so each entry is counted as started once.
        if (!playing.announced) {
            playing.announced = true;
            ++chat.voices_started;
            std::printf("CHAT_VOICE_STARTED speaker=%u\n", voice.speaker);
        }
        if (sink.read().empty())
            retired.emplace_back(voice.speaker, true);
    }

    // 5. Starting.
    for (auto& [speaker, playing] : chat.playing) {
        const auto found = utterances.find(speaker);
        const bool more = found != utterances.end() && !finished(found->second);
        // Without audio output nothing is started. Entries stay until their utterance is finished,
        // so the queue is still drained, and are then retired as not played.
        if (chat.audio_unavailable) {
            if (!more)
                retired.emplace_back(speaker, false);
            continue;
        }
        if (playing.entity)
            continue;
        const std::uint64_t buffered = playing.stream.buffered_samples();
        if (buffered == 0)
            continue;
        // Playback starts at twice the first chunk, when no more chunks will come, or after the
        // first chunk's own length. With a first chunk of 4,800 samples that means 9,600 buffered
        // or 0.2 s of waiting; with 36,000 samples, 1.5 s is cut to 0.5 s.
        const double lead =
            std::min(static_cast<double>(playing.first_samples) / kSamplesPerSecond, kMaxLead);
        if (!(buffered >= 2 * playing.first_samples || !more || now - playing.created_at >= lead))
            continue;
        const std::optional<glm::vec3> at = player_at(players, speaker);
        // A speaker without an avatar keeps its buffered audio for up to 5 s and is then given up.
        if (!at) {
            if (now - playing.created_at > kNoAvatarSeconds)
                retired.emplace_back(speaker, false);
            continue;
        }
        if (streams == nullptr)
            continue;
        playing.handle = streams->add(playing.stream);
        // Starts the no-sink timeout checked in step 4.
        playing.started_at = now;
        engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::once();
        settings.spatial = true;
        settings.spatial_scale = glm::vec3(kSpatialScale);
        // Storing the id here keeps the next run from spawning a second voice and lets step 4
        // recognise this one by entity and serial.
        playing.entity =
            commands
                .spawn(ChatVoice{speaker, playing.serial}, pcm_stream::PcmPlayer{*playing.handle},
                       settings, Transform::from_translation(*at + glm::vec3(0, kAnchor, 0)))
                .id();
    }

    // 6. Retiring: once per speaker, not played before played.
    std::ranges::sort(retired);
    // Sorting puts false before true, and unique keeps the first of each speaker. If step 4 noted
    // (7, true) and step 5 noted (7, false), speaker 7 is retired once, as not played.
    const auto [first, last] =
        std::ranges::unique(retired, {}, &std::pair<std::uint32_t, bool>::first);
    retired.erase(first, last);
    for (const auto& [speaker, played] : retired) {
        const auto found = utterances.find(speaker);
        // Copied before finish() is called, since the count belongs to the utterance being
        // finished.
        const std::uint32_t chunks = found != utterances.end() ? found->second.played : 0;
        chat.voices.finish(speaker);
        if (auto entry = chat.playing.find(speaker); entry != chat.playing.end()) {
            teardown(entry->second, commands, streams);
            chat.playing.erase(entry);
        }
        ++chat.voices_done;
        std::printf("CHAT_VOICE_DONE speaker=%u chunks=%u played=%s\n", speaker, chunks,
                    played ? "true" : "false");
    }
    std::fflush(stdout);
}

}  // namespace kovali::chat
