#pragma once
// The rules narration's playback state, as other features read it: the radio plays quieter
// while a line is spoken or waiting.

#include <deque>
#include <string>

namespace kovali {

// Resource of the rules narration.
struct RulesVoice {
    bool muted = false;
    bool playing = false;           // a line is being spoken
    std::deque<std::string> queue;  // lines waiting their turn

    bool audible() const { return !muted && (playing || !queue.empty()); }
};

}  // namespace kovali
