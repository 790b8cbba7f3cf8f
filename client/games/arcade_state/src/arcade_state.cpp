/*
 * Mirrors one city-game round for the local player and folds in what the server reports about it.
 * observe() replaces the round and venue, then passes the results to apply_result(); feedback()
 * settles the request that begin() left pending. Both routes offer balances to offer_wallet(),
 * where the revision decides which one stands. tick() must run regularly, as it starts and ends
 * the reward notice and gives up on a request past its deadline. The remaining methods answer
 * questions from this state without changing it.
 */
#include "kovali/games/arcade_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kovali/gameplay/kind.hpp"
#include "texts.hpp"

namespace kovali {

namespace {

using protocol::RoundPhase;

// The answer code on which feedback() forgets the wallet balance.
constexpr std::string_view wallet_unavailable = "WALLET_UNAVAILABLE";
constexpr std::string_view no_reply = "The server did not reply. Refresh or try again.";

// Centres must be finite and within 100000 either way, half sizes must also be above 0. A NaN
// fails isfinite, so it cannot reach the distance and start-box sums made from these zones.
bool zone_sound(const protocol::RoundZone& zone) {
    const auto centre = [](float v) { return std::isfinite(v) && std::fabs(v) < 100000.0F; };
    const auto half = [&](float v) { return centre(v) && v > 0.0F; };
    return centre(zone.center_x) && centre(zone.center_y) && centre(zone.center_z) &&
           half(zone.half_x) && half(zone.half_y) && half(zone.half_z);
}

// An enabled venue is kept only when the games can place it; a disabled one as given.
bool venue_sound(const protocol::ArcadeVenue& venue) {
    // A disabled venue may lack a start or finish, so readers have to test `enabled` and the
    // optional zone before using it.
    if (!venue.enabled)
        return true;
    return venue.capacity >= 1 && venue.capacity <= 64 && venue.start && venue.finish &&
           zone_sound(*venue.start) && zone_sound(*venue.finish);
}

// Cuts a list to its first `count` entries. The size test matters because resize() on a shorter
// list would pad it with default entries.
template <class T>
void keep_first(std::vector<T>& items, std::size_t count) {
    if (items.size() > count)
        items.resize(count);
}

// The status line while a request is out, by action kind: 1 joins, 2 leaves, 4 sends input; other
// kinds read as a refresh.
std::string_view begin_status(std::uint32_t kind) {
    switch (kind) {
        case 1:
            return "Joining\u2026";
        case 2:
            return "Leaving\u2026";
        case 4:
            return "Sending your input\u2026";
        default:
            return "Refreshing wallet and game status\u2026";
    }
}

}  // namespace

// Rounds down, so 1.2345 s gives 1234. Negative values give 0.
std::uint64_t whole_ms(double seconds) {
    const double ms = std::floor(seconds * 1000.0);
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(ms > 0.0))
        return 0;
    // As a double this literal is 2^64, the first value the cast below could not hold, so anything
    // from there on saturates.
    if (ms >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ms);
}

// Returns true when the id was already remembered. Two maps are kept in step: id to stamp for the
// lookup, stamp to id for finding the oldest. Each call takes a new stamp, so a repeated id counts
// as recent again.
bool SeenRewards::insert(std::string_view id) {
    const std::uint64_t stamp = ++clock_;
    if (auto found = stamps_.find(std::string(id)); found != stamps_.end()) {
        // The node is taken out and given a new key because a key cannot be changed in place; both
        // maps must end up with the same stamp.
        auto node = by_stamp_.extract(found->second);
        node.key() = stamp;
        by_stamp_.insert(std::move(node));
        found->second = stamp;
        return true;
    }
    // Room is made just for a new id: the entry with the lowest stamp leaves both maps, which
    // keeps them at `capacity` at most.
    if (stamps_.size() >= capacity) {
        const auto oldest = by_stamp_.begin();
        stamps_.erase(oldest->second);
        by_stamp_.erase(oldest);
    }
    stamps_.emplace(std::string(id), stamp);
    by_stamp_.emplace(stamp, std::string(id));
    return false;
}

bool SeenRewards::contains(std::string_view id) const {
    return stamps_.contains(std::string(id));
}

// Takes a balance when its revision is newer, or equal without contradicting the known balance.
// With revision 7 and balance 500 held, (7, 600) and (6, 900) are ignored and (8, 450) is taken. A
// negative balance is refused.
void ArcadeState::offer_wallet(std::int64_t balance, std::uint64_t revision) {
    if (balance < 0)
        return;
    const bool newer = revision > wallet_revision;
    const bool same = revision == wallet_revision && (!wallet || *wallet == balance);
    if (newer || same) {
        wallet = balance;
        wallet_revision = revision;
    }
}

// Replaces the mirror with a new observation. A lower revision of the same round is dropped whole,
// and since `observed_at` then stays put, the data goes on ageing.
void ArcadeState::observe(const protocol::RoundState* round_state,
                          const protocol::ArcadeVenue* given_venue,
                          std::optional<std::uint32_t> player, double now) {
    if (round_state && round_state->round_id == round.round_id &&
        round_state->revision < round.revision)
        return;
    // Only an observation by the same known player may announce rewards.
    const bool notify = local_player && player && *player == *local_player;
    // Another or no player wipes the state. `notify` is worked out above this because disconnect()
    // also clears `local_player`.
    if (local_player && (!player || *player != *local_player))
        disconnect();
    // What belonged to the previous round goes: its view, result, open request and status.
    // `joined` is left to the grace check below.
    if (!round_state || round_state->round_id != round.round_id) {
        view.reset();
        last_result.reset();
        pending.reset();
        status.clear();
    }
    local_player = player;
    observed_at = now;

    if (given_venue && venue_sound(*given_venue))
        venue = *given_venue;
    else
        venue.reset();

    // Without a round the mirror falls back to a default one; the lists are then cut to their
    // limits before anything reads them.
    round = round_state ? *round_state : protocol::RoundState{};
    keep_first(round.participants, max_participants);
    keep_first(round.results, max_results);
    keep_first(round.zones, max_zones);

    // A join answer can arrive before the mirror shows its round. So enrolment ends on another
    // round or the Idle phase, but until the joined round has been seen once, it also has to
    // outlast `join_grace_s`.
    if (joined) {
        if (round.round_id == joined_round)
            joined_confirmed = true;
        const bool still_shown = round.round_id == joined_round && round.phase != RoundPhase::Idle;
        if (!still_shown && (joined_confirmed || now - joined_at > join_grace_s)) {
            joined = false;
            joined_round.clear();
        }
    }

    // Comes last because apply_result() compares each entry with the round and player set above.
    for (const protocol::RoundResult& entry : round.results)
        apply_result(entry, notify);
}

// Applies an answer in stages: whether it concerns this player and request, then status and
// wallet, then enrolment if it was accepted.
void ArcadeState::feedback(const protocol::ArcadeFeedback& answer, double now) {
    if (!local_player || *local_player != answer.player_id)
        return;
    // An answer that carries a request id must match the open request; one without an id passes
    // and leaves `pending` alone.
    if (!answer.request_id.empty() && (!pending || pending->request_id != answer.request_id))
        return;
    // A join confirmed for a round other than the mirrored one changes nothing. `pending` stays
    // open, so tick() can still time it out.
    if (answer.accepted && answer.joined && !round.round_id.empty() &&
        answer.round_id != round.round_id)
        return;
    if (!answer.request_id.empty())
        pending.reset();
    status = arcade_texts::first_chars(answer.message, max_message_chars);
    // `wallet_revision` is kept, so a later offer of the same revision can fill the empty wallet
    // but an older one cannot.
    if (answer.code == wallet_unavailable)
        wallet.reset();
    if (answer.wallet_available && answer.balance >= 0)
        offer_wallet(answer.balance, answer.wallet_revision);
    // A refusal leaves an existing enrolment as it was.
    if (!answer.accepted)
        return;
    joined = answer.joined;
    if (joined) {
        joined_round = answer.round_id;
        joined_at = now;
        // Confirmed at once when the mirror already shows the round; otherwise observe() confirms
        // it later.
        joined_confirmed = round.round_id == joined_round;
    } else {
        joined_round.clear();
        joined_confirmed = false;
    }
}

// Runs again for the same result on every observation that still lists it, so the reward's
// transaction id is what keeps it from being announced twice.
void ArcadeState::apply_result(const protocol::RoundResult& entry, bool notify) {
    if (!local_player || *local_player != entry.player_id || entry.round_id != round.round_id)
        return;
    // Stored even without a reward, which lets the wallet text say the reward is pending.
    last_result = entry;
    if (!entry.economy_reward)
        return;
    const protocol::EconomyReward& paid = *entry.economy_reward;
    // An id too long to remember could be paid again and again: it pays nothing here.
    if (paid.transaction_id.empty() || paid.transaction_id.size() > SeenRewards::max_id_bytes)
        return;
    // Remembered whether or not a notice follows, so a reward first met without `notify` is not
    // announced later.
    const bool seen = seen_rewards.insert(paid.transaction_id);
    // A known reward has nothing to add unless the balance was lost; then it goes on to restore
    // the wallet, and `seen` still holds back the notice.
    if (seen && wallet)
        return;
    // Must be judged before offer_wallet(), which moves the wallet to this very revision and
    // balance.
    const bool fresh =
        paid.wallet_revision > wallet_revision ||
        (paid.wallet_revision == wallet_revision && (!wallet || *wallet == paid.balance));
    offer_wallet(paid.balance, paid.wallet_revision);
    if (!notify || seen || !fresh || paid.replayed)
        return;
    std::string title = round.title;
    if (title.empty()) {
        const auto kind = kovali_gameplay::Kind::from_id(round.game_id);
        title = kind ? std::string(kind->spec().title) : std::string("City game");
    }
    const bool won = entry.outcome == protocol::RoundOutcome::Finished && entry.placement == 1;
    if (auto notice = RewardNotification::create(paid.net_amount, paid.balance,
                                                 paid.wallet_revision, title, won))
        reward = std::move(*notice);
}

// Builds the action to send and opens the wait for its answer. One request is tracked at a time: a
// second call replaces `pending`, and feedback() then ignores an answer to the first.
protocol::ArcadeAction ArcadeState::begin(std::uint32_t kind, std::string request_id, double now) {
    protocol::ArcadeAction action;
    action.action = static_cast<std::int32_t>(kind);
    action.request_id = request_id;
    // Leaving names the round that was joined, even if the mirror has moved on to another.
    action.round_id = kind == 2 && !joined_round.empty() ? joined_round : round.round_id;
    pending = Pending{std::move(request_id), now + reply_limit_s, kind};
    status = begin_status(kind);
    return action;
}

// The notice's time runs from the first tick that sees it, not from its creation, so it gets its
// full `notice_s` from then.
void ArcadeState::tick(double now) {
    if (reward) {
        if (!reward->shown_at)
            reward->shown_at = now;
        if (now - *reward->shown_at >= notice_s)
            reward.reset();
    }
    if (pending && now >= pending->deadline) {
        pending.reset();
        status = no_reply;
    }
}

// Back to defaults except for the seen rewards, so one paid earlier is not announced again after
// reconnecting. They are moved out first because the assignment overwrites every member.
void ArcadeState::disconnect() {
    SeenRewards kept = std::move(seen_rewards);
    *this = ArcadeState{};
    seen_rewards = std::move(kept);
}

// Never negative, even if `now` lies before the observation.
double ArcadeState::age(double now) const {
    return std::max(now - observed_at, 0.0);
}

// Points into `round.participants`, so it must not be held across observe(). Null when the player
// is unknown or not in the kept part of the list.
const protocol::RoundParticipant* ArcadeState::participant() const {
    if (!local_player)
        return nullptr;
    const auto found = std::ranges::find(round.participants, *local_player,
                                         &protocol::RoundParticipant::player_id);
    return found == round.participants.end() ? nullptr : &*found;
}

// The local player's entry in the game view; the pointer is void once the view is replaced or
// reset.
const kovali_gameplay::Progress* ArcadeState::progress() const {
    if (!view || !local_player)
        return nullptr;
    const auto found =
        std::ranges::find(view->players, *local_player, &kovali_gameplay::Progress::player_id);
    return found == view->players.end() ? nullptr : &*found;
}

// Which keys count now: none unless enrolled in an active round. A participant status above Active
// also ends input, while a player not listed yet may still play.
InputMode ArcadeState::input_mode() const {
    if (!joined || round.phase != RoundPhase::Active)
        return {};
    if (const protocol::RoundParticipant* self = participant();
        self && self->status > protocol::ParticipantStatus::Active)
        return {};
    const std::string_view id = round.game_id;
    if (id == "memory_circuit")
        return InputMode::code(5);
    if (id == "code_breaker")
        return InputMode::code(4);
    if (id == "pulse_timing" || id == "courier_dash" || id == "team_relay")
        return InputMode::press();
    if (id == "rhythm_steps")
        return InputMode::step();
    return {};
}

}  // namespace kovali
