#pragma once
// One spoken exchange with a speaker: the transcript, the line being typed, the status line and
// the bookkeeping that decides which speech events belong to the reply being awaited.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kovali/protocol/velthorium.hpp"

namespace kovali::dialogue {

struct Conversation {
    static constexpr std::size_t kMaxInputChars = 400;
    static constexpr std::size_t kMaxLines = 8;
    static constexpr std::uint32_t kMaxClips = 128;

    std::string name;
    std::string input;
    std::deque<std::string> lines;
    std::string status;
    std::string reply;
    std::optional<std::string> awaiting;   // the request whose reply has not finished arriving
    std::optional<std::string> utterance;  // the request the current reply answers
    std::optional<std::uint32_t> target;
    std::optional<std::uint32_t> clip_total;
    std::uint64_t generation = 0;  // speech work tagged with an older value is stale
    std::set<std::uint32_t> announced;
    bool muted = false;
    bool reply_shown = false;
    bool text_final = false;

    // Begins a request: the typed line joins the transcript (which restarts for a new target).
    void start(std::uint32_t to, std::string speaker, std::string request_id);
    // Applies one speech event of the local player's; returns the audio path to download.
    std::optional<std::string> apply(const ::protocol::NpcSpeechEvent& event,
                                     std::uint32_t local_player);
    bool audio_announced(std::uint32_t clip) const { return announced.contains(clip); }
    // Appends the text's non-control characters while the line stays within 400 characters.
    void append_input(std::string_view text);
    void push_line(std::string line);
    // Forgets the current request: every later event of it mismatches.
    void invalidate();
    void close();

  private:
    void update_reply(std::string_view text);
};

}  // namespace kovali::dialogue
