#pragma once
// The talk panel's state and what it tells the keyboard owner of its conversation; the network
// arrivals it reads are the world's `NpcEvent` messages.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <engine/asset/assets.hpp>
#include <engine/asset/handle.hpp>
#include <engine/ecs/resource.hpp>

#include "kovali/companion/conversation.hpp"
#include "kovali/companion/muse.hpp"
#include "kovali/companion/pcm_stream.hpp"
#include "kovali/companion/speech_queue.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Resource behind the talk panel; starts closed and empty.
struct NpcUi {
    dialogue::Conversation conversation{};
    std::string dialogue_mode{};  // "llm" means AI dialogue
    speech_queue::SpeechQueue clips{};
    std::optional<engine::asset::Handle<pcm_stream::PcmStream>> voice_handle{};
    std::uint64_t replies = 0;        // complete text replies received
    std::uint64_t audio_started = 0;  // voices the audio output took
    // The conversation generation that the speech state below belongs to.
    std::uint64_t audio_generation = 0;
    std::optional<pcm_stream::PcmStream> stream{};  // fed with the reply's speech clips
    double stream_created = 0.0;
    std::uint64_t first_clip_samples = 0;
    pcm_stream::Stats last_stats{};
    std::uint64_t request_counter = 0;
    double request_sent_at = 0.0;
    bool awaiting_speech = false;    // speech is expected for the current reply
    bool speaking = false;           // the reply's voice is audibly playing this frame
    bool audio_unavailable = false;  // no audio output took the voice: replies stay text only
    bool submit_requested = false;   // one-shot: send the typed line as if Enter were pressed

    // Stops the current reply's audio: the stream is cancelled and its asset removed.
    void finish_audio(engine::asset::Assets<pcm_stream::PcmStream>* streams);
    // Brings the speech state, empty, to the conversation's current generation.
    void clear_audio(engine::asset::Assets<pcm_stream::PcmStream>* streams);
};

namespace npc {

// The talk panel's text node.
struct Panel {};

// A voice entity playing the reply's speech.
struct SpeechAudio {
    std::uint64_t generation = 0;
    double spawned_at = 0.0;
    std::uint32_t speaker = 0;
    bool started = false;
};

// The talk panel owns the keyboard: the companion chat is open and takes typed text. Other
// features ask the same of `KeyboardOwner`.
bool owns_keyboard(const NpcUi& ui, const Muse* muse);

// Tells the keyboard owner, when it goes out of scope, the conversation and the companion's
// panel as the system that holds it leaves them; every system that changes either holds one.
class KeyboardReport {
  public:
    KeyboardReport(std::optional<engine::ecs::ResMut<KeyboardOwner>>& owner, const NpcUi& ui,
                   const Muse* muse)
        : owner_(owner), ui_(ui), muse_(muse) {}
    KeyboardReport(const KeyboardReport&) = delete;
    KeyboardReport& operator=(const KeyboardReport&) = delete;
    ~KeyboardReport();

  private:
    std::optional<engine::ecs::ResMut<KeyboardOwner>>& owner_;
    const NpcUi& ui_;
    const Muse* muse_;
};

}  // namespace npc

// The set of the talk panel's keyboard system; the chat's systems run after it, so the panel
// sees each frame's keys first.
struct NpcControlsSet {};
// The Update sets of the conversation systems, so that the assembly can place them in the
// frame: the companion's and the talk panel's event intake and keys, then their speech audio.
struct ConversationSet {};
struct ConversationAudioSet {};
// The Startup set of the talk panel's set-up; the companion's widget is built after it.
struct NpcSetupSet {};

}  // namespace kovali
