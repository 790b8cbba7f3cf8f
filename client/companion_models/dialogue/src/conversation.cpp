/*
 * Tracks one exchange at a time: start records the request, apply matches speech events against it
 * and advances the transcript, status and clip bookkeeping, and invalidate or close ends it.
 * Events count only while target and utterance both match, so clearing utterance is enough to shut
 * out the rest of a request. Text events carry the whole reply so far, not just the new piece, and
 * update_reply rewrites one transcript line in place. Both start and invalidate raise generation,
 * which makes earlier speech work stale.
 */
#include "kovali/companion/conversation.hpp"

#include <fmt/format.h>

#include "kovali/text/chars.hpp"
#include "kovali/text/utf8.hpp"

namespace kovali::dialogue {

namespace {

bool is_control(char32_t c) {
    return c < 32 || (c >= 127 && c <= 159);
}

}  // namespace

void Conversation::start(std::uint32_t to, std::string speaker, std::string request_id) {
    // An empty target differs from every id, so the first start after close also clears the
    // transcript.
    if (target != to)
        lines.clear();
    target = to;
    name = std::move(speaker);
    ++generation;
    // Must come before input.clear(), which empties the text quoted here.
    push_line(fmt::format("You: {}", text::trim(input)));
    input.clear();
    awaiting = request_id;
    utterance = std::move(request_id);
    reply.clear();
    reply_shown = false;
    text_final = false;
    announced.clear();
    clip_total.reset();
    status = "Thinking...";
}

void Conversation::update_reply(std::string_view text) {
    // "Hel" then "Hello" grows the line; "Help" after "Hello" is dropped because the shown reply
    // is not its prefix. After start the reply is empty, so the first non-empty text passes.
    if (text.empty() || !text.starts_with(reply))
        return;
    std::string line = fmt::format("{}: {}", name, text);
    if (reply_shown) {
        if (!lines.empty())
            lines.back() = std::move(line);
    } else {
        push_line(std::move(line));
        reply_shown = true;
    }
    reply = text;
}

std::optional<std::string> Conversation::apply(const ::protocol::NpcSpeechEvent& event,
                                               std::uint32_t local_player) {
    if (event.player_id != local_player || target != event.entity_id ||
        utterance != event.utterance_id)
        return std::nullopt;
    const std::string& stage = event.stage;
    if (stage == "text" || stage == "text_delta") {
        if (text_final)
            return std::nullopt;
        update_reply(event.text);
        if (stage == "text")
            text_final = true;
        if (announced.empty())
            status = "Preparing speech...";
    } else if (stage == "thinking") {
        if (!reply_shown)
            status = "Thinking...";
    } else if (stage == "error") {
        invalidate();
        status = event.text;
    } else if (stage == "complete") {
        // The total is already set by an earlier complete or by a single "audio" clip, so this
        // event changes nothing.
        if (clip_total)
            return std::nullopt;
        update_reply(event.text);
        awaiting.reset();
        if (event.audio_chunks > kMaxClips) {
            invalidate();
            status = "Speech response too large";
        } else {
            clip_total = event.audio_chunks;
            if (event.audio_chunks > 0) {
                if (muted)
                    status = "Speech muted";
            } else {
                status = event.text.empty() ? "Ready to talk" : "Text reply (speech unavailable)";
            }
        }
    } else if (stage == "audio" || stage == "audio_chunk") {
        const bool single = stage == "audio";
        const std::uint32_t clip = single ? 0 : event.sequence;
        // With a total of 2 only clips 0 and 1 pass; before the total is known the highest is 127.
        if (clip >= kMaxClips || (clip_total && clip >= *clip_total) || announced.contains(clip))
            return std::nullopt;
        // Recorded even when muted or without a URL, so a repeat of the clip is ignored either
        // way.
        announced.insert(clip);
        update_reply(event.text);
        if (single) {
            awaiting.reset();
            clip_total = 1;
        }
        if (muted)
            status = "Speech muted";
        else if (status != "Playing speech" && status != "Starting speech...")
            status = "Loading speech...";
        if (!muted && !event.audio_url.empty())
            return event.audio_url;
    }
    return std::nullopt;
}

void Conversation::append_input(std::string_view text) {
    // One malformed sequence rejects the whole text and leaves input as it was.
    if (!text::is_valid_utf8(text))
        return;
    std::size_t count = text::char_count(input);
    std::size_t position = 0;
    while (position < text.size() && count < kMaxInputChars) {
        const std::size_t begin = position;
        const char32_t c = text::next_code_point(text, position);
        // position has already moved past the control character, so it is skipped and does not
        // count towards the limit.
        if (is_control(c))
            continue;
        input.append(text.substr(begin, position - begin));
        ++count;
    }
}

void Conversation::push_line(std::string line) {
    lines.push_back(std::move(line));
    while (lines.size() > kMaxLines)
        lines.pop_front();
}

void Conversation::invalidate() {
    awaiting.reset();
    utterance.reset();
    clip_total.reset();
    announced.clear();
    ++generation;
}

void Conversation::close() {
    target.reset();
    invalidate();
    input.clear();
    status.clear();
}

}  // namespace kovali::dialogue
