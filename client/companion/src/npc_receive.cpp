// The talk panel's intake of network arrivals: speech events into the conversation, announced
// clips into download requests and the clip queue, finished downloads into the queue, the loss
// of the connection and the server's dialogue mode.
#include <cstdio>

#include "kovali/companion/npc_plugin.hpp"

namespace kovali::npc {

namespace ecs = engine::ecs;

namespace {

// Borrows the system's parameters for one run of receive, so it must not outlive that call. bridge
// and streams are null when the resource is absent.
struct Intake {
    NpcUi& ui;
    const WorldState& world;
    const network::Bridge* bridge;
    ecs::Commands& commands;
    Voices& voices;
    engine::asset::Assets<pcm_stream::PcmStream>* streams;

    // False both without a bridge and when the bridge refuses; callers treat the two alike.
    bool send(network::Command command) const {
        return bridge != nullptr && bridge->send(std::move(command));
    }
    void despawn_voices() {
        for (auto [entity, voice, spatial, plain] : voices)
            commands.entity(entity).despawn_recursive();
    }
    void abandon() {
        ui.clear_audio(streams);
        despawn_voices();
        (void)send(network::Command::StopSpeech{});
    }

    // Handles one speech event: what was already known is noted first, then the conversation
    // applies the event, and the difference decides on counting the reply, abandoning the audio or
    // requesting a clip.
    void speech(const protocol::NpcSpeechEvent& e) {
        dialogue::Conversation& conv = ui.conversation;
        // An event for another player, speaker or request is dropped before it can alter the
        // conversation.
        if (!world.local_player || e.player_id != *world.local_player ||
            conv.target != e.entity_id || conv.utterance != e.utterance_id)
            return;
        // A lone clip counts as number 0 and chunks use their own sequence, so both go through one
        // queue.
        const bool single = e.stage == "audio";
        const bool clip_stage = single || e.stage == "audio_chunk";
        const std::uint32_t clip = single ? 0 : e.sequence;
        // Read before apply, which may itself record this clip or the final text; afterwards a
        // first arrival could look like a repeat.
        const bool known = conv.audio_announced(clip);
        const bool first_text = e.stage == "text" && !conv.text_final;
        const std::optional<std::string> path = conv.apply(e, *world.local_player);
        if (first_text) {
            ++ui.replies;
            std::printf("NPC_TEXT npc=%u request=%s\n", e.entity_id, e.utterance_id.c_str());
            std::fflush(stdout);
        }
        if (ui.audio_generation != conv.generation) {
            abandon();
            return;
        }
        if (ui.audio_unavailable) {
            conv.status = "Text reply (audio device unavailable)";
            return;
        }
        // Repeated announcements and muted speech are not requested. When the request cannot be
        // made, the slot is resolved as failed at once, since no download would arrive to resolve
        // it.
        if (clip_stage && !known && !conv.muted && ui.clips.register_clip(clip)) {
            ui.awaiting_speech = true;
            if (!path ||
                !send(network::Command::SpeechAudio{*path, conv.generation, e.entity_id, clip}))
                ui.clips.resolve(clip, std::unexpected(std::string("Audio queue unavailable")));
        }
        if (conv.clip_total) {
            // A total that the queue rejects ends the reply. A total of 0 is accepted without
            // waiting for speech.
            if (ui.clips.complete(*conv.clip_total)) {
                if (*conv.clip_total > 0 && !conv.muted)
                    ui.awaiting_speech = true;
            } else {
                conv.invalidate();
                conv.status = "Invalid speech sequence";
                abandon();
            }
        }
    }

    // A download finishes some time after it was asked for, so it is checked against the present
    // state: a clip of generation 7 that arrives after muting has made it 8 is discarded.
    void clip(const NpcEvent::SpeechClip& c) {
        const dialogue::Conversation& conv = ui.conversation;
        if (c.generation != conv.generation || conv.target != c.speaker || conv.muted ||
            ui.audio_unavailable)
            return;
        if (!c.result) {
            std::fprintf(stderr, "NPC audio download failed: %s\n", c.result.error().c_str());
            // The slot is resolved on failure too, so the queue is told that this clip will not
            // come.
            ui.clips.resolve(c.sequence, std::unexpected(c.result.error()));
            return;
        }
        const network::SharedBytes& bytes = *c.result;
        ui.clips.resolve(c.sequence, speech_queue::Clip{bytes, bytes ? bytes->size() : 0});
    }
};

}  // namespace

void receive(ecs::MessageReader<NpcEvent> events, ecs::ResMut<NpcUi> ui_res,
             ecs::Res<WorldState> world, std::optional<ecs::Res<network::Bridge>> bridge,
             ecs::Commands commands, Voices voices, Streams streams,
             std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    Intake intake{*ui_res,  *world, bridge ? &**bridge : nullptr,
                  commands, voices, streams ? &**streams : nullptr};
    const KeyboardReport report{owner, intake.ui, nullptr};
    for (const NpcEvent& event : events.read()) {
        std::visit(
            [&](const auto& kind) {
                using T = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<T, NpcEvent::NpcSpeech>) {
                    intake.speech(kind.event);
                } else if constexpr (std::is_same_v<T, NpcEvent::SpeechClip>) {
                    intake.clip(kind);
                } else if constexpr (std::is_same_v<T, NpcEvent::Disconnected>) {
                    // Unlike abandon, this sends no StopSpeech, as the connection is already gone.
                    intake.ui.conversation.close();
                    intake.ui.clear_audio(intake.streams);
                    intake.despawn_voices();
                } else if constexpr (std::is_same_v<T, NpcEvent::DialogueMode>) {
                    intake.ui.dialogue_mode = kind.mode;
                }
            },
            event.kind);
    }
}

}  // namespace kovali::npc
