/*
 * Plays one round through either a body simulation or a classic session; the constructor engages
 * one of the two, and session() hides which. Each tick advances the rules and hands their events
 * to record(), as act() does for symbol inputs. The outcomes kept there feed the state, score and
 * ranking queries, though a session with live pawns answers state and score from those first.
 * Times are in milliseconds of play, advanced by tick() alone.
 */
#include "game_round.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "arena_edge.hpp"
#include "kovali/gameplay/game_view.hpp"
#include "kovali/gameplay/numeric.hpp"

namespace devserver {
namespace {

namespace gp = kovali_gameplay;
using gp::show::sim::Sim;
using gp::show::sim::Steer;

// The most course objects a client takes in one view.
constexpr std::size_t kMaxViewObjects = 96;
constexpr float kBotSpeed = 4.0f;  // metres a second, a walking player's pace
// A reported position stands this far above the feet.
constexpr float kEye = 0.85f;
// The signal's cycle: green, then red.
constexpr std::uint64_t kGreenMs = 5000;
constexpr std::uint64_t kRedMs = 3000;

// In these games a contestant's step count is the index of its next target.
bool ordered_goal(std::string_view id) {
    return id == "checkpoint_sprint" || id == "courier_dash" || id == "team_relay" ||
           id == "hazard_lanes";
}

}  // namespace

GameRound::GameRound(gp::Kind kind, std::string round_id, std::uint64_t seed,
                     std::vector<std::uint32_t> ids, std::vector<std::uint32_t> players)
    : kind_(kind), ids_(std::move(ids)), players_(std::move(players)) {
    if (kind.is_classic()) {
        classic_.emplace(kind, std::move(round_id), kClassicOrigin, seed);
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            classic_->enrol(ids_[i]);
            if (is_player(ids_[i]))
                continue;
            // The bots start side by side at the markers' origin.
            const float offset = static_cast<float>(i) * 1.5f - 6.0f;
            // The offset uses the place's index among all ids, so players leave gaps in the row:
            // with a player in place 0, the bots in places 1 and 2 start at x -4.5 and -3.0, z 20.
            walkers_.push_back(
                {ids_[i], {kClassicOrigin.x + offset, 0.0f, kClassicOrigin.z - 4.0f}});
        }
        return;
    }
    sim_.emplace(kind, seed, std::span<const std::uint32_t>(ids_));
}

bool GameRound::is_player(std::uint32_t id) const {
    return std::ranges::find(players_, id) != players_.end();
}

const gp::Session& GameRound::session() const {
    return sim_ ? sim_->session : *classic_;
}

gp::Session& GameRound::session() {
    return sim_ ? sim_->session : *classic_;
}

std::expected<void, std::string_view> GameRound::act(std::uint32_t id,
                                                     std::span<const std::uint32_t> symbols) {
    // A refused input returns before anything is recorded; an accepted one can finish or eliminate
    // a contestant at once, between ticks.
    auto events = session().action(id, symbols);
    if (!events)
        return std::unexpected(events.error());
    record(*events);
    return {};
}

gp::Vec3 GameRound::origin() const {
    return session().origin;
}

std::uint64_t GameRound::elapsed() const {
    return sim_ ? sim_->t : classic_elapsed_;
}

std::uint64_t GameRound::remaining() const {
    // A simulated round may run up to a second past its duration, so a plain unsigned subtraction
    // would wrap to a huge value; this stays at 0.
    return gp::saturating_sub(kind_.spec().duration_ms, elapsed());
}

bool GameRound::over() const {
    const std::uint64_t play = kind_.spec().duration_ms;
    if (sim_)
        return sim_->playing() == 0 || sim_->t >= play + 1000;
    // True for an empty contestant list as well, so a classic round without places is over from
    // the start.
    const bool all_done = std::ranges::all_of(classic_->contestants,
                                              [](const auto& entry) { return entry.second.done; });
    return all_done || classic_elapsed_ >= play;
}

std::optional<gp::Vec3> GameRound::classic_goal(std::uint32_t id) const {
    const auto contestant = classic_->contestants.find(id);
    // Without a goal the bot stays where it is.
    if (contestant == classic_->contestants.end() || contestant->second.done)
        return std::nullopt;
    const std::vector<gp::Target> targets = classic_->targets();
    if (targets.empty())
        return std::nullopt;
    const gp::Progress& progress = contestant->second.progress;
    const std::string_view game = kind_.spec().id;
    const gp::Target* goal = &targets.front();
    if (ordered_goal(game)) {
        // The clamp keeps the index valid once the last target is passed: with 4 targets, step 4
        // still gives index 3.
        goal = &targets[std::min<std::size_t>(progress.step, targets.size() - 1)];
    } else if (game == "signal_hunt") {
        // Picks the first target not yet collected, in list order; when all are collected the goal
        // stays the first target.
        const auto open = std::ranges::find_if(targets, [&](const gp::Target& t) {
            return std::ranges::find(progress.collected, t.id) == progress.collected.end();
        });
        if (open != targets.end())
            goal = &*open;
    } else if (const auto active = std::ranges::find_if(targets, &gp::Target::active);
               active != targets.end()) {
        // Other games head for the first active target, or the first in the list while none is
        // active.
        goal = &*active;
    }
    return gp::Vec3{goal->x, 0.0f, goal->z};
}

void GameRound::tick(std::span<const Mover> movers) {
    const auto mover = [&](std::uint32_t id) -> const Mover* {
        const auto it = std::ranges::find(movers, id, &Mover::id);
        return it != movers.end() ? &*it : nullptr;
    };
    if (sim_) {
        sim_->step([&](std::uint32_t id) {
            if (!is_player(id))
                return Steer::Auto();
            const Mover* m = mover(id);
            // A player without input gets a zero steer rather than Auto, which would let the
            // game's guide play for it.
            return m ? Steer::Move(m->steer_x, m->steer_z, m->jump) : Steer::Move(0.0f, 0.0f);
        });
        // Taking the events out leaves the list empty, so the next tick cannot record them again.
        record(std::exchange(sim_->events, {}));
        report_landings();
        return;
    }
    constexpr float step = static_cast<float>(kTickMs) / 1000.0f;
    std::vector<std::pair<std::uint32_t, gp::Vec3>> positions;
    // A player missing from the movers contributes no position this tick.
    for (const std::uint32_t id : players_)
        if (const Mover* m = mover(id))
            positions.emplace_back(id, m->reported);
    for (Walker& bot : walkers_) {
        const std::optional<gp::Vec3> goal = classic_goal(bot.id);
        bot.moving = false;
        if (goal) {
            const float dx = goal->x - bot.feet.x;
            const float dz = goal->z - bot.feet.z;
            const float d = std::hypot(dx, dz);
            // Stops the bot close to its goal and keeps the division by d below away from zero. A
            // stride is 4 m/s * 0.05 s = 0.2 m, so a bot 0.5 m away goes to 0.3, then 0.1, and
            // rests.
            if (d > 0.2f) {
                const float stride = std::min(d, kBotSpeed * step);
                bot.feet.x += dx / d * stride;
                bot.feet.z += dz / d * stride;
                bot.moving = true;
            }
        }
        // The rules get bots at the same height above the feet as players' reported positions.
        positions.emplace_back(bot.id, gp::Vec3{bot.feet.x, bot.feet.y + kEye, bot.feet.z});
    }
    // The clock moves first, so an outcome of the first tick is stamped 50, not 0.
    classic_elapsed_ += kTickMs;
    record(classic_->tick(kTickMs, positions));
}

// What a run against the client steers a player's body on a course by.
void GameRound::report_landings() {
    for (const gp::show::sim::Body& body : sim_->bodies) {
        if (!is_player(body.id))
            continue;
        const auto aloft = std::ranges::find(aloft_, body.id);
        // aloft_ remembers who was in the air after the previous tick, so a line is printed only
        // on the change from air to ground, not for each tick spent standing.
        if (!body.grounded && aloft == aloft_.end()) {
            aloft_.push_back(body.id);
        } else if (body.grounded && aloft != aloft_.end()) {
            aloft_.erase(aloft);
            std::printf("GAMES_LANDED player=%u x=%.1f y=%.1f z=%.1f\n", body.id, body.pos.x,
                        body.pos.y, body.pos.z);
            std::fflush(stdout);
        }
    }
}

void GameRound::record(const std::vector<gp::Event>& events) {
    for (const gp::Event& event : events) {
        Outcome outcome;
        outcome.at = elapsed();
        // Separates outcomes that share a tick and so the same time: the first recorded gets 0,
        // the next 1.
        outcome.order = outcomes_.size();
        std::uint32_t id = 0;
        if (const auto* finished = std::get_if<gp::Finished>(&event)) {
            id = finished->id;
            outcome.finished = true;
            outcome.score = finished->score;
        } else if (const auto* out = std::get_if<gp::Eliminated>(&event)) {
            id = out->id;
            outcome.reason = std::string(out->reason);
        }
        // The first outcome of an id stands; a later event for it changes neither its result nor
        // its order.
        outcomes_.try_emplace(id, std::move(outcome));
    }
}

std::string GameRound::view_json() const {
    gp::GameView view = session().view();
    // An arena course is drawn with its edge, past which a player leaves the game.
    if (kind_.is_arena() && view.arena) {
        std::vector<gp::ArenaObject> edge = arena_edge(session().origin);
        // The edge is added whole or not at all: 90 objects and an edge of 8 would make 98, over
        // 96, so the course goes out without it.
        if (view.arena->objects.size() + edge.size() <= kMaxViewObjects)
            std::ranges::move(edge, std::back_inserter(view.arena->objects));
    }
    const auto written = gp::write_game_view(view);
    return written ? written->dump() : std::string();
}

std::vector<Place> GameRound::places() const {
    std::vector<Place> out;
    if (sim_) {
        // Body positions are relative to the course, hence the added origin. Here moving means in
        // play once the clock runs, even for a body standing still.
        for (const gp::show::sim::Body& body : sim_->bodies)
            out.push_back({body.id, sim_->origin + body.pos, state_of(body.id) == 0 && sim_->t > 0,
                           is_player(body.id)});
    } else {
        // Classic players are left out, since their positions come from their own reports.
        for (const Walker& bot : walkers_)
            out.push_back({bot.id, bot.feet, bot.moving});
    }
    std::ranges::sort(out, {}, &Place::id);
    return out;
}

std::optional<Signal> GameRound::signal() const {
    if (kind_ != gp::Kind::NeonSignal || over())
        return std::nullopt;
    const std::uint64_t t = elapsed();
    const std::uint64_t into = t % (kGreenMs + kRedMs);
    Signal s;
    s.green = into < kGreenMs;
    // Goes up by one at each change, odd for green and even for red. At t = 6500, into is 6500:
    // red, revision 2, 1500 ms left. At t = 8200, into is 200: green, revision 3, 4800 ms left,
    // unless the round ends sooner.
    s.revision = t / (kGreenMs + kRedMs) * 2 + (s.green ? 1 : 2);
    s.remaining_ms = std::min((s.green ? kGreenMs : kGreenMs + kRedMs) - into, remaining());
    return s;
}

std::uint8_t GameRound::state_of(std::uint32_t id) const {
    if (const gp::Session& s = session(); s.live) {
        const auto pawn = std::ranges::find(s.live->pawns, id, &gp::Pawn::id);
        // An id without a pawn counts as out.
        return pawn == s.live->pawns.end() ? 2 : pawn->out;
    }
    const auto outcome = outcomes_.find(id);
    if (outcome == outcomes_.end())
        return 0;
    return outcome->second.finished ? 1 : 2;
}

std::int64_t GameRound::score_of(std::uint32_t id) const {
    const gp::Session& s = session();
    if (s.live) {
        const auto pawn = std::ranges::find(s.live->pawns, id, &gp::Pawn::id);
        return pawn == s.live->pawns.end() ? 0 : pawn->score;
    }
    if (const auto outcome = outcomes_.find(id);
        outcome != outcomes_.end() && outcome->second.finished)
        return outcome->second.score;
    // Contestants still playing or eliminated are scored by their progress; the cap keeps a huge
    // unsigned value from turning negative in the cast.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(s.performance(id), INT64_MAX));
}

std::vector<Standing> GameRound::standings() const {
    struct Row {
        Standing standing;
        std::uint32_t place = 0;  // a show's own placing, 0 when it gives none
        std::uint64_t order = 0;
    };
    std::vector<Row> rows;
    const gp::Session& s = session();
    for (const std::uint32_t id : ids_) {
        Row row;
        row.standing.player_id = id;
        row.standing.score = score_of(id);
        row.standing.completion_ms = elapsed();
        // Sorts after any recorded order.
        row.order = UINT64_MAX;
        if (const auto outcome = outcomes_.find(id); outcome != outcomes_.end()) {
            row.standing.finished = outcome->second.finished;
            row.standing.reason = outcome->second.reason;
            row.standing.completion_ms = outcome->second.at;
            row.order = outcome->second.order;
        } else {
            // Also given to places still in play when the standings are read before the end.
            row.standing.reason = "TIME_UP";
        }
        if (s.live)
            if (const auto pawn = std::ranges::find(s.live->pawns, id, &gp::Pawn::id);
                pawn != s.live->pawns.end())
                row.place = pawn->place;
        rows.push_back(std::move(row));
    }
    // Finishers come first, by the show's placing when both have one, then by higher score, then
    // by earlier finish. Among the rest, equal scores favour whoever lasted longer: out at 20000
    // ranks above out at 12000. Full ties keep the order of ids_.
    std::ranges::stable_sort(rows, [](const Row& a, const Row& b) {
        if (a.standing.finished != b.standing.finished)
            return a.standing.finished;
        if (a.standing.finished && a.place != 0 && b.place != 0 && a.place != b.place)
            return a.place < b.place;
        if (a.standing.score != b.standing.score)
            return a.standing.score > b.standing.score;
        if (a.standing.finished)
            return a.order < b.order;
        return a.standing.completion_ms > b.standing.completion_ms;
    });
    std::vector<Standing> out;
    for (Row& row : rows) {
        // Placements run 1, 2, 3 without shared ranks, even for tied rows.
        row.standing.placement = static_cast<std::uint32_t>(out.size() + 1);
        out.push_back(std::move(row.standing));
    }
    return out;
}

}  // namespace devserver
