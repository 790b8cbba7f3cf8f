// The chat's intake of network events: lines, typing and spoken-line progress, the server's
// social replies for the local player, and the outcome of voice chunk downloads.
#include <cstdio>

#include <fmt/format.h>

#include "kovali/chat/chat_command.hpp"
#include "kovali/chat/chat_plugin.hpp"
#include "kovali/text/chars.hpp"

namespace kovali::chat {

namespace ecs = engine::ecs;

namespace {

// Lives for one run of receive() and holds references into its resources, so it must not be kept.
// The single time in now stamps each event handled in that run.
struct Intake {
    Chat& chat;
    const WorldState& world;
    // Null when there is no network bridge.
    const network::Bridge* bridge;
    Mic& mic;
    double now;

    // A missing bridge and a refused command both give false, so callers have one failure to
    // handle.
    bool send(network::Command command) const {
        return bridge != nullptr && bridge->send(std::move(command));
    }

    // Drops what belongs to the session but keeps the log and the options. Clearing prefs_sent and
    // voice_restored makes the next server settings send both again. Entries in chat.playing are
    // not touched here; playback() tears them down once their utterances are gone.
    void disconnected() {
        chat.draft.open = false;
        chat.draft.text.clear();
        (void)chat.voices.clear();
        chat.bubbles.clear();
        chat.identify.reset();
        chat.memories_panel.reset();
        chat.memories.clear();
        chat.prefs_sent = false;
        chat.voice_restored = false;
        chat.server = {};
        (void)mic.stop();
    }

    // One event type carries the stages of a spoken line, and a stage not listed here is ignored.
    void line(const protocol::ChatEvent& event) {
        std::string name = chat_state::clean(event.speaker_name, 32);
        if (name.empty())
            name = "Someone";
        const std::uint32_t speaker = event.speaker_id;
        // While the local player is unknown, each line counts as someone else's.
        const bool own = world.local_player && *world.local_player == speaker;
        if (event.stage == "idle") {
            chat.bubbles.idle(speaker);
        } else if (event.stage == "text") {
            const std::string text = chat_state::clean(event.text, chat_state::Draft::kMaxChars);
            // A text that is empty after cleaning leaves the log, the bubbles and the voices
            // untouched.
            if (text.empty())
                return;
            chat.log.say(name, text, now);
            chat.bubbles.say(speaker, name, text, now);
            chat.voices.text(speaker, event.utterance_id, event.addressed_id);
            // Lines from others count as replies only once chat.said is no longer 0.
            if (!own && chat.said != 0)
                ++chat.replies;
            std::printf("CHAT_HEARD speaker=%u name=%s chars=%zu\n", speaker, name.c_str(),
                        text::char_count(text));
            std::fflush(stdout);
        } else if (event.stage == "typing") {
            if (!own)
                chat.bubbles.typing(speaker, name, now);
        } else if (event.stage == "cancel") {
            chat.voices.cancel(speaker, event.utterance_id);
        } else if (event.stage == "complete") {
            chat.voices.complete(speaker, event.utterance_id, event.audio_chunks);
        } else if (event.stage == "audio_chunk") {
            // With voices switched off the chunk is dropped before it reaches the queue, so
            // nothing is downloaded.
            if (!chat.options.hear)
                return;
            const chat_state::ChunkOutcome outcome = chat.voices.chunk(
                speaker, event.utterance_id, event.addressed_id, event.sequence, event.audio_url);
            if (!outcome.fetch)
                return;
            const chat_state::ChunkFetch& fetch = *outcome.fetch;
            // If the request cannot be queued, no download result will arrive for this slot. It is
            // resolved as failed at once, because finished() in playback stays false while a slot
            // is pending.
            if (!send(
                    network::Command::VoiceChunk{fetch.url, fetch.serial, speaker, fetch.sequence}))
                chat.voices.resolve(speaker, fetch.serial, fetch.sequence,
                                    std::unexpected(std::string("Audio queue unavailable")));
        }
    }

    // Replies for other players, or arriving before the local player is known, are ignored, as is
    // anything that does not parse. The visit picks the apply() overload for the parsed kind.
    void social(const protocol::SocialEvent& event) {
        if (!world.local_player || *world.local_player != event.player_id)
            return;
        std::optional<chat_state::Social> parsed = chat_state::parse_social(event.kind, event.json);
        if (!parsed)
            return;
        std::visit([this](auto& value) { apply(value); }, *parsed);
    }

    void apply(chat_state::Notice& notice) {
        // A leading "* " is cut off, so "* Saved" is logged as "Saved".
        std::string_view text = notice.text;
        if (text.starts_with("* "))
            text.remove_prefix(2);
        chat.log.system(text, now);
    }
    void apply(chat_state::Forgotten& forgotten) {
        chat.log.system(forgotten.message, now);
        // An open memories panel would still list what was forgotten, so the list is requested
        // again; the answer comes back through the Memories overload.
        if (chat.memories_panel && bridge != nullptr)
            (void)chat.social(*bridge, chat_state::memories_request());
    }
    void apply(chat_state::Memories& list) {
        const std::size_t previous = chat.memories_panel ? chat.memories_panel->page : 0;
        // Pages hold three residents and count from 0. Seven residents give (7 - 1) / 3 = 2 as the
        // last page, so a reader on page 3 moves to 2. The empty case is split off because size()
        // - 1 would wrap around.
        const std::size_t last = list.residents.empty() ? 0 : (list.residents.size() - 1) / 3;
        // Copied here because the next statement moves the same list into the panel.
        chat.memories = list.residents;
        chat.memories_panel = MemoriesPage{std::move(list.residents), std::min(previous, last)};
    }
    void apply(chat_state::Identify& identify) {
        std::printf("IDENTIFY_PROMPT subject=%u\n", identify.subject);
        std::fflush(stdout);
        // A new prompt replaces one still waiting. The time stored is 15 s ahead, so a request
        // handled at 100.0 carries 115.0.
        chat.identify = PendingIdentify{std::move(identify.name), now + 15.0, identify.subject};
    }
    void apply(chat_state::ServerSettings& settings) {
        // The flag takes the result of the send, so a failed attempt is repeated with the next
        // server settings.
        if (!chat.prefs_sent)
            chat.prefs_sent =
                bridge != nullptr && chat.social(*bridge, chat_state::prefs(chat.options.hear));
        if (!chat.voice_restored) {
            // Set before the attempt, unlike prefs_sent: the voice is restored at most once per
            // connection, even if sending fails.
            chat.voice_restored = true;
            if (auto voice = chat.options.restore_voice(settings); voice && bridge != nullptr)
                (void)chat.social(*bridge, chat_state::choose_voice(*voice));
        }
        // Moved last, since restore_voice() above still reads the settings.
        chat.server = std::move(settings);
    }

    // The generation takes the place that the fetch serial has in line(), so a result is matched
    // to its utterance and not just to its speaker. A failure is passed on too, so the slot does
    // not stay pending.
    void voice_audio(const NpcEvent::VoiceAudio& audio) {
        const std::uint32_t speaker = audio.speaker;
        const std::uint32_t clip = audio.sequence;
        if (!audio.result) {
            std::fprintf(stderr, "Chat voice download failed: %s\n", audio.result.error().c_str());
            chat.voices.resolve(speaker, audio.generation, clip,
                                std::unexpected(audio.result.error()));
            return;
        }
        const network::SharedBytes& bytes = *audio.result;
        // A successful result may still hold no bytes; it then becomes a clip of size 0.
        const std::size_t size = bytes ? bytes->size() : 0;
        chat.voices.resolve(speaker, audio.generation, clip, speech_queue::Clip{bytes, size});
    }
};

}  // namespace

void receive(ecs::MessageReader<NpcEvent> events, ecs::MessageReader<ChatNotice> notices,
             ecs::ResMut<Chat> chat, ecs::Res<WorldState> world,
             std::optional<ecs::Res<network::Bridge>> bridge,
             ecs::Res<engine::time::RealTime> clock, ecs::ResMut<Mic> mic) {
    // Posted in an earlier frame than the network lines below, so they stand before them.
    for (const ChatNotice& notice : notices.read())
        chat->log.system(notice.text, notice.at);
    // Built after the notices, which carry their own time and do not use this clock reading.
    Intake intake{*chat, *world, bridge ? &**bridge : nullptr, *mic, clock->elapsed_secs_f64()};
    // Events are applied in order, so a disconnect wipes what earlier events in the batch built up
    // and later ones start on the cleared state.
    for (const NpcEvent& event : events.read()) {
        std::visit(
            [&](const auto& kind) {
                using T = std::decay_t<decltype(kind)>;
                // Kinds without a branch here are skipped.
                if constexpr (std::is_same_v<T, NpcEvent::Disconnected>)
                    intake.disconnected();
                else if constexpr (std::is_same_v<T, NpcEvent::Chat>)
                    intake.line(kind.event);
                else if constexpr (std::is_same_v<T, NpcEvent::Social>)
                    intake.social(kind.event);
                else if constexpr (std::is_same_v<T, NpcEvent::VoiceAudio>)
                    intake.voice_audio(kind);
            },
            event.kind);
    }
}

}  // namespace kovali::chat
