/*
 * Ends or sets back a contestant's play for the rules: a finish overwrites the score, a fall goes
 * through recover with the kind's allowance, an elimination through the session, and each reports
 * into frame.events.
 */
#include "kinds.hpp"

#include "kovali/gameplay/arena/rules.hpp"

namespace kovali_gameplay::arena::kinds {

void finish(Contestant& contestant, std::int64_t score, Frame& frame) {
    contestant.done = true;
    contestant.progress.score = score;
    frame.events.push_back(Finished{contestant.progress.player_id, score});
}

void fall(Frame& frame, Turn& turn, std::string_view reason) {
    Session& s = frame.session;
    recover(s, s.arena, turn.id, turn.contestant, reason, recovery_limit(s.kind), frame.events);
}

void out(Frame& frame, Turn& turn, std::string_view reason) {
    frame.events.push_back(frame.session.eliminate(turn.contestant, reason));
}

}  // namespace kovali_gameplay::arena::kinds
