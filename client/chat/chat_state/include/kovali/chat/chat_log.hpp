#pragma once
// The chat log: the few recent lines the chat panel shows, and the notice sink through which any
// feature tells the player something. Times are seconds of the engine's real-time clock.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kovali::chat_state {

// The copy of outside text that chat stores or shows: control characters become spaces, the
// first `limit` characters (Unicode scalar values) are kept, then white space is trimmed from
// both ends. Invalid UTF-8 becomes U+FFFD first, so the result is always valid UTF-8.
std::string clean(std::string_view text, std::size_t limit);

inline constexpr std::size_t kNoticeLimit = 240;

struct Line {
    std::string speaker;  // empty for a notice
    std::string text;
    double at = 0.0;

    // "speaker: text", or "* text" for a notice.
    std::string display() const;
};

class ChatLog {
  public:
    static constexpr std::size_t kMaxLines = 8;
    // Seconds a line stays fully opaque, then the seconds it takes to fade out.
    static constexpr double kShownSeconds = 20.0;
    static constexpr double kFadeSeconds = 2.0;

    struct Shown {
        const Line* line = nullptr;  // valid until the log next changes
        float alpha = 1.0f;          // above 0, at most 1
    };

    // Appends copies as they are (callers clean outside text first); the 8 newest lines remain.
    void say(std::string_view speaker, std::string_view text, double at);
    // A notice: the text cleaned to 240 characters, with no speaker. An empty one still adds a
    // line.
    void system(std::string_view text, double at);
    void clear();

    // The lines still to draw, oldest first, with their opacity; `all` shows every line fully.
    std::vector<Shown> visible(double now, bool all) const;

    const std::deque<Line>& lines() const { return lines_; }

  private:
    std::deque<Line> lines_;
};

}  // namespace kovali::chat_state
