/*
 * Keeps at most one bubble per id, each with the time it ends. A spoken line replaces whatever its
 * id had, while a typing mark gives way to a spoken line that is still showing. The clock comes in
 * from the caller and no bubble leaves on its own, so prune has to be called.
 */
#include "kovali/chat/bubbles.hpp"

#include <algorithm>
#include <iterator>

#include "chars.hpp"
#include "kovali/text/chars.hpp"

namespace kovali::chat_state {
namespace {

constexpr std::size_t kCutChars = 157;
constexpr double kBaseSeconds = 4.0;
constexpr double kSecondsPerChar = 0.05;
constexpr double kMaxSeconds = 12.0;

}  // namespace

void Bubbles::say(std::uint32_t id, std::string_view speaker, std::string_view text, double now) {
    const std::size_t n = text::char_count(text);
    std::string shown(text);
    if (n > kMaxChars)
        shown = std::string(text::first_chars(text, kCutChars)) + "...";
    // The whole text counts here, not the cut one: 20 characters give 4 + 0.05 * 20 = 5 seconds,
    // and from 160 on the 12 second cap holds.
    const double seconds =
        std::min(kBaseSeconds + kSecondsPerChar * static_cast<double>(n), kMaxSeconds);
    bubbles_[id] = Bubble{std::string(speaker), std::move(shown), now + seconds, false};
}

void Bubbles::typing(std::uint32_t id, std::string_view speaker, double now) {
    auto found = bubbles_.find(id);
    if (found != bubbles_.end() && !found->second.typing && found->second.until > now)
        return;
    bubbles_[id] = Bubble{std::string(speaker), "...", now + kTypingSeconds, true};
}

void Bubbles::idle(std::uint32_t id) {
    auto found = bubbles_.find(id);
    if (found != bubbles_.end() && found->second.typing)
        bubbles_.erase(found);
}

void Bubbles::prune(double now) {
    std::erase_if(bubbles_, [now](const auto& entry) { return !(entry.second.until > now); });
}

void Bubbles::clear() {
    bubbles_.clear();
}

}  // namespace kovali::chat_state
