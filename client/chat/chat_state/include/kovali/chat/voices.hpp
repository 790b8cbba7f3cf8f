#pragma once
// Spoken chat lines per speaker: which utterance of a speaker is current, which of its chunks to
// download, which utterances are over (their late events are ignored), and whom each one is
// addressed to. Each utterance orders its chunks through a SpeechQueue.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "kovali/companion/speech_queue.hpp"

namespace kovali::chat_state {

struct Utterance {
    std::string id;
    speech_queue::SpeechQueue queue;
    // Unique among this Voices' utterances: a download result with another serial belongs to an
    // utterance that has since been replaced.
    std::uint64_t serial = 0;
    std::uint32_t addressed = 0;  // 0: unknown or nobody
    std::uint32_t played = 0;     // chunks handed to the audio stream, kept by the playback
};

// A chunk download to start.
struct ChunkFetch {
    std::string url;
    std::uint64_t serial = 0;
    std::uint32_t speaker = 0;
    std::uint32_t sequence = 0;
    friend bool operator==(const ChunkFetch&, const ChunkFetch&) = default;
};

struct ChunkOutcome {
    bool retired = false;  // an older utterance of the speaker ended
    std::optional<ChunkFetch> fetch;
};

struct Retired {
    std::uint32_t speaker = 0;
    std::string id;
    friend bool operator==(const Retired&, const Retired&) = default;
};

// A "text" event of an utterance that has no audio yet, kept for its addressee.
struct Announced {
    std::string id;
    std::uint32_t speaker = 0;
    std::uint32_t addressed = 0;
    friend bool operator==(const Announced&, const Announced&) = default;
};

class Voices {
  public:
    static constexpr std::size_t kMaxRetired = 64;
    static constexpr std::size_t kMaxTexts = 32;
    static constexpr std::size_t kMaxUtterances = 6;
    static constexpr std::size_t kMaxIdBytes = 96;

    // Events of the server's chat stream; each ignores an utterance id that is not 1 to 96 bytes
    // or an utterance that is over. Each returns whether an utterance was retired.
    bool text(std::uint32_t speaker, std::string_view id, std::uint32_t addressed);
    ChunkOutcome chunk(std::uint32_t speaker, std::string_view id, std::uint32_t addressed,
                       std::uint32_t sequence, std::string_view url);
    bool complete(std::uint32_t speaker, std::string_view id, std::uint32_t count);
    bool cancel(std::uint32_t speaker, std::string_view id);

    // Ends the speaker's current utterance, if any, and remembers it as over.
    bool retire(std::uint32_t speaker);
    // The same, when playback has played an utterance to its end.
    bool finish(std::uint32_t speaker) { return retire(speaker); }
    // Retires every current utterance; their speakers in id order.
    std::vector<std::uint32_t> clear();

    // Hands a download result to the utterance it was fetched for; dropped when that utterance
    // has since been replaced.
    void resolve(std::uint32_t speaker, std::uint64_t serial, std::uint32_t sequence,
                 speech_queue::Result result);

    // Every current utterance addressed to `player` by another speaker: (speaker, utterance id)
    // in speaker order.
    std::vector<std::pair<std::uint32_t, std::string>> addressed_to(std::uint32_t player) const;

    // The speaker's current utterance, for the playback to take chunks from.
    Utterance* current(std::uint32_t speaker);
    const std::map<std::uint32_t, Utterance>& utterances() const { return utterances_; }
    const std::deque<Retired>& retired() const { return retired_; }
    const std::deque<Announced>& texts() const { return texts_; }
    std::uint64_t serial() const { return serial_; }

  private:
    bool is_retired(std::uint32_t speaker, std::string_view id) const;
    void remember_retired(std::uint32_t speaker, std::string_view id);

    std::deque<Retired> retired_;
    std::deque<Announced> texts_;
    std::map<std::uint32_t, Utterance> utterances_;
    std::uint64_t serial_ = 0;
};

// {"action":"interrupt","utterance":id}: asks the server to stop an utterance addressed to the
// player.
nlohmann::json interrupt(std::string_view utterance);

struct Candidate {
    std::uint32_t id = 0;
    glm::vec3 position{0.0f};
};

// Whom a line is addressed to: the nearest player within 5 m, preferring those in front of
// `facing` (a ground direction x, z; a zero vector has no front). Ties keep the earlier one.
std::optional<std::uint32_t> choose_target(glm::vec3 origin, glm::vec2 facing,
                                           std::span<const Candidate> candidates);

}  // namespace kovali::chat_state
