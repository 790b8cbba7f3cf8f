#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/arena/rules.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

Table built_in() {
    Table t;
    // Every kind runs the one arena tick; its slots are the kind's own rules.
    for (Rules& row : t.rows)
        row.tick = arena::tick;
    return t;
}

}  // namespace

const Rules* rules_of(const Session& session) {
    if (!session.kind.is_arena())
        return nullptr;
    return &session.arena_rules().rows[session.kind.value() - Kind::SkylineObby];
}

const Table& table() {
    static const Table kBuiltIn = built_in();
    return kBuiltIn;
}

std::vector<Event> dispatch_tick(Session& session, std::uint64_t dt) {
    const Rules* rules = rules_of(session);
    if (!rules || !rules->tick)
        return {};
    return rules->tick(session, dt);
}

GameView dispatch_view(const Session& session, GameView base) {
    const Rules* rules = rules_of(session);
    if (!rules || !rules->view)
        return base;
    return rules->view(session, std::move(base));
}

}  // namespace kovali_gameplay::arena
