/*
 * Tracks one request at a time from start to outcome and holds the last view that passed its
 * checks. A request starts in `begin`, which arms the deadline, and ends through `tick` on expiry
 * or `feedback` on a matching reply. Both write the shared `status` and `failed`, while `view` is
 * replaced by an accepted, usable reply or dropped by `disconnect`. A player id has to be set
 * before `begin` succeeds.
 */
#include "kovali/homes/homes_state.hpp"

#include <cmath>
#include <utility>

namespace kovali {

namespace {

constexpr std::size_t kMessageChars = 512;
constexpr std::size_t kCodeChars = 64;

constexpr std::string_view kNoReply =
    "The server has not replied. Retry the same request or refresh; your last confirmed balance "
    "is shown.";
constexpr std::string_view kUnusable =
    "The housing reply was invalid or out of date. Refresh to check your records.";

// The first `count` code points of a text (every byte that does not continue a UTF-8 sequence
// starts one).
std::string first_chars(std::string_view text, std::size_t count) {
    // With `count` 2, "aéb" is cut before "b", giving three bytes; a text of exactly `count`
    // characters comes back whole.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

// Equal revisions pass, so a refresh that changed nothing is still taken; revisions of different
// worlds are not compared.
bool not_older(const HomeView& next, const std::optional<HomeView>& held) {
    return !held || next.world_id != held->world_id ||
           next.wallet_revision >= held->wallet_revision;
}

}  // namespace

std::string_view home_pending_text(HomeActionKind kind) {
    switch (kind) {
        case HomeActionKind::list:
            return "Refreshing confirmed wallet and homes\u2026";
        case HomeActionKind::buy:
            return "Recording your purchase\u2026";
        case HomeActionKind::set_primary:
            return "Updating your primary home\u2026";
        case HomeActionKind::return_home:
            return "Checking your home entrance\u2026";
    }
    return {};
}

bool HomesState::begin(HomeAction action, double now) {
    // All checks come before the first write, so a refusal leaves the state untouched.
    if (pending || !std::isfinite(now) || !player_id || !action.validate())
        return false;
    status = home_pending_text(action.action);
    last_request = action;
    pending = std::move(action);
    deadline = now + kHomeReplySeconds;
    return true;
}

void HomesState::tick(double now) {
    // A NaN `now` compares false and so never expires anything.
    if (!pending || !(now >= deadline))
        return;
    pending.reset();
    failed = true;
    status = kNoReply;
}

bool HomesState::feedback(std::uint32_t feedback_player, std::string_view request_id, bool accepted,
                          std::string_view code, std::string_view message,
                          std::string_view data_json, double now) {
    // Expiring first means a reply arriving at or after the deadline finds nothing pending.
    tick(now);
    if (!player_id || *player_id != feedback_player || !pending ||
        pending->request_id != request_id)
        return false;
    // Cleared before the outcome is known, so even an unusable reply lets a new request begin.
    pending.reset();
    if (!accepted) {
        failed = true;
        status = message.empty() ? "Housing request failed: " + first_chars(code, kCodeChars)
                                 : first_chars(message, kMessageChars);
        return true;
    }
    std::optional<HomeView> next;
    if (data_json.size() <= kMaxHomeReplyBytes) {
        if (auto read = kovali_gameplay::homes::read_view(data_json);
            read && read->validate() && not_older(*read, view))
            next = std::move(*read);
    }
    if (!next) {
        failed = true;
        status = kUnusable;
        return false;
    }
    // The notice is read here because the next line moves `next` away.
    status = message.empty() ? next->notice : first_chars(message, kMessageChars);
    view = std::move(next);
    failed = false;
    return true;
}

void HomesState::disconnect() {
    *this = HomesState{};
}

}  // namespace kovali
