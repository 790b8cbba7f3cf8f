/*
 * Answers questions about the pawns of a show and applies its rules to them. Callers name a pawn
 * by id, which a linear search resolves; an unknown id gives a default from queries and leaves
 * changes undone. Changes to pawns take effect at once, while pushes, respawns, effects and events
 * are queued in cmds. A pawn is in play while out is 0; finish sets it to 1 and eliminate to 2,
 * and nothing here sets it back.
 */
#include "kovali/gameplay/show/world.hpp"

#include <algorithm>
#include <array>

namespace kovali_gameplay {

std::string_view fx_name(FxKind kind) {
    static constexpr std::array<std::string_view, 5> kNames{"blast", "shock", "spark", "out",
                                                            "zap"};
    // The names must stand in the order of the enumerators' values. The modulo keeps a value past
    // the end inside the table, so 5 reads as blast.
    return kNames[static_cast<std::size_t>(kind) % kNames.size()];
}

Pawn* World::pawn(std::uint32_t id) {
    for (Pawn& p : pawns) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

const Pawn* World::pawn(std::uint32_t id) const {
    for (const Pawn& p : pawns) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

Vec3 World::pos(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    return p ? p->pos : Vec3{};
}

std::uint8_t World::team(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    return p ? p->team : 0;
}

bool World::frozen(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    // The comparison is strict, so the pawn is free again when t reaches frozen_until.
    return p && t < p->frozen_until;
}

bool World::dodging(std::uint32_t id) const {
    const Pawn* p = pawn(id);
    return p && p->act.dodging;
}

// Counts absent pawns as well, unlike live and bodies, which also ask for present.
std::size_t World::playing() const {
    return static_cast<std::size_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out == 0; }));
}

std::vector<std::uint32_t> World::live() const {
    std::vector<std::uint32_t> ids;
    for (const Pawn& p : pawns) {
        if (p.out == 0 && p.present)
            ids.push_back(p.id);
    }
    return ids;
}

std::vector<std::pair<std::uint32_t, Vec3>> World::bodies() const {
    std::vector<std::pair<std::uint32_t, Vec3>> out;
    for (const Pawn& p : pawns) {
        if (p.out == 0 && p.present)
            out.emplace_back(p.id, p.pos);
    }
    return out;
}

std::vector<Hacker> World::hackers() const {
    std::vector<Hacker> out;
    for (const Pawn& p : pawns) {
        const Vec3 a = p.act.aim;
        // Compares the squared length, so an aim shorter than about 0.71, such as a zero vector,
        // gives no entry.
        if (p.out == 0 && p.act.hack && a.x * a.x + a.y * a.y + a.z * a.z > 0.5f) {
            out.push_back({p.id, p.pos + Vec3{0.0f, 1.2f, 0.0f}, a});
        }
    }
    return out;
}

// The bonus is added after hp is capped to max: hp 120, max 100 and a bonus of 25 give 125 of 125.
void World::set_health(std::uint32_t id, std::uint16_t hp, std::uint16_t max) {
    Pawn* p = pawn(id);
    if (!p)
        return;
    // Saturates rather than wrapping past the u16 ceiling.
    const auto add = [](unsigned a, unsigned b) {
        return static_cast<std::uint16_t>(std::min<unsigned>(a + b, 0xffff));
    };
    p->hp_max = add(max, p->bonus_hp);
    p->hp = add(std::min(hp, max), p->bonus_hp);
}

void World::heal(std::uint32_t id, std::uint16_t amount) {
    Pawn* p = pawn(id);
    if (!p || p->out != 0)
        return;
    p->hp = static_cast<std::uint16_t>(std::min<unsigned>(p->hp + amount, p->hp_max));
}

// Returns the health left, and reaching 0 does not eliminate the pawn here. An unknown pawn or one
// out of play also gives 0, so 0 alone does not prove that this hit landed.
std::uint16_t World::hurt(std::uint32_t id, std::uint16_t amount) {
    Pawn* p = pawn(id);
    if (!p)
        return 0;
    if (p->act.dodging)
        return p->hp;
    if (p->out != 0)
        return 0;
    p->hp = p->hp > amount ? static_cast<std::uint16_t>(p->hp - amount) : 0;
    return p->hp;
}

// Returns the clamped length even when no pawn was frozen. A new freeze replaces the old end time,
// so a shorter one can end it sooner.
std::uint64_t World::freeze(std::uint32_t id, std::uint64_t ms) {
    const std::uint64_t clamped = std::min<std::uint64_t>(ms, 30000);
    Pawn* p = pawn(id);
    if (p && p->out == 0)
        p->frozen_until = t + clamped;
    return clamped;
}

void World::thaw(std::uint32_t id) {
    if (Pawn* p = pawn(id))
        p->frozen_until = 0;
}

namespace {
std::int64_t clamp_score(std::int64_t value) {
    return std::clamp<std::int64_t>(value, 0, 500);
}
}  // namespace

void World::add_score(std::uint32_t id, std::int64_t delta) {
    Pawn* p = pawn(id);
    if (!p || p->out != 0)
        return;
    std::int64_t sum = 0;
    // A wrapped sum would clamp to the wrong end: a huge gain would turn negative and leave 0
    // instead of 500.
    if (__builtin_add_overflow(p->score, delta, &sum))
        sum = delta > 0 ? 500 : 0;
    p->score = clamp_score(sum);
}

void World::set_score(std::uint32_t id, std::int64_t value) {
    Pawn* p = pawn(id);
    if (!p || p->out != 0)
        return;
    p->score = clamp_score(value);
}

void World::progress(std::uint32_t id, std::uint32_t step, std::uint32_t target) {
    Pawn* p = pawn(id);
    if (!p)
        return;
    p->step = step;
    p->target = target;
}

void World::goal(std::uint32_t id, std::optional<Vec3> point) {
    Pawn* p = pawn(id);
    if (!p)
        return;
    // A missing or non-finite point clears the earlier goal instead of keeping it.
    if (point && point->finite()) {
        p->goal = point;
    } else {
        p->goal.reset();
    }
}

void World::hint(std::uint32_t id, std::string text) {
    if (Pawn* p = pawn(id))
        p->hint = std::move(text);
}

void World::push(std::uint32_t id, Vec3 impulse) {
    const Pawn* p = pawn(id);
    if (!p || p->out != 0 || !impulse.finite())
        return;
    // Axes are clamped one by one, which can turn the direction: (80, 10, 0) becomes (40, 10, 0).
    const auto c = [](float v) { return std::clamp(v, -40.0f, 40.0f); };
    cmds.push.emplace_back(id, Vec3{c(impulse.x), c(impulse.y), c(impulse.z)});
}

void World::respawn(std::uint32_t id, Vec3 position) {
    Pawn* p = pawn(id);
    if (!p || p->out != 0 || !position.finite())
        return;
    cmds.respawn.emplace_back(id, position);
    // The pawn moves here too, so later reads of this World see the new place before the queued
    // command is carried out.
    p->pos = position;
    p->vel = Vec3{};
}

void World::fx(FxKind kind, Vec3 position, float size, std::uint32_t color) {
    if (cmds.fx.size() >= Cmds::kMaxFx)
        return;
    cmds.fx.push_back(Fx{t, kind, position, size, color});
}

void World::finish(std::uint32_t id) {
    // Counted before out changes, so the first to finish gets 0 + 1 = place 1.
    const auto finished = static_cast<std::uint32_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out == 1; }));
    Pawn* p = pawn(id);
    if (!p || p->out != 0)
        return;
    p->out = 1;
    p->place = finished + 1;
    cmds.events.emplace_back(Finished{id, p->score});
    fx(FxKind::spark, p->pos + Vec3{0.0f, 1.0f, 0.0f}, 2.5f, 0x35f2a0);
}

void World::eliminate(std::uint32_t id, std::string_view reason) {
    // Places are given from the bottom and the count still includes this pawn: of four in play,
    // the first eliminated is fourth and the next third.
    const auto standing = static_cast<std::uint32_t>(
        std::count_if(pawns.begin(), pawns.end(), [](const Pawn& p) { return p.out != 2; }));
    Pawn* p = pawn(id);
    if (!p || p->out != 0)
        return;
    p->out = 2;
    p->place = standing;
    cmds.events.emplace_back(Eliminated{id, reason});
    fx(FxKind::out, p->pos + Vec3{0.0f, 1.0f, 0.0f}, 2.0f, 0xff2d43);
}

std::vector<show::Strike> World::strikes() {
    std::vector<show::Strike> out;
    for (Pawn& p : pawns) {
        if (p.out != 0 || !p.present)
            continue;
        const Act& a = p.act;
        if (a.serial == p.seen_attack)
            continue;
        // Noted even when kind is 0, so one serial is handled once. Pawns skipped above keep their
        // old mark, and a new serial can still be reported when they return.
        p.seen_attack = a.serial;
        if (a.kind != 0) {
            out.push_back({p.id, p.pos, a.facing, a.kind, std::max<std::uint8_t>(a.combo, 1)});
        }
    }
    return out;
}

}  // namespace kovali_gameplay
