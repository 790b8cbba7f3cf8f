/*
 * Runs city game rounds as a state machine whose phase moves only inside step, while answer
 * changes enrolment and queues travels between steps. On the schedule, advance walks Idle,
 * Announced, Enrollment, Countdown, Active, Resolution, Results and Reset, calling announce,
 * start_game and resolve on the way. Active ends when the game is over, not by the phase clock.
 * What a step gathers in a Sent is then copied into one frame for each member. kind_, round_id_
 * and joined_ belong to the current round and are cleared on the way back to Idle, so code that
 * dereferences kind_ must first know a round exists.
 */
#include "city_games.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/rules_voice.hpp"
#include "kovali/gameplay/show/sim.hpp"

namespace devserver {
namespace {

namespace gp = kovali_gameplay;
using protocol::ArcadeActionKind;
using protocol::RoundPhase;

constexpr std::uint64_t kNoticeDelayMs = 1000;

// The credits of a place: the winner most, every finisher something, the rest a little.
std::int64_t reward_for(const Standing& standing) {
    // Tested before the placement, so a player who did not finish gets 40 even when its placement
    // is 1.
    if (!standing.finished)
        return 40;
    switch (standing.placement) {
        case 1:
            return 300;
        case 2:
            return 200;
        case 3:
            return 150;
        default:
            return 100;
    }
}

// The centre is raised by 1 and the half height is 1.5, so a zone around a point at y 0 reaches
// from -0.5 to 2.5 and takes in the ground itself.
protocol::RoundZone zone(std::string id, std::int32_t kind, gp::Vec3 centre) {
    protocol::RoundZone z;
    z.id = std::move(id);
    z.kind = kind;
    z.center_x = centre.x;
    z.center_y = centre.y + 1.0f;
    z.center_z = centre.z;
    z.half_x = 3.0f;
    z.half_y = 1.5f;
    z.half_z = 3.0f;
    return z;
}

// The street point under the stage or course of a kind, where its venue stands.
gp::Vec3 venue_point(gp::Kind kind) {
    if (kind.is_classic())
        return kClassicOrigin;
    const gp::Vec3 o =
        kind.is_arena() ? gp::show::sim::Sim::kArenaOrigin : gp::show::sim::Sim::kOrigin;
    // The height of the stage is dropped, which puts the venue at street level.
    return {o.x, 0.0f, o.z};
}

}  // namespace

std::vector<protocol::EntityState> bot_entities(const GamesFrame& frame) {
    // An entity's position is its body's centre, 0.8 m above its feet.
    constexpr float kStandingHeight = 0.8f;
    std::vector<protocol::EntityState> out;
    for (const Place& place : frame.places) {
        // Places held by players are skipped because their own sessions draw them; an entity here
        // would show the same body twice.
        if (place.player)
            continue;
        protocol::EntityState bot;
        bot.id = place.id;
        bot.name = fmt::format("Bot {}", place.id);
        bot.transform = protocol::entity_state::Transform{
            place.feet.x, place.feet.y + kStandingHeight, place.feet.z, 0, 0, 0, 1, 1, 1, 1};
        // The model follows from the id alone, so a bot keeps its look from frame to frame: bot 4
        // gets the first model, bot 5 the second.
        bot.render = protocol::entity_state::Render{place.id % 2 == 0 ? "vrms/default_female1.vrm"
                                                                      : "vrms/default_female.vrm"};
        bot.animation_state = place.moving ? "Run" : "Idle";
        out.push_back(std::move(bot));
    }
    return out;
}

// forced_pending_ reads options_, not the parameter, which has been moved from by then. This
// relies on options_ being declared before forced_pending_ in the class, as members are
// initialised in that order.
CityGames::CityGames(GamesOptions options)
    : options_(std::move(options)), forced_pending_(options_.game.has_value()) {
    // Keeps at least one place and at most 16: a setting of 0 becomes 1 and 40 becomes 16.
    // Enrolment, the filling with bots and the remembered street positions all use this limit.
    options_.places = std::clamp<std::uint32_t>(options_.places, 1, 16);
}

bool CityGames::joined(std::uint32_t player) const {
    return std::ranges::find(joined_, player) != joined_.end();
}

std::string CityGames::title() const {
    return kind_ ? std::string(kind_->spec().title) : std::string();
}

// Picks from rounds_ before announce raises it. With rounds_ at 0, 1 and 2 it gives the first
// show, SkylineObby and the classic game of value 0; at 7, n is 2 and the remainder 1, so
// SkylineObby + 2. A round asked for through the options counts too, so the first scheduled round
// after it is an arena game.
gp::Kind CityGames::next_kind() {
    // Round by round a show, an arena game and a classic game, each family in catalogue order.
    const std::uint64_t n = rounds_ / 3;
    switch (rounds_ % 3) {
        case 0: {
            const auto shows = gp::show_kinds();
            return shows[n % shows.size()];
        }
        case 1:
            // The arena games wrap after 20 and the classic ones after 12. The result of
            // from_value is dereferenced unchecked, so each value in these ranges must name a
            // kind; change the numbers together with the catalogue.
            return *gp::Kind::from_value(static_cast<std::uint8_t>(gp::Kind::SkylineObby + n % 20));
        default:
            return *gp::Kind::from_value(static_cast<std::uint8_t>(n % 12));
    }
}

// Sets up a new round but leaves the phase alone. Callers call enter afterwards, so that the phase
// event already carries the new round id. Clearing joined_ here means players can only be enrolled
// after this call.
void CityGames::announce(gp::Kind kind, std::uint64_t seed) {
    kind_ = kind;
    seed_ = seed;
    // Raised before the id is made, so the first round is round-1. The count never goes back,
    // which keeps round ids, and the reward transactions built from them, distinct within one
    // host.
    ++rounds_;
    round_id_ = fmt::format("round-{}", rounds_);
    const gp::Vec3 at = venue_point(*kind_);
    // The zone centres lie 20 apart along z and each zone reaches 3 from its centre, which leaves
    // a gap of 14 between them.
    venue_ = {zone("start", protocol::ZoneKind::Start, at),
              zone("finish", protocol::ZoneKind::Finish, at + gp::Vec3{0.0f, 0.0f, 20.0f})};
    joined_.clear();
    results_.clear();
    announcement_ = 0;
    announcement_text_.clear();
    announcement_audio_url_.clear();
}

// The length of the current phase in ms. advance uses it to end the phases other than Active, and
// the round state and venue use it to tell the time left.
std::uint64_t CityGames::phase_length() const {
    const GamesSchedule& s = options_.schedule;
    switch (phase_) {
        case RoundPhase::Idle:
            return s.idle_ms;
        case RoundPhase::Announced:
            return s.announced_ms;
        case RoundPhase::Enrollment:
            return s.enrollment_ms;
        case RoundPhase::Countdown:
            // The rules' own countdown, when there are rules, wins over the schedule's. kind_ must
            // be set here, which holds because Countdown is entered only after announce.
            return options_.rules ? options_.rules->countdown_ms(*kind_) : s.countdown_ms;
        case RoundPhase::Active:
            // This length does not end the play; it only feeds the times shown to players. Without
            // a game it is 0.
            return game_ ? kind_->spec().duration_ms + 1000 : 0;
        case RoundPhase::Resolution:
            return s.resolution_ms;
        case RoundPhase::Results:
            return s.results_ms;
        default:
            return s.reset_ms;
    }
}

// Every phase change goes through here, so the revision rises and the phase clock restarts each
// time. The event takes the old phase before it is overwritten. It is sent only while there is a
// round id, so the id must be set before entering a round's first phase and cleared only after its
// last change.
void CityGames::enter(std::int32_t phase, Sent& sent) {
    protocol::RoundEvent event;
    event.round_id = round_id_;
    event.previous_phase = phase_;
    event.phase = phase;
    event.revision = ++revision_;
    phase_ = phase;
    phase_elapsed_ = 0;
    if (!round_id_.empty())
        sent.all.emplace_back(std::move(event));
}

// Builds the game from the enrolled players first, then fills the places left with bot ids from 2
// up, skipping ids already enrolled. With 4 places and player 3 enrolled the ids are 3, 2, 4, 5.
// The list is fixed from here on, which is why joining and leaving are refused after the countdown
// has begun.
void CityGames::start_game() {
    std::vector<std::uint32_t> ids = joined_;
    for (std::uint32_t id = 2; ids.size() < options_.places; ++id)
        if (!joined(id))
            ids.push_back(id);
    game_.emplace(*kind_, round_id_, seed_, std::move(ids), joined_);
    // Drops time left over from an earlier game, which would otherwise give this one an early
    // tick.
    since_tick_ = 0;
}

// Turns the final standings into results, pays the enrolled players and words the announcement. It
// needs a game that is over, and advance calls it just before entering Resolution. Bots get a
// result in the list, but no credits and no message.
void CityGames::resolve(HomeLedger& wallet, Sent& sent) {
    results_.clear();
    const std::vector<Standing> standings = game_->standings();
    for (const Standing& s : standings) {
        protocol::RoundResult r;
        r.round_id = round_id_;
        r.player_id = s.player_id;
        r.outcome =
            s.finished ? protocol::RoundOutcome::Finished : protocol::RoundOutcome::Eliminated;
        r.placement = s.placement;
        r.completion_ms = s.completion_ms;
        r.reason_code = s.reason;
        r.score_delta = s.score;
        r.score_total = s.score;
        if (joined(s.player_id)) {
            // The same round and player give the same transaction id, such as round-3-reward-2, so
            // the ledger can tell a repeated credit from a new one. Its replayed flag is passed
            // on, and newly_committed is the opposite of it.
            const std::string transaction = fmt::format("{}-reward-{}", round_id_, s.player_id);
            const HomeLedger::Credit paid = wallet.credit(s.player_id, transaction, reward_for(s));
            protocol::EconomyReward reward;
            reward.currency_code = "CREDITS";
            reward.gross_amount = paid.amount;
            reward.repeat_multiplier_basis_points = 10000;
            reward.net_amount = paid.amount;
            reward.balance = paid.balance;
            reward.transaction_id = transaction;
            reward.replayed = paid.replayed;
            reward.components.push_back({s.finished ? "PLACEMENT" : "PARTICIPATION", paid.amount});
            reward.wallet_revision = paid.wallet_revision;
            r.economy_reward = std::move(reward);
            // The event takes a copy of the result with the reward already in it; r itself is
            // moved into results_ only after this.
            protocol::RoundResultEvent event;
            event.result = r;
            event.newly_committed = !paid.replayed;
            sent.own.emplace_back(s.player_id, std::move(event));
        }
        results_.push_back(std::move(r));
    }
    // Takes the first standing as the winner, so it relies on the standings coming best first. If
    // that one did not finish, nobody won.
    const bool won = !standings.empty() && standings.front().finished;
    announcement_ = won ? 1 : 2;
    announcement_text_.clear();
    announcement_audio_url_.clear();
    if (won) {
        const std::uint32_t winner = standings.front().player_id;
        announcement_text_ =
            gp::winner_text(joined(winner) ? player_name(winner) : fmt::format("Bot {}", winner))
                .value_or("");
    }
    if (const auto spoken = options_.spoken_winners.find(announcement_text_);
        won && spoken != options_.spoken_winners.end())
        announcement_audio_url_ = "/public/audio/" + spoken->second;
}

// The enrolments of the round a test asked for are told once the game has had a second of
// updates: it takes feedback only for the player its updates name.
void CityGames::tell_enrolment(std::uint64_t dt_ms, HomeLedger& wallet, Sent& sent) {
    // Empty except after a round that was started with its players already enrolled; enrolments
    // made by request are answered directly by answer.
    if (notices_due_.empty())
        return;
    // The step that starts the round adds nothing here, as advance sets its time to 0. With steps
    // of 400 ms the notices go out on the third step after it, at 1200.
    notice_wait_ += dt_ms;
    if (notice_wait_ < kNoticeDelayMs)
        return;
    // Taking the list empties it, so each notice is sent once.
    for (const std::uint32_t player : std::exchange(notices_due_, {})) {
        protocol::ArcadeFeedback notice;
        notice.player_id = player;
        notice.accepted = true;
        notice.joined = joined(player);
        notice.round_id = round_id_;
        notice.code = "ENROLLED";
        notice.message = fmt::format("You are enrolled in {}.", title());
        notice.wallet_available = true;
        notice.balance = wallet.balance(player);
        notice.wallet_revision = wallet.wallet_revision(player);
        sent.own.emplace_back(player, std::move(notice));
    }
}

// One step of the state machine, in a fixed order: start a round asked for, tell its enrolments,
// tick the game, close the joining early, then let the phase clock run. Ticking comes before the
// phase loop, so a game that has just become Active gets its first tick in the next step.
void CityGames::advance(std::uint64_t dt_ms, std::span<const GamesMember> members,
                        HomeLedger& wallet, Sent& sent) {
    // The round waits for the first step with a player in the world, since with no members there
    // would be nobody to enrol.
    if (forced_pending_ && !members.empty()) {
        forced_pending_ = false;
        // Replaces the schedule for good, so the rounds that follow this one use it too.
        options_.schedule = options_.with_set_lengths(GamesSchedule::fast());
        announce(*gp::Kind::from_id(*options_.game), options_.seed);
        if (options_.announce_game) {
            enter(RoundPhase::Announced, sent);
        } else {
            // The round a test asked for: the players in the world enrolled at once, the
            // countdown running.
            for (const GamesMember& member : members)
                if (joined_.size() < options_.places)
                    joined_.push_back(member.id);
            start_game();
            enter(RoundPhase::Countdown, sent);
            notices_due_ = joined_;
            notice_wait_ = 0;
        }
        // The time of this step passed before the round began, so it must not shorten the first
        // phase.
        dt_ms = 0;
    }
    if (forced_pending_)
        return;  // the schedule waits for the round a test asked for
    phase_elapsed_ += dt_ms;
    tell_enrolment(dt_ms, wallet, sent);
    if (phase_ == RoundPhase::Active && game_) {
        // Only enrolled players who are in the world give input. An enrolled player missing from
        // members has no mover in these ticks.
        std::vector<Mover> movers;
        for (const GamesMember& member : members)
            if (joined(member.id))
                movers.push_back({member.id, member.input.move_x, member.input.move_z,
                                  member.reported, member.input.jump});
        // Game time runs in whole ticks and the rest is kept for the next step. If a tick were 50
        // ms, a step of 120 would run two and keep 20. The over test stops a long step from
        // ticking past the end.
        since_tick_ += dt_ms;
        while (since_tick_ >= GameRound::kTickMs && !game_->over()) {
            since_tick_ -= GameRound::kTickMs;
            game_->tick(movers);
        }
        // Bounded by the play's clock: the round is over once it has run out.
        if (std::exchange(end_play_, false))
            while (!game_->over())
                game_->tick(movers);
        if (game_->over()) {
            resolve(wallet, sent);
            enter(RoundPhase::Resolution, sent);
        }
    }
    // Taken after the play has been handled and before the phase loop, so it speaks of the phase
    // this step found or has just entered.
    const bool joining = phase_ == RoundPhase::Announced || phase_ == RoundPhase::Enrollment;
    // The flag is taken first in the condition, so a request that comes too late is cleared and
    // cannot close the joining of a later round. Enough enrolled players start the round early
    // only in Enrollment, not while it is still Announced.
    if ((std::exchange(end_joining_, false) && joining) ||
        (phase_ == RoundPhase::Enrollment && options_.start_when_joined &&
         joined_.size() >= *options_.start_when_joined)) {
        start_game();
        enter(RoundPhase::Countdown, sent);
    }
    // A loop, because one long step may pass several phases. Active is left out, as only the
    // game's end leaves it.
    while (phase_ != RoundPhase::Active && phase_elapsed_ >= phase_length()) {
        // Must be worked out before enter changes the phase and zeroes the clock. With a phase of
        // 5000 ms and 5200 elapsed, 200 carry over into the next one, so the schedule does not
        // drift with the step size.
        const std::uint64_t carried = phase_elapsed_ - phase_length();
        switch (phase_) {
            case RoundPhase::Idle:
                // Both arguments are worked out before announce raises rounds_, so the first
                // scheduled round plays with the seed from the options, the next with that plus 1,
                // and so on.
                announce(next_kind(), options_.seed + rounds_);
                enter(RoundPhase::Announced, sent);
                break;
            case RoundPhase::Announced:
                enter(RoundPhase::Enrollment, sent);
                break;
            case RoundPhase::Enrollment:
                start_game();
                enter(RoundPhase::Countdown, sent);
                break;
            case RoundPhase::Countdown:
                enter(RoundPhase::Active, sent);
                break;
            case RoundPhase::Resolution:
                enter(RoundPhase::Results, sent);
                break;
            case RoundPhase::Results:
                enter(RoundPhase::Reset, sent);
                break;
            default:
                // Each player back where it stood before the venue or the stage took it.
                for (const auto& [player, at] : std::exchange(before_, {}))
                    if (joined(player))
                        sent.moves.emplace_back(player, at);
                // On a stage or course the body was taken off the street, so an enrolled player
                // with no remembered place still needs one. It is put 4 from the start zone's
                // centre, just outside the zone's reach of 3.
                if (game_ && game_->embodied())
                    for (const std::uint32_t player : joined_)
                        if (std::ranges::find(sent.moves, player,
                                              &std::pair<std::uint32_t, gp::Vec3>::first) ==
                            sent.moves.end())
                            sent.moves.emplace_back(player, gp::Vec3{venue_.start.center_x, 0.0f,
                                                                     venue_.start.center_z + 4.0f});
                // Comes before the round id is cleared, or the change back to Idle would go
                // unannounced. The game and the enrolments are dropped only now because the moves
                // above still read them.
                enter(RoundPhase::Idle, sent);
                game_.reset();
                joined_.clear();
                round_id_.clear();
                kind_.reset();
                break;
        }
        // Puts back the time enter has zeroed. The play starts at 0 instead, since its time comes
        // from the game's ticks.
        phase_elapsed_ = phase_ == RoundPhase::Active ? 0 : carried;
    }
}

// Travels are taken first, street positions remembered around advance, and the frames built last,
// so that each frame shows the state after this step.
std::vector<GamesFrame> CityGames::step(std::uint64_t dt_ms, std::span<const GamesMember> members,
                                        HomeLedger& wallet) {
    Sent sent;
    sent.moves = std::exchange(travel_, {});
    // Keeps only the first position for each player until Reset takes the list. A second travel,
    // or a later step on the stage, must not replace the street position the player is to return
    // to. The height is set to 0 as the reported one is above the feet.
    const auto remember = [&](const GamesMember& member) {
        if (before_.size() < options_.places &&
            std::ranges::find(before_, member.id, &std::pair<std::uint32_t, gp::Vec3>::first) ==
                before_.end())
            before_.emplace_back(member.id, gp::Vec3{member.reported.x, 0.0f, member.reported.z});
    };
    for (const GamesMember& member : members)
        if (std::ranges::find(sent.moves, member.id, &std::pair<std::uint32_t, gp::Vec3>::first) !=
            sent.moves.end())
            remember(member);
    // Travellers are remembered before this call. Players of an embodied game are remembered after
    // it, because the game may start inside it; in that step their reported position is still the
    // one from before the stage.
    advance(dt_ms, members, wallet, sent);
    for (const GamesMember& member : members)
        if (game_ && game_->embodied() && joined(member.id))
            remember(member);

    GamesFrame shared;
    if (game_) {
        shared.places = game_->places();
        shared.view_json = game_->view_json();
    }
    // round_state dereferences kind_, so it may be called only while a round exists.
    if (!round_id_.empty())
        shared.round = round_state();
    shared.venue = venue();
    std::vector<GamesFrame> frames;
    frames.reserve(members.size());
    for (const GamesMember& member : members) {
        GamesFrame frame = shared;
        // Messages for everyone come before the player's own, so the change to Resolution reaches
        // a player ahead of its result.
        frame.messages = sent.all;
        for (const auto& [player, message] : sent.own)
            if (player == member.id)
                frame.messages.push_back(message);
        // The last move for a player wins. A return home, added during advance, therefore
        // overrides a travel taken at the start of the same step.
        for (const auto& [player, to] : sent.moves)
            if (player == member.id)
                frame.move_player = to;
        if (game_ && joined(member.id) && game_->embodied())
            for (const Place& place : frame.places)
                if (place.id == member.id)
                    frame.player_feet = place.feet;
        frames.push_back(std::move(frame));
    }
    return frames;
}

protocol::RoundState CityGames::round_state() const {
    protocol::RoundState r;
    r.round_id = round_id_;
    r.game_id = std::string(kind_->spec().id);
    r.title = title();
    r.phase = phase_;
    r.revision = revision_;
    // During the play the times come from the game's own clock, which moves in ticks; in other
    // phases they come from the phase clock.
    r.phase_elapsed_ms = phase_ == RoundPhase::Active && game_ ? game_->elapsed() : phase_elapsed_;
    r.phase_remaining_ms = phase_ == RoundPhase::Active && game_
                               ? game_->remaining()
                               : gp::saturating_sub(phase_length(), phase_elapsed_);
    if (game_) {
        // Once the game exists its ids are listed, bots included. Before that only the enrolled
        // players are known, as the branch below shows.
        for (const std::uint32_t id : game_->ids()) {
            protocol::RoundParticipant p;
            p.player_id = id;
            const std::uint8_t state = game_->state_of(id);
            // Relies on the phase values rising in round order: during the countdown the game
            // already exists, but its players still count as enrolled. Afterwards state 1 is
            // finished, 2 eliminated and the rest active.
            p.status = phase_ < RoundPhase::Active ? protocol::ParticipantStatus::Enrolled
                       : state == 1                ? protocol::ParticipantStatus::Finished
                       : state == 2                ? protocol::ParticipantStatus::Eliminated
                                                   : protocol::ParticipantStatus::Active;
            // results_ stays empty until resolve has run, so order, time and reason appear only
            // after the play.
            for (const protocol::RoundResult& result : results_)
                if (result.player_id == id) {
                    p.finish_order = result.placement;
                    p.completion_ms = result.completion_ms;
                    p.reason_code = result.reason_code;
                }
            r.participants.push_back(std::move(p));
        }
    } else {
        for (const std::uint32_t player : joined_)
            r.participants.push_back({player, protocol::ParticipantStatus::Enrolled, {}, 0, 0});
    }
    // Every player sees the signal, enrolled or not.
    if (const std::optional<Signal> signal =
            phase_ == RoundPhase::Active && game_ ? game_->signal() : std::nullopt) {
        r.signal = signal->green ? protocol::SignalKind::Move : protocol::SignalKind::Freeze;
        r.signal_revision = signal->revision;
        r.signal_remaining_ms = signal->remaining_ms;
    }
    r.zones = {venue_.start, venue_.finish};
    r.results = results_;
    r.announcement = announcement_;
    r.announcement_text = announcement_text_;
    r.announcement_audio_url = announcement_audio_url_;
    return r;
}

protocol::ArcadeVenue CityGames::venue() const {
    protocol::ArcadeVenue v;
    v.scheduled = true;
    v.capacity = options_.places;
    // Between rounds there is no kind or title to show, only the time until the next announcement.
    if (round_id_.empty()) {
        v.next_event_in_ms = gp::saturating_sub(phase_length(), phase_elapsed_);
        return v;
    }
    v.enabled = phase_ >= RoundPhase::Announced && phase_ <= RoundPhase::Results;
    v.game_id = std::string(kind_->spec().id);
    v.title = title();
    v.start = venue_.start;
    v.finish = venue_.finish;
    v.joined_players = static_cast<std::uint32_t>(joined_.size());
    // During the play this counts down the phase length, not the game's clock, and stops at 0
    // rather than wrapping round.
    v.next_event_in_ms = gp::saturating_sub(phase_length(), phase_elapsed_);
    v.announcement = fmt::format("{} is on: join the round at the city venue.", title());
    return v;
}

// Reads joined_ as it is at the call, so answer must change the enrolment first: the reply to a
// join then says joined and names the round, the reply to a leave does neither.
protocol::ArcadeFeedback CityGames::reply(std::uint32_t player,
                                          const protocol::ArcadeAction& action,
                                          const HomeLedger& wallet, bool accepted, std::string code,
                                          std::string message) const {
    protocol::ArcadeFeedback f;
    f.player_id = player;
    f.request_id = action.request_id;
    f.accepted = accepted;
    f.code = std::move(code);
    f.message = std::move(message);
    f.balance = wallet.balance(player);
    f.wallet_available = true;
    f.wallet_revision = wallet.wallet_revision(player);
    f.joined = joined(player);
    f.round_id = f.joined ? round_id_ : std::string();
    return f;
}

// Checks run from general to particular. A status needs no round, other actions must name the
// current one, and join, leave and travel are settled in the switch. Play falls through it to the
// checks at the end.
protocol::ArcadeFeedback CityGames::answer(std::uint32_t player,
                                           const protocol::ArcadeAction& action,
                                           HomeLedger& wallet) {
    const bool enrolled = joined(player);
    const std::int32_t kind = action.action;
    if (kind == ArcadeActionKind::ArcadeActionStatus) {
        if (round_id_.empty())
            return reply(player, action, wallet, true, "STATUS",
                         "No city game right now. Wait for the next announcement.");
        return reply(player, action, wallet, true, "STATUS",
                     enrolled ? fmt::format("You are enrolled in {}.", title())
                              : fmt::format("{} is on. You are not enrolled.", title()));
    }
    if (kind != ArcadeActionKind::ArcadeActionJoin && kind != ArcadeActionKind::ArcadeActionLeave &&
        kind != ArcadeActionKind::ArcadeActionPlay && kind != ArcadeActionKind::ArcadeActionTravel)
        return reply(player, action, wallet, false, "INVALID_ACTION", "That request is not known.");
    // The id must match the current round, so a late request meant for an earlier round cannot
    // enrol the player in this one.
    if (round_id_.empty() || action.round_id != round_id_)
        return reply(player, action, wallet, false, "ROUND_NOT_FOUND",
                     "That round is not running.");
    const bool open = phase_ == RoundPhase::Announced || phase_ == RoundPhase::Enrollment;
    switch (kind) {
        case ArcadeActionKind::ArcadeActionJoin:
            // Asked before whether joining is open, so a repeated join is accepted without a
            // second entry, even during the countdown or the play.
            if (enrolled)
                return reply(player, action, wallet, true, "ALREADY_ENROLLED",
                             fmt::format("You are already enrolled in {}.", title()));
            if (!open)
                return reply(player, action, wallet, false, "JOINING_CLOSED",
                             "Joining is closed for this round.");
            if (joined_.size() >= options_.places)
                return reply(player, action, wallet, false, "ROUND_FULL",
                             "Every place in this round is taken.");
            joined_.push_back(player);
            // Enrolment changes no phase, so the revision is raised here for clients to see that
            // the round state is new.
            ++revision_;
            // The client keeps this line until the round changes, so it must stay true through
            // the countdown, the play and the results.
            return reply(player, action, wallet, true, "ENROLLED",
                         fmt::format("You are enrolled in {}.", title()));
        case ArcadeActionKind::ArcadeActionLeave:
            if (!enrolled)
                return reply(player, action, wallet, false, "NOT_ENROLLED",
                             "You are not enrolled in this round.");
            if (!open)
                return reply(player, action, wallet, false, "LEAVING_CLOSED",
                             "The round has started; you can no longer leave it.");
            std::erase(joined_, player);
            ++revision_;
            return reply(player, action, wallet, true, "LEFT",
                         fmt::format("You left {}.", title()));
        case ArcadeActionKind::ArcadeActionTravel:
            if (game_ && game_->embodied() && enrolled)
                return reply(player, action, wallet, false, "ROUND_RUNNING",
                             "You are on the stage; the round is under way.");
            // Keeps one travel for each player, the latest; the next step carries it out.
            std::erase_if(travel_, [&](const auto& t) { return t.first == player; });
            travel_.emplace_back(player,
                                 gp::Vec3{venue_.start.center_x, 0.0f, venue_.start.center_z});
            return reply(player, action, wallet, true, "TRAVELLING", "On your way to the venue.");
        default:
            break;
    }
    if (!enrolled)
        return reply(player, action, wallet, false, "NOT_ENROLLED",
                     "You are not enrolled in this round.");
    if (phase_ != RoundPhase::Active || !game_)
        return reply(player, action, wallet, false, "ROUND_NOT_ACTIVE",
                     "The round is not running yet.");
    // Shows take their input from the movers in advance, so a play action has no part in them.
    if (game_->kind().is_show())
        return reply(player, action, wallet, false, "MOVEMENT_GAME",
                     "This game is played by moving.");
    // The rules decide whether the input counts. A refusal carries their own error as the reply's
    // code.
    const auto played = game_->act(player, action.input);
    if (!played)
        return reply(player, action, wallet, false, std::string(played.error()),
                     "That input does not count here.");
    return reply(player, action, wallet, true, "INPUT_ACCEPTED", "Input received.");
}

}  // namespace devserver
