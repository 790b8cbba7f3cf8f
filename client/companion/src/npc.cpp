/*
 * Winds down a reply's audio, with clear_audio building on finish_audio, and reports who needs the
 * keyboard.
 */
#include "kovali/companion/npc.hpp"

namespace kovali {

void NpcUi::finish_audio(engine::asset::Assets<pcm_stream::PcmStream>* streams) {
    if (stream) {
        // Saved before the stream goes, because update_audio prints these figures afterwards.
        last_stats = stream->stats();
        stream->cancel();
        stream.reset();
    }
    first_clip_samples = 0;
    awaiting_speech = false;
    if (voice_handle) {
        if (streams != nullptr)
            (void)streams->remove(voice_handle->id());
        voice_handle.reset();
    }
}

void NpcUi::clear_audio(engine::asset::Assets<pcm_stream::PcmStream>* streams) {
    finish_audio(streams);
    clips.clear();
    // Taking over the generation is what lets update_audio get past its reset on the next run.
    audio_generation = conversation.generation;
    awaiting_speech = false;
    audio_unavailable = false;
}

namespace npc {

bool owns_keyboard(const NpcUi& ui, const Muse* muse) {
    return ui.conversation.target && muse != nullptr && muse->open;
}

// Reporting on destruction covers every way out of the scope and sends the values as they stand at
// its end.
KeyboardReport::~KeyboardReport() {
    keyboard::tell(owner_, &KeyboardOwner::conversation, ui_.conversation.target);
    if (muse_ != nullptr)
        keyboard::tell(owner_, &KeyboardOwner::companion_open, muse_->open);
}

}  // namespace npc

}  // namespace kovali
