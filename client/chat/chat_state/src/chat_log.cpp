/*
 * Cleans text for the chat and keeps a bounded list of lines that fade with age. system cleans its
 * notice, whereas say stores the text as it is given. visible hands out pointers into the list, so
 * its result must be used before a line is added or the log is cleared.
 */
#include "kovali/chat/chat_log.hpp"

#include <algorithm>

#include "chars.hpp"
#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::chat_state {

std::string clean(std::string_view text, std::size_t limit) {
    std::string valid;
    if (!text::is_valid_utf8(text)) {
        valid = text::decode_lossy(text);
        text = valid;
    }
    std::string out;
    std::size_t at = 0;
    // The limit counts characters read, not bytes, and applies before the trim: with a limit of 3,
    // "  abc" becomes "a".
    for (std::size_t n = 0; n < limit && at < text.size(); ++n) {
        const std::size_t start = at;
        if (chars::is_control(text::next_code_point(text, at))) {
            out.push_back(' ');
        } else {
            out.append(text.substr(start, at - start));
        }
    }
    return std::string(text::trim(out));
}

std::string Line::display() const {
    if (speaker.empty())
        return "* " + text;
    return speaker + ": " + text;
}

void ChatLog::say(std::string_view speaker, std::string_view text, double at) {
    lines_.push_back(Line{std::string(speaker), std::string(text), at});
    while (lines_.size() > kMaxLines)
        lines_.pop_front();
}

void ChatLog::system(std::string_view text, double at) {
    say("", clean(text, kNoticeLimit), at);
}

void ChatLog::clear() {
    lines_.clear();
}

std::vector<ChatLog::Shown> ChatLog::visible(double now, bool all) const {
    std::vector<Shown> shown;
    for (const Line& line : lines_) {
        float alpha = 1.0f;
        if (!all) {
            // Full strength lasts for kShownSeconds, then falls in a straight line: half of
            // kFadeSeconds later alpha is 0.5.
            const double fade = 1.0 - (now - line.at - kShownSeconds) / kFadeSeconds;
            alpha = static_cast<float>(std::clamp(fade, 0.0, 1.0));
        }
        // Also drops a line whose fade is not a number (a clock that is not a number).
        if (alpha > 0.0f)
            shown.push_back(Shown{&line, alpha});
    }
    return shown;
}

}  // namespace kovali::chat_state
