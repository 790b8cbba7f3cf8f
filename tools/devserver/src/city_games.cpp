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
    return {o.x, 0.0f, o.z};
}

std::string display_name(std::uint32_t id, std::uint32_t player) {
    return id == player ? std::string("Player") : fmt::format("Bot {}", id);
}

}  // namespace

std::vector<protocol::EntityState> bot_entities(const GamesFrame& frame, std::uint32_t player) {
    // An entity's position is its body's centre, 0.8 m above its feet.
    constexpr float kStandingHeight = 0.8f;
    std::vector<protocol::EntityState> out;
    for (const Place& place : frame.places) {
        if (place.id == player)
            continue;
        protocol::EntityState bot;
        bot.id = place.id;
        bot.name = display_name(place.id, player);
        bot.transform = protocol::entity_state::Transform{
            place.feet.x, place.feet.y + kStandingHeight, place.feet.z, 0, 0, 0, 1, 1, 1, 1};
        bot.render = protocol::entity_state::Render{place.id % 2 == 0 ? "vrms/default_female1.vrm"
                                                                      : "vrms/default_female.vrm"};
        bot.animation_state = place.moving ? "Run" : "Idle";
        out.push_back(std::move(bot));
    }
    return out;
}

CityGames::CityGames(GamesOptions options, std::uint32_t player)
    : options_(std::move(options)), player_(player), forced_pending_(options_.game.has_value()) {
    options_.places = std::clamp<std::uint32_t>(options_.places, 1, 16);
}

std::string CityGames::title() const {
    return kind_ ? std::string(kind_->spec().title) : std::string();
}

gp::Kind CityGames::next_kind() {
    // Round by round a show, an arena game and a classic game, each family in catalogue order.
    const std::uint64_t n = rounds_ / 3;
    switch (rounds_ % 3) {
        case 0: {
            const auto shows = gp::show_kinds();
            return shows[n % shows.size()];
        }
        case 1:
            return *gp::Kind::from_value(static_cast<std::uint8_t>(gp::Kind::SkylineObby + n % 20));
        default:
            return *gp::Kind::from_value(static_cast<std::uint8_t>(n % 12));
    }
}

void CityGames::announce(gp::Kind kind, std::uint64_t seed) {
    kind_ = kind;
    seed_ = seed;
    ++rounds_;
    round_id_ = fmt::format("round-{}", rounds_);
    const gp::Vec3 at = venue_point(*kind_);
    venue_ = {zone("start", protocol::ZoneKind::Start, at),
              zone("finish", protocol::ZoneKind::Finish, at + gp::Vec3{0.0f, 0.0f, 20.0f})};
    joined_ = false;
    results_.clear();
    announcement_ = 0;
    announcement_text_.clear();
    announcement_audio_url_.clear();
}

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
            return options_.rules ? options_.rules->countdown_ms(*kind_) : s.countdown_ms;
        case RoundPhase::Active:
            return game_ ? kind_->spec().duration_ms + 1000 : 0;
        case RoundPhase::Resolution:
            return s.resolution_ms;
        case RoundPhase::Results:
            return s.results_ms;
        default:
            return s.reset_ms;
    }
}

void CityGames::enter(std::int32_t phase, GamesFrame& frame) {
    protocol::RoundEvent event;
    event.round_id = round_id_;
    event.previous_phase = phase_;
    event.phase = phase;
    event.revision = ++revision_;
    phase_ = phase;
    phase_elapsed_ = 0;
    if (!round_id_.empty())
        frame.messages.emplace_back(std::move(event));
}

void CityGames::start_game() {
    std::vector<std::uint32_t> ids;
    if (joined_)
        ids.push_back(player_);
    for (std::uint32_t id = 2; ids.size() < options_.places; ++id)
        if (id != player_)
            ids.push_back(id);
    game_.emplace(*kind_, round_id_, seed_, std::move(ids),
                  joined_ ? std::optional(player_) : std::nullopt);
    since_tick_ = 0;
}

void CityGames::resolve(HomeLedger& wallet, GamesFrame& frame) {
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
        if (s.player_id == player_ && joined_) {
            const std::string transaction = fmt::format("{}-reward-{}", round_id_, player_);
            const HomeLedger::Credit paid = wallet.credit(player_, transaction, reward_for(s));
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
            protocol::RoundResultEvent event;
            event.result = r;
            event.newly_committed = !paid.replayed;
            frame.messages.emplace_back(std::move(event));
        }
        results_.push_back(std::move(r));
    }
    const bool won = !standings.empty() && standings.front().finished;
    announcement_ = won ? 1 : 2;
    announcement_text_.clear();
    announcement_audio_url_.clear();
    if (won)
        announcement_text_ =
            gp::winner_text(display_name(standings.front().player_id, player_)).value_or("");
    if (const auto spoken = options_.spoken_winners.find(announcement_text_);
        won && spoken != options_.spoken_winners.end())
        announcement_audio_url_ = "/public/audio/" + spoken->second;
}

GamesFrame CityGames::step(std::uint64_t dt_ms, gp::Vec3 reported,
                           const protocol::ClientInput& input, HomeLedger& wallet) {
    GamesFrame frame;
    if (forced_pending_) {
        forced_pending_ = false;
        options_.schedule = GamesSchedule::fast();
        announce(*gp::Kind::from_id(*options_.game), options_.seed);
        if (options_.announce_game) {
            enter(RoundPhase::Announced, frame);
        } else {
            // The round a test asked for: the player enrolled at once, the countdown running.
            joined_ = true;
            start_game();
            enter(RoundPhase::Countdown, frame);
            notice_due_ = true;
        }
        dt_ms = 0;
    }
    frame.move_player = std::exchange(travel_, std::nullopt);
    phase_elapsed_ += dt_ms;
    // The enrolment of that round is told once the game has had a second of updates: it takes
    // feedback only for the player its updates name.
    if (notice_due_ && phase_elapsed_ >= kNoticeDelayMs) {
        notice_due_ = false;
        protocol::ArcadeFeedback notice;
        notice.player_id = player_;
        notice.accepted = true;
        notice.joined = joined_;
        notice.round_id = round_id_;
        notice.code = "ENROLLED";
        notice.message = fmt::format("You are enrolled in {}.", title());
        notice.wallet_available = true;
        notice.balance = wallet.balance(player_);
        notice.wallet_revision = wallet.wallet_revision(player_);
        frame.messages.emplace_back(std::move(notice));
    }
    if (phase_ == RoundPhase::Active && game_) {
        since_tick_ += dt_ms;
        while (since_tick_ >= GameRound::kTickMs && !game_->over()) {
            since_tick_ -= GameRound::kTickMs;
            game_->tick(input.move_x, input.move_z, reported);
        }
        if (game_->over()) {
            resolve(wallet, frame);
            enter(RoundPhase::Resolution, frame);
        }
    }
    while (phase_ != RoundPhase::Active && phase_elapsed_ >= phase_length()) {
        const std::uint64_t carried = phase_elapsed_ - phase_length();
        switch (phase_) {
            case RoundPhase::Idle:
                announce(next_kind(), options_.seed + rounds_);
                enter(RoundPhase::Announced, frame);
                break;
            case RoundPhase::Announced:
                enter(RoundPhase::Enrollment, frame);
                break;
            case RoundPhase::Enrollment:
                start_game();
                enter(RoundPhase::Countdown, frame);
                break;
            case RoundPhase::Countdown:
                enter(RoundPhase::Active, frame);
                break;
            case RoundPhase::Resolution:
                enter(RoundPhase::Results, frame);
                break;
            case RoundPhase::Results:
                enter(RoundPhase::Reset, frame);
                break;
            default:
                if (joined_ && game_ && game_->embodied())
                    frame.move_player =
                        gp::Vec3{venue_.start.center_x, 0.0f, venue_.start.center_z + 4.0f};
                enter(RoundPhase::Idle, frame);
                game_.reset();
                joined_ = false;
                round_id_.clear();
                kind_.reset();
                break;
        }
        phase_elapsed_ = phase_ == RoundPhase::Active ? 0 : carried;
    }

    if (game_) {
        frame.places = game_->places();
        if (joined_ && game_->embodied())
            for (const Place& place : frame.places)
                if (place.id == player_)
                    frame.player_feet = place.feet;
        frame.view_json = game_->view_json();
    }
    if (!round_id_.empty())
        frame.round = round_state();
    frame.venue = venue();
    return frame;
}

protocol::RoundState CityGames::round_state() const {
    protocol::RoundState r;
    r.round_id = round_id_;
    r.game_id = std::string(kind_->spec().id);
    r.title = title();
    r.phase = phase_;
    r.revision = revision_;
    r.phase_elapsed_ms = phase_ == RoundPhase::Active && game_ ? game_->elapsed() : phase_elapsed_;
    r.phase_remaining_ms = phase_ == RoundPhase::Active && game_
                               ? game_->remaining()
                               : gp::saturating_sub(phase_length(), phase_elapsed_);
    if (game_) {
        for (const std::uint32_t id : game_->ids()) {
            protocol::RoundParticipant p;
            p.player_id = id;
            const std::uint8_t state = game_->state_of(id);
            p.status = phase_ < RoundPhase::Active ? protocol::ParticipantStatus::Enrolled
                       : state == 1                ? protocol::ParticipantStatus::Finished
                       : state == 2                ? protocol::ParticipantStatus::Eliminated
                                                   : protocol::ParticipantStatus::Active;
            for (const protocol::RoundResult& result : results_)
                if (result.player_id == id) {
                    p.finish_order = result.placement;
                    p.completion_ms = result.completion_ms;
                    p.reason_code = result.reason_code;
                }
            r.participants.push_back(std::move(p));
        }
    } else if (joined_) {
        r.participants.push_back({player_, protocol::ParticipantStatus::Enrolled, {}, 0, 0});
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
    if (round_id_.empty()) {
        v.next_event_in_ms = gp::saturating_sub(phase_length(), phase_elapsed_);
        return v;
    }
    v.enabled = phase_ >= RoundPhase::Announced && phase_ <= RoundPhase::Results;
    v.game_id = std::string(kind_->spec().id);
    v.title = title();
    v.start = venue_.start;
    v.finish = venue_.finish;
    v.joined_players = joined_ ? 1 : 0;
    v.next_event_in_ms = gp::saturating_sub(phase_length(), phase_elapsed_);
    v.announcement = fmt::format("{} is on: join the round at the city venue.", title());
    return v;
}

protocol::ArcadeFeedback CityGames::reply(const protocol::ArcadeAction& action,
                                          const HomeLedger& wallet, bool accepted, std::string code,
                                          std::string message) const {
    protocol::ArcadeFeedback f;
    f.player_id = player_;
    f.request_id = action.request_id;
    f.accepted = accepted;
    f.code = std::move(code);
    f.message = std::move(message);
    f.balance = wallet.balance(player_);
    f.wallet_available = true;
    f.wallet_revision = wallet.wallet_revision(player_);
    f.joined = joined_;
    f.round_id = joined_ ? round_id_ : std::string();
    return f;
}

protocol::ArcadeFeedback CityGames::answer(const protocol::ArcadeAction& action,
                                           HomeLedger& wallet) {
    const std::int32_t kind = action.action;
    if (kind == ArcadeActionKind::ArcadeActionStatus) {
        if (round_id_.empty())
            return reply(action, wallet, true, "STATUS",
                         "No city game right now. Wait for the next announcement.");
        return reply(action, wallet, true, "STATUS",
                     joined_ ? fmt::format("You are enrolled in {}.", title())
                             : fmt::format("{} is on. You are not enrolled.", title()));
    }
    if (kind != ArcadeActionKind::ArcadeActionJoin && kind != ArcadeActionKind::ArcadeActionLeave &&
        kind != ArcadeActionKind::ArcadeActionPlay && kind != ArcadeActionKind::ArcadeActionTravel)
        return reply(action, wallet, false, "INVALID_ACTION", "That request is not known.");
    if (round_id_.empty() || action.round_id != round_id_)
        return reply(action, wallet, false, "ROUND_NOT_FOUND", "That round is not running.");
    const bool open = phase_ == RoundPhase::Announced || phase_ == RoundPhase::Enrollment;
    switch (kind) {
        case ArcadeActionKind::ArcadeActionJoin:
            if (joined_)
                return reply(action, wallet, true, "ALREADY_ENROLLED",
                             fmt::format("You are already enrolled in {}.", title()));
            if (!open)
                return reply(action, wallet, false, "JOINING_CLOSED",
                             "Joining is closed for this round.");
            joined_ = true;
            ++revision_;
            // The client keeps this line until the round changes, so it must stay true through
            // the countdown, the play and the results.
            return reply(action, wallet, true, "ENROLLED",
                         fmt::format("You are enrolled in {}.", title()));
        case ArcadeActionKind::ArcadeActionLeave:
            if (!joined_)
                return reply(action, wallet, false, "NOT_ENROLLED",
                             "You are not enrolled in this round.");
            if (!open)
                return reply(action, wallet, false, "LEAVING_CLOSED",
                             "The round has started; you can no longer leave it.");
            joined_ = false;
            ++revision_;
            return reply(action, wallet, true, "LEFT", fmt::format("You left {}.", title()));
        case ArcadeActionKind::ArcadeActionTravel:
            if (game_ && game_->embodied() && joined_)
                return reply(action, wallet, false, "ROUND_RUNNING",
                             "You are on the stage; the round is under way.");
            travel_ = gp::Vec3{venue_.start.center_x, 0.0f, venue_.start.center_z};
            return reply(action, wallet, true, "TRAVELLING", "On your way to the venue.");
        default:
            break;
    }
    if (!joined_)
        return reply(action, wallet, false, "NOT_ENROLLED", "You are not enrolled in this round.");
    if (phase_ != RoundPhase::Active || !game_)
        return reply(action, wallet, false, "ROUND_NOT_ACTIVE", "The round is not running yet.");
    if (game_->kind().is_show())
        return reply(action, wallet, false, "MOVEMENT_GAME", "This game is played by moving.");
    const auto played = game_->act(player_, action.input);
    if (!played)
        return reply(action, wallet, false, std::string(played.error()),
                     "That input does not count here.");
    return reply(action, wallet, true, "INPUT_ACCEPTED", "Input received.");
}

}  // namespace devserver
