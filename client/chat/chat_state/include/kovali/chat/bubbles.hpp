#pragma once
// Speech bubbles over speakers' heads: what each speaker last said, for a time that grows with
// its length, or a "..." bubble while they type. One bubble per speaker.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kovali::chat_state {

struct Bubble {
    std::string speaker;
    std::string text;  // the spoken line (at most 160 characters) or "..."
    double until = 0.0;
    bool typing = false;
};

class Bubbles {
  public:
    static constexpr std::size_t kMaxChars = 160;
    static constexpr double kTypingSeconds = 8.0;

    // Shows the spoken line for 4 s plus 1 s per 20 characters, at most 12 s; a longer line is
    // cut to 157 characters and "...".
    void say(std::uint32_t id, std::string_view speaker, std::string_view text, double now);
    // Shows "..." for 8 s unless the speaker's spoken line is still showing.
    void typing(std::uint32_t id, std::string_view speaker, double now);
    // Removes the speaker's bubble if it is a typing bubble.
    void idle(std::uint32_t id);
    // Removes every bubble whose time is up at `now`.
    void prune(double now);
    void clear();

    // By speaker id.
    const std::map<std::uint32_t, Bubble>& all() const { return bubbles_; }

  private:
    std::map<std::uint32_t, Bubble> bubbles_;
};

}  // namespace kovali::chat_state
