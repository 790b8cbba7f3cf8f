/*
 * Turns the events of a Bridge into short strings and counters that a test can compare. drain_into
 * takes what is waiting and files each event by its type; wait_for repeats this on the calling
 * thread until a condition on the log holds. Neither removes earlier entries, so a condition sees
 * everything since the log was made, and a test waiting for a second occurrence has to count.
 */
#pragma once

// What the game side of a Bridge has seen, in order: the connection's test programs drain the
// real bridge into this and assert on the lines.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "kovali/companion/face_spec.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/network/custom_avatar.hpp"

namespace net_test {

// Order is kept within each list but not between them: the log cannot tell whether a chunk came
// before a status line.
struct EventLog {
    // Session, status, dialogue, document and acknowledgement events as short lines.
    std::vector<std::string> lines;
    // Tests pass this to set_input_epoch before publishing input; it is 0 until a session has
    // begun.
    std::uint64_t last_session = 0;
    std::size_t updates = 0;  // server messages other than the acknowledgement
    std::vector<std::string> chunks;
    std::vector<std::string> audio;
    std::vector<std::string> avatars;
    std::vector<kovali::muse::FaceSpec> faces;  // of each avatar
};

inline void drain_into(kovali::network::Bridge& bridge, EventLog& seen) {
    using kovali::network::Event;
    bridge.drain([&](Event event) {
        std::visit(
            [&](auto& kind) {
                using T = std::decay_t<decltype(kind)>;
                // The chain picks the branch at compile time by exact type, and a kind without a
                // branch is ignored. A new kind that tests should see needs its own branch here.
                if constexpr (std::is_same_v<T, Event::Session>) {
                    seen.last_session = kind.generation;
                    seen.lines.push_back("session " + std::to_string(kind.generation));
                } else if constexpr (std::is_same_v<T, Event::Status>) {
                    seen.lines.push_back(kind.text);
                } else if constexpr (std::is_same_v<T, Event::Disconnected>) {
                    seen.lines.push_back("<disconnected>");
                } else if constexpr (std::is_same_v<T, Event::DialogueMode>) {
                    seen.lines.push_back("dialogue " + kind.mode);
                } else if constexpr (std::is_same_v<T, Event::Atlas>) {
                    seen.lines.push_back(kind.presentation ? "atlas+presentation" : "atlas");
                } else if constexpr (std::is_same_v<T, Event::Bootstrap>) {
                    seen.lines.push_back(kind.presentation ? "city+presentation" : "city");
                } else if constexpr (std::is_same_v<T, Event::Chunk>) {
                    seen.chunks.push_back(kind.request.id + " " +
                                          (kind.result ? std::string("ok") : kind.result.error()));
                } else if constexpr (std::is_same_v<T, Event::SpeechClip>) {
                    // A clip is logged as its utterance and byte count, "speech 42 46", or with
                    // the error text in place of the count.
                    seen.audio.push_back("speech " + std::to_string(kind.utterance) + " " +
                                         (kind.result ? std::to_string((*kind.result)->size())
                                                      : kind.result.error()));
                } else if constexpr (std::is_same_v<T, Event::Announcement>) {
                    seen.audio.push_back("announcement " +
                                         (kind.result ? std::to_string((*kind.result)->size())
                                                      : kind.result.error()));
                } else if constexpr (std::is_same_v<T, Event::CustomAvatar>) {
                    // Hash and face are pushed together, so the same index in both lists belongs
                    // to one avatar.
                    seen.avatars.push_back(kind.avatar->hash);
                    seen.faces.push_back(kind.avatar->face);
                } else if constexpr (std::is_same_v<T, Event::Server>) {
                    // A message without a payload is neither an acknowledgement nor an update and
                    // leaves no trace in the log.
                    if (kind.message.payload &&
                        std::holds_alternative<protocol::ConnectionAck>(*kind.message.payload)) {
                        seen.lines.push_back("ack");
                    } else if (kind.message.payload) {
                        ++seen.updates;
                    }
                }
            },
            event.kind);
    });
}

// Drains until `ready` (at most 15 s); `each` runs every millisecond meanwhile (the game's frame).
template <class Ready, class Each>
bool wait_for(kovali::network::Bridge& bridge, EventLog& seen, Ready ready, Each each) {
    // Rounds are counted, not clock time, so a slow `each` stretches the limit. Draining comes
    // first in a round, so `ready` judges the newest events, and `each` does not run once it
    // holds.
    for (int i = 0; i < 15000; ++i) {
        drain_into(bridge, seen);
        if (ready(seen))
            return true;
        each();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
template <class Ready>
bool wait_for(kovali::network::Bridge& bridge, EventLog& seen, Ready ready) {
    return wait_for(bridge, seen, ready, [] {});
}

// The whole line has to match: "city" is not found in a log that holds only "city+presentation".
inline bool has_line(const EventLog& seen, const std::string& line) {
    return std::find(seen.lines.begin(), seen.lines.end(), line) != seen.lines.end();
}

}  // namespace net_test
