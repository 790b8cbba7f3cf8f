/*
 * Holds the line being typed and tells when to report typing. push, pop and take change the text,
 * and signal compares it with the clock: true starts or renews the report, false ends it once, and
 * no value means there is nothing to send.
 */
#include "kovali/chat/draft.hpp"

#include "chars.hpp"
#include "kovali/chat/chat_log.hpp"
#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::chat_state {

void Draft::push(std::string_view chunk) {
    std::string valid;
    if (!text::is_valid_utf8(chunk)) {
        valid = text::decode_lossy(chunk);
        chunk = valid;
    }
    std::size_t length = text::char_count(text);
    for (std::size_t at = 0; at < chunk.size() && length < kMaxChars;) {
        const std::size_t start = at;
        // Dropped control characters don't use up the limit, since `length` grows only with what
        // is kept.
        if (!chars::is_control(text::next_code_point(chunk, at))) {
            text.append(chunk.substr(start, at - start));
            ++length;
        }
    }
}

void Draft::pop() {
    if (text.empty())
        return;
    std::size_t at = text.size() - 1;
    // The draft holds only whole characters, so the last lead byte starts the last one.
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    text.erase(at);
}

std::optional<std::string> Draft::take() {
    std::string line = clean(text, kMaxChars);
    text.clear();
    // With this reset, signal won't report an end of typing after a line was taken. A draft of
    // blanks is cleared too, but gives no line.
    typing_since.reset();
    if (line.empty())
        return std::nullopt;
    return line;
}

std::optional<bool> Draft::signal(double now) {
    if (open && !text::trim(text).empty()) {
        if (typing_since && now - *typing_since < kResendSeconds)
            return std::nullopt;
        typing_since = now;
        return true;
    }
    if (typing_since) {
        typing_since.reset();
        return false;
    }
    return std::nullopt;
}

}  // namespace kovali::chat_state
