#include "kovali/gameplay/arena.hpp"
#include "kovali/gameplay/session.hpp"

namespace kovali_gameplay::arena {
namespace {

const Rules* row_of(const Session& session) {
    if (!session.kind.is_arena())
        return nullptr;
    return &session.arena_rules().rows[session.kind.value() - Kind::SkylineObby];
}

}  // namespace

const Table& table() {
    // One row per arena kind, in kind order; each kind's rules are filled in as they land.
    static const Table kBuiltIn{};
    return kBuiltIn;
}

std::vector<Event> tick(Session& session, std::uint64_t dt) {
    const Rules* rules = row_of(session);
    if (!rules || !rules->tick)
        return {};
    return rules->tick(session, dt);
}

GameView view(const Session& session, GameView base) {
    const Rules* rules = row_of(session);
    if (!rules || !rules->view)
        return base;
    return rules->view(session, std::move(base));
}

}  // namespace kovali_gameplay::arena
